#include "platform/shared_folders/new_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fixtures/scratch_folder.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"

namespace {

namespace fs = std::filesystem;

using fixtures::Umask;

mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

// A temporary name is drawn anew each time, never the one a link or another file holds, and the file
// takes the umask.
TEST(MakeNewSibling, MakesANameNobodyHeldWithTheUmask) {
  fixtures::ScratchFolder scratch;
  const fs::path target = scratch.path() / "a.ini";
  const Umask mask(027);
  const platform::NewFile first = platform::MakeNewSibling(target, ".tmp");
  const platform::NewFile second = platform::MakeNewSibling(target, ".tmp");
  ASSERT_GE(first.descriptor, 0);
  ASSERT_GE(second.descriptor, 0);
  ::close(first.descriptor);
  ::close(second.descriptor);
  EXPECT_NE(first.path, second.path);
  EXPECT_TRUE(first.path.filename().string().starts_with("a.ini.tmp" + std::to_string(::getpid()) + "-"))
      << first.path;
  EXPECT_EQ(ModeOf(first.path), 0640u);

  // A name of its own is made only where nothing is: a link there is never followed.
  fixtures::WriteFile(scratch.path() / "mine", "mine");
  fs::create_symlink(scratch.path() / "mine", scratch.path() / "taken");
  const platform::NewFile refused = platform::MakeNewFile(scratch.path() / "taken");
  EXPECT_EQ(refused.descriptor, -1);
  EXPECT_EQ(refused.error, EEXIST);
  EXPECT_EQ(fixtures::ReadFile(scratch.path() / "mine"), "mine");
}

// A copy replaces a link at the target, and whatever it names keeps its bytes; the copy takes the umask,
// not the source's mode, and keeps the source's date.
TEST(CopyFileAnew, ReplacesWhatStandsAtTheTarget) {
  fixtures::ScratchFolder scratch;
  const fs::path source = scratch.path() / "template.db", target = scratch.path() / "copy.db",
                 mine = scratch.path() / "mine";
  fixtures::WriteFile(source, "template bytes");
  fs::permissions(source, static_cast<fs::perms>(0600));
  fixtures::WriteFile(mine, "mine");
  fs::create_symlink(mine, target);
  const Umask mask(002);
  ASSERT_TRUE(platform::CopyFileAnew(source, target));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
  EXPECT_EQ(fixtures::ReadFile(target), "template bytes");
  EXPECT_EQ(fixtures::ReadFile(mine), "mine");
  EXPECT_EQ(ModeOf(target), 0664u);
  EXPECT_EQ(fs::last_write_time(target), fs::last_write_time(source));
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch.path()))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

// A journal at a database's side that a link or another user holds is never written, and one where
// SQLite makes a database (none at the name: another user's, a FIFO, this user's leftover) is never
// taken into it nor left beside it: the write or the open is refused naming the journal, no database is
// made, and the linked file and the planted one keep their bytes.
TEST(DatabaseJournal, OneNotUsedIsRefusedNamingIt) {
  fixtures::ScratchFolder scratch;
  const fs::path database = scratch.path() / "ztb.db", journal = scratch.path() / "ztb.db-journal";
  fixtures::WriteFile(scratch.path() / "mine", "mine");
  enum class Planted { kLink, kFifo, kFile, kOtherUsersFile };
  struct Case {
    const char* name;
    Planted planted;
    bool database_there;
    std::string why;  // after "the journal PATH is not used: "; empty: the journal named only
  };
  const Case cases[] = {
      {"a link beside the database", Planted::kLink, true, ""},
      {"a FIFO beside no database", Planted::kFifo, false, "it is no file (a FIFO of user "},
      {"this user's leftover beside no database", Planted::kFile, false, "its database is missing"},
      {"another user's file beside the database", Planted::kOtherUsersFile, true,
       "it is another user's (owner nobody)"},
      {"another user's file beside no database", Planted::kOtherUsersFile, false,
       "it is another user's (owner nobody)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.planted == Planted::kOtherUsersFile && ::geteuid() != 0)
      GTEST_SKIP() << "needs root to plant another user's file";
    std::error_code ignored;
    fs::remove(journal, ignored);
    fs::remove(database, ignored);
    if (c.database_there) {
      platform::db::Connection connection;
      connection.open(database.string());
      connection.exec("CREATE TABLE t(x)");
    }
    if (c.planted == Planted::kLink) {
      fs::create_symlink(scratch.path() / "mine", journal);
    } else if (c.planted == Planted::kFifo) {
      ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0);
    } else {
      fixtures::WriteFile(journal, "journal");
      if (c.planted == Planted::kOtherUsersFile) ASSERT_EQ(::chown(journal.c_str(), 65534, 65534), 0);
      fs::permissions(journal, static_cast<fs::perms>(0666));
    }
    platform::db::Connection connection;
    try {
      connection.open(database.string());
      connection.exec("CREATE TABLE IF NOT EXISTS t(x); INSERT INTO t VALUES (1)");
      ADD_FAILURE() << "written";
    } catch (const platform::db::DbError& error) {
      const std::string named =
          c.why.empty() ? journal.string() : "the journal " + journal.string() + " is not used: " + c.why;
      EXPECT_NE(std::string(error.what()).find(named), std::string::npos) << error.what();
    }
    EXPECT_EQ(fs::exists(database), c.database_there);
    EXPECT_EQ(fixtures::ReadFile(scratch.path() / "mine"), "mine");
    if (c.planted == Planted::kFile || c.planted == Planted::kOtherUsersFile)
      EXPECT_EQ(fixtures::ReadFile(journal), "journal");
  }
}

}  // namespace

namespace {

// A new file is renamed into place through the folder it was made in: a folder moved aside and a link
// put at its name meanwhile (another user's swap) never takes the file elsewhere.
TEST(MakeNewSibling, IsRenamedThroughTheFolderItWasMadeIn) {
  fixtures::ScratchFolder scratch;
  const fs::path folder = scratch.path() / "GP";
  fs::create_directories(folder);
  fs::create_directories(scratch.path() / "elsewhere");
  const platform::NewFile made = platform::MakeNewSibling(folder / "汇总库.DB", ".tmp");
  ASSERT_GE(made.descriptor, 0);
  ::close(made.descriptor);
  fs::rename(folder, scratch.path() / "GP.aside");
  fs::create_symlink(scratch.path() / "elsewhere", folder);
  ASSERT_TRUE(platform::RenameMadeFile(made, "汇总库.DB"));
  EXPECT_TRUE(fs::is_regular_file(scratch.path() / "GP.aside" / "汇总库.DB"));
  EXPECT_FALSE(fs::exists(scratch.path() / "elsewhere" / "汇总库.DB"));
}

}  // namespace
