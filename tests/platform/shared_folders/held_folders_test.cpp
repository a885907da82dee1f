#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/scratch_folder.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/shared_folders/entry_changes.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/tree_copy.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;  // nobody: another user of the machine

// What the opener reads at `file` (empty when it cannot).
std::string Read(const fs::path& file) { return platform::ReadWholeFile(file); }

// A folder held is used as held: the names in it and in the folders walked below it are reached from
// the folders walked, whatever another hand (the kernel, not the platform) puts at their names since;
// the path as walked finds it as well as the path as given; once the scope ends, names are walked again.
TEST(HeldFolders, ANameInAHeldFolderIsReachedFromTheFolderWalked) {
  fixtures::ScratchFolder scratch;
  // The path as walked has no link in it: the scratch folder's own way resolved.
  const fs::path real = fs::canonical(scratch.path()) / "real";
  const fs::path project = scratch.path() / "GP";  // this user's link to `real`
  fixtures::WriteFile(real / "51" / "x", "walked");
  fs::create_symlink(real, project);
  {
    platform::HeldFolders scope;
    ASSERT_TRUE(platform::HoldFolder(project));
    EXPECT_EQ(Read(project / "51" / "x"), "walked");
    // The unit folder, walked below the held one, renamed away and another put at its name.
    fs::rename(real / "51", real / ".old51");
    fixtures::WriteFile(real / "51" / "x", "put there");
    // The project's folder too, and the link led elsewhere.
    fs::rename(real, scratch.path() / "away");
    fixtures::WriteFile(real / "51" / "x", "put there");
    fixtures::WriteFile(scratch.path() / "elsewhere" / "51" / "x", "elsewhere");
    fs::remove(project);
    fs::create_symlink(scratch.path() / "elsewhere", project);
    EXPECT_EQ(Read(project / "51" / "x"), "walked");
    EXPECT_EQ(Read(real / "51" / "x"), "walked");  // the path as walked
    // A name not seen before is reached from the held folder too.
    fixtures::WriteFile(scratch.path() / "away" / "new", "new in the held folder");
    EXPECT_EQ(Read(project / "new"), "new in the held folder");
  }
  EXPECT_EQ(Read(project / "51" / "x"), "elsewhere");
  EXPECT_EQ(Read(real / "51" / "x"), "put there");
  // Without a scope nothing is held.
  EXPECT_FALSE(platform::HoldFolder(project));
}

// The platform's own renaming or removal of a held folder, of one walked below it or of a link on the
// way lets go of it: what the command puts at the name afterwards is what its next walk finds.
TEST(HeldFolders, ThePlatformsOwnChangeOfAHeldFolderLetsGoOfIt) {
  fixtures::ScratchFolder scratch;
  const fs::path project = scratch.path() / "GP";
  const fs::path link = scratch.path() / "to-GP";
  fixtures::WriteFile(project / "51" / "x", "1");
  fs::create_symlink(project, link);
  platform::HeldFolders scope;
  struct Step {
    const char* what;
    std::function<int()> change;  // the platform's change; 0 when done
  };
  const Step steps[] = {
      {"a folder walked below renamed", [&] { return platform::RenameEntry(project / "51", project / ".old51"); }},
      {"a folder walked below removed", [&] { return platform::RemoveEntry(project / "51"); }},
      {"the held folder renamed", [&] { return platform::RenameEntry(project, scratch.path() / "GP.old"); }},
      {"the held folder removed", [&] { return platform::RemoveEntry(project); }},
      {"the link on the way replaced", [&] {
         fs::create_directories(scratch.path() / "GP2");
         fs::create_symlink(scratch.path() / "GP2", scratch.path() / "new-link");
         return platform::RenameEntry(scratch.path() / "new-link", link);
       }},
  };
  int round = 1;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // The project's folder held, and its unit folder walked (held below it).
    ASSERT_TRUE(platform::HoldFolder(link));
    ASSERT_EQ(Read(link / "51" / "x"), std::to_string(round));
    ASSERT_EQ(step.change(), 0);
    ++round;
    fixtures::WriteFile(fs::read_symlink(link) / "51" / "x", std::to_string(round));
    EXPECT_EQ(Read(link / "51" / "x"), std::to_string(round));
  }
}

// A database's path looked at, then a folder on it swapped for another user's link to a private folder
// of this user's before the open (the process held between the two): nothing is opened where the link
// leads. Walked by name, the open meets the link and is refused naming it; with the project's folder
// held, it opens the folder looked at, wherever that folder now stands.
TEST(HeldFolders, ADatabaseIsNeverOpenedWhereAFolderSwappedAfterItsLookLeads) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant a link of another user (lchown)";
  fixtures::ScratchFolder scratch;
  const fs::path project = scratch.path() / "GP";
  const fs::path unit = project / "51";
  const fs::path private_folder = scratch.path() / "private";
  const auto make = [](const fs::path& database, const std::string& row) {
    fs::create_directories(database.parent_path());
    platform::db::Connection made;
    made.open(database.string(), platform::db::OpenMode::kCreate);
    made.exec("CREATE TABLE t(x); INSERT INTO t VALUES ('" + row + "');");
  };
  const auto rows = [](const fs::path& database) {
    platform::db::Connection read;
    read.open(database.string(), platform::db::OpenMode::kReadOnly);
    std::vector<std::string> found;
    platform::db::Statement select = read.prepare("SELECT x FROM t ORDER BY rowid");
    while (select.step()) found.push_back(select.column(0).as_text());
    return found;
  };
  make(unit / "工程库.DB", "unit");
  make(private_folder / "工程库.DB", "private");
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "the project's folder held" : "walked by name");
    const pid_t child = ::fork();
    if (child == 0) {
      ::setenv("KDXML_HOLD_AT", "database-path-walked", 1);
      std::optional<platform::HeldFolders> scope;
      if (held) {
        scope.emplace();
        if (!platform::HoldFolder(project)) ::_exit(3);
      }
      try {
        platform::db::Connection opened;
        opened.open((unit / "工程库.DB").string(), platform::db::OpenMode::kExisting);
        opened.exec("INSERT INTO t VALUES ('written')");
      } catch (const platform::db::DbError& error) {
        const bool named = std::string(error.what()).find(unit.string() + " is a link of user") != std::string::npos;
        ::_exit(named ? 1 : 2);
      }
      ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the child was not held at the look: status " << status;
    // Another user swaps the unit folder for a link of theirs to this user's private folder.
    fs::rename(unit, project / ".old51");
    fs::create_symlink(private_folder, unit);
    ASSERT_EQ(::lchown(unit.c_str(), kOtherUser, static_cast<gid_t>(-1)), 0);
    ::kill(child, SIGCONT);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(rows(private_folder / "工程库.DB"), std::vector<std::string>{"private"});
    if (held) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << "the open did not go into the folder held";
      EXPECT_EQ(rows(project / ".old51" / "工程库.DB"), (std::vector<std::string>{"unit", "written"}));
    } else {
      EXPECT_EQ(WEXITSTATUS(status), 1) << "the open was not refused naming the link";
    }
    fs::remove(unit);
    fs::rename(project / ".old51", unit);
  }
}

// A folder held and then renamed away, another put at its name: the held one is what a copy of its path
// reads, the name is told as no longer holding it, and a folder is exchanged into its place only while the
// name still holds the folder judged.
TEST(HeldFolders, AFolderIsPutInPlaceOnlyOfTheOneHeld) {
  fixtures::ScratchFolder scratch;
  const fs::path project = fs::canonical(scratch.path()) / "P";
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved away" : "in place");
    fs::remove_all(project);
    fs::remove_all(scratch.path() / "P.x");
    fs::remove_all(scratch.path() / "new");
    fixtures::WriteFile(project / "x", "judged");
    fixtures::WriteFile(scratch.path() / "new" / "x", "new");
    platform::HeldFolders scope;
    ASSERT_TRUE(platform::HoldFolder(project));
    const platform::Descriptor held = platform::OpenHeldFolder(project);
    ASSERT_TRUE(held);
    if (moved) {
      fs::rename(project, scratch.path() / "P.x");
      fixtures::WriteFile(project / "x", "put there");
    }
    EXPECT_EQ(platform::HeldFolderAtItsName(project), !moved);
    const platform::Descriptor copies = platform::OpenFolder(scratch.path());
    ASSERT_TRUE(platform::CopyTreeInto(project, copies.get(), "copy"));
    EXPECT_EQ(Read(scratch.path() / "copy" / "x"), "judged");
    fs::remove_all(scratch.path() / "copy");
    EXPECT_EQ(platform::ExchangeWithJudged(scratch.path() / "new", project, held.get()), moved ? ESTALE : 0);
    EXPECT_EQ(fixtures::ReadFile(project / "x"), moved ? "put there" : "new");
    EXPECT_EQ(fixtures::ReadFile(scratch.path() / "new" / "x"), moved ? "new" : "judged");
  }
}

}  // namespace
