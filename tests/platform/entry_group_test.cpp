#include "platform/entry_group.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "fixtures/scratch_folder.h"
#include "platform/name_opener.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kOther = 65534;  // nobody, and its group

gid_t GroupOf(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_gid : static_cast<gid_t>(-1);
}

// The group is given to the entry itself: a link at the name takes it, what it leads to keeps its own;
// another user's link on the way leads nowhere.
TEST(EntryGroup, GivenToTheEntryItselfOnlyOnAWayOfThisUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving another group needs root here";
  fixtures::ScratchFolder scratch;
  const fs::path file = scratch.path() / "f";
  fixtures::WriteFile(file, "x");
  const gid_t own = GroupOf(file);
  fs::create_symlink(file, scratch.path() / "link");
  EXPECT_EQ(platform::SetEntryGroup(scratch.path() / "link", kOther), 0);
  EXPECT_EQ(GroupOf(scratch.path() / "link"), kOther);
  EXPECT_EQ(GroupOf(file), own);
  EXPECT_EQ(platform::SetEntryGroup(file, kOther), 0);
  EXPECT_EQ(GroupOf(file), kOther);
  EXPECT_EQ(platform::SetEntryGroup(scratch.path() / "missing", kOther), ENOENT);

  fs::create_directory_symlink(scratch.path(), scratch.path() / "BX");
  ASSERT_EQ(::lchown((scratch.path() / "BX").c_str(), kOther, kOther), 0);
  ASSERT_EQ(::chown(file.c_str(), static_cast<uid_t>(-1), own), 0);
  EXPECT_THROW(platform::SetEntryGroup(scratch.path() / "BX" / "f", kOther), platform::OpenRefused);
  EXPECT_EQ(GroupOf(file), own);
}

}  // namespace
