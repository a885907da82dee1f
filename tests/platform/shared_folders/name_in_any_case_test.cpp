#include "platform/shared_folders/name_in_any_case.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/scratch_folder.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"

namespace {

namespace fs = std::filesystem;

// Which entry of a folder stands for a name: the exact one, else the only one differing in ASCII case,
// else the first of several in byte order; none leaves the name as given. The look through the open
// folder, the look by path and ResolvePath all choose alike.
TEST(NameInAnyCase, TheExactNameWinsElseTheFirstInByteOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    std::string chosen;
  };
  const Case cases[] = {
      {"exact", {"汇总库.DB", "工程库.DB"}, "汇总库.DB"},
      {"one in another case", {"汇总库.db", "工程库.DB"}, "汇总库.db"},
      {"exact beside another case", {"汇总库.db", "汇总库.DB", "汇总库.Db"}, "汇总库.DB"},
      {"several in other cases", {"汇总库.db", "汇总库.dB", "汇总库.Db"}, "汇总库.Db"},
      {"none", {"工程库.db", "汇总库.DB-journal"}, "汇总库.DB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::EntryNameAmong(c.entries, "汇总库.DB"), c.chosen);
    const fixtures::ScratchFolder folder;
    for (const std::string& entry : c.entries) fixtures::WriteFile(folder.path() / entry, entry);
    EXPECT_EQ(platform::EntryInAnyCase(folder.path(), "汇总库.DB"), folder.path() / c.chosen);
    const platform::Descriptor opened = platform::OpenFolder(folder.path());
    EXPECT_EQ(platform::EntryNameIn(opened.get(), "汇总库.DB"), c.chosen);
    EXPECT_EQ(platform::ResolvePath(folder.text() + "\\汇总库.DB"), folder.path() / c.chosen);
  }
}

// A folder (a unit's) is found as a file is; a folder that cannot be opened gives the name as given, for
// the open that follows to fail as it would have.
TEST(NameInAnyCase, FindsFoldersAndLeavesAMissingFolderAsGiven) {
  const fixtures::ScratchFolder folder;
  fs::create_directory(folder.path() / "u51");
  EXPECT_EQ(platform::EntryInAnyCase(folder.path(), "U51"), folder.path() / "u51");
  EXPECT_EQ(platform::EntryInAnyCase(folder.path() / "missing", "000.GC"),
            folder.path() / "missing" / "000.GC");
  fixtures::WriteFile(folder.path() / "file", "x");
  EXPECT_EQ(platform::EntryInAnyCase(folder.path() / "file", "000.GC"), folder.path() / "file" / "000.GC");
}

}  // namespace
