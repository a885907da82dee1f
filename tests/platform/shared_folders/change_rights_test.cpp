#include "platform/shared_folders/change_rights.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::Change;

constexpr uid_t kOtherUser = 65534;

// What is planted in the project GP before a command plans its changes.
enum class Planted { kOthersLink, kOwnLink, kFifo, kFolder };

// A command's changes are refused before the first one when a name it changes, or a folder on its way,
// is another user's link, or when a file it writes or replaces is no file; the refusal names the entry,
// its owner and where a link points. This user's own link, and a folder the list replaces whole, pass.
TEST(FirstForbiddenChange, RefusesLinksOfOtherUsersAndWhatIsNoFile) {
  struct Case {
    const char* what;
    const char* planted_at;  // inside GP
    Planted planted;
    std::vector<std::pair<Change, const char*>> changes;  // paths inside GP
    const char* refused_entry;                            // inside GP; nullptr when every change passes
    const char* reason;                                   // the start of the reason after the entry
  };
  const Case cases[] = {
      {"another user's link at the project's 000.GC", "000.GC", Planted::kOthersLink,
       {{Change::kReplaceEntry, "000.GC"}}, "000.GC", " is a link of user "},
      {"another user's link at a unit folder", "51", Planted::kOthersLink,
       {{Change::kMakeEntries, "51"}, {Change::kRemoveTree, "51"}}, "51", " is a link of user "},
      {"another user's link on the way to a unit's 工程库.DB", "51", Planted::kOthersLink,
       {{Change::kReplaceEntry, "51/工程库.DB"}}, "51", " is a link of user "},
      {"this user's link at 000.GC", "000.GC", Planted::kOwnLink, {{Change::kReplaceEntry, "000.GC"}}, nullptr, ""},
      {"this user's link to a folder, replaced as an entry", "51", Planted::kOwnLink,
       {{Change::kReplaceEntry, "51"}}, nullptr, ""},
      {"a FIFO at 汇总库.DB", "汇总库.DB", Planted::kFifo, {{Change::kReplaceEntry, "汇总库.DB"}}, "汇总库.DB",
       " is a FIFO of user "},
      {"a FIFO at a file written in place", "工程档案.ini", Planted::kFifo, {{Change::kWriteFile, "工程档案.ini"}},
       "工程档案.ini", " is a FIFO of user "},
      {"a folder at 工程库.DB", "工程库.DB", Planted::kFolder, {{Change::kReplaceEntry, "工程库.DB"}}, "工程库.DB",
       " is a folder of user "},
      {"a unit folder replaced whole", "52", Planted::kFolder,
       {{Change::kMakeEntries, "52"}, {Change::kReplaceEntry, "52"}, {Change::kRemoveTree, "52"}}, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.planted == Planted::kOthersLink && ::geteuid() != 0) {
      std::printf("skipped %s: needs root to plant another user's link (lchown)\n", c.what);
      continue;
    }
    fixtures::ScratchFolder scratch;
    const fs::path project = scratch.path() / "GP";
    const fs::path own = scratch.path() / "home";
    fixtures::WriteFile(own / "secret.ini", "secret");
    fs::create_directories(project);
    const fs::path planted = project / c.planted_at;
    switch (c.planted) {
      case Planted::kOthersLink:
      case Planted::kOwnLink:
        fs::create_symlink(std::string(c.planted_at) == "51" ? own : own / "secret.ini", planted);
        if (c.planted == Planted::kOthersLink) ASSERT_EQ(::lchown(planted.c_str(), kOtherUser, static_cast<gid_t>(-1)), 0);
        break;
      case Planted::kFifo:
        ASSERT_EQ(::mkfifo(planted.c_str(), 0666), 0);
        break;
      case Planted::kFolder:
        fs::create_directory(planted);
        break;
    }
    std::vector<platform::PlannedChange> changes;
    for (const auto& [change, path] : c.changes) changes.push_back({change, project / path});
    const auto forbidden = platform::FirstForbiddenChange(changes);
    if (c.refused_entry == nullptr) {
      EXPECT_FALSE(forbidden) << (forbidden ? forbidden->reason : "");
      continue;
    }
    ASSERT_TRUE(forbidden);
    EXPECT_EQ(forbidden->path, project / c.refused_entry);
    const std::string expected = (project / c.refused_entry).string() + c.reason;
    EXPECT_TRUE(forbidden->reason.starts_with(expected)) << forbidden->reason;
    if (c.planted == Planted::kOthersLink) {
      EXPECT_NE(forbidden->reason.find(platform::UserName(kOtherUser) + " (to " + own.string()), std::string::npos)
          << forbidden->reason;
      EXPECT_EQ(forbidden->owner, kOtherUser);
    }
  }
}

}  // namespace
