#include "platform/tree_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fixtures/scratch_folder.h"
#include "platform/entry_changes.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;  // nobody

class TreeCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures::WriteFile(Tree() / "000.GC", "top");
    fixtures::WriteFile(Kept() / "工程库.DB", "unit");
    fixtures::WriteFile(Kept() / "sub" / "a", "a");
    fs::create_directory_symlink(Kept(), Tree() / "11");
    fs::create_directories(Into());
  }
  fs::path Tree() const { return scratch_.path() / "P"; }
  fs::path Kept() const { return scratch_.path() / "kept" / "11"; }
  fs::path Into() const { return scratch_.path() / "private"; }

  platform::TreeCopy Copy() {
    const platform::Descriptor into = platform::OpenFolderNoFollow(Into());
    return platform::CopyTreeInto(Tree(), into.get(), "P");
  }

  fixtures::ScratchFolder scratch_;
};

// The user's own link is copied as what it leads to: the copy holds the unit as a folder of its own,
// files with their modes and dates, and what the link leads to is not changed by changes to the copy. A
// link that leads nowhere stays a link; a link back into the tree is a loop, not a copy without end.
TEST_F(TreeCopyTest, AnOwnLinkIsCopiedAsWhatItLeadsTo) {
  fs::permissions(Kept() / "工程库.DB", static_cast<fs::perms>(0640));
  fs::create_symlink("nowhere", Tree() / "dangling");
  const platform::TreeCopy copied = Copy();
  ASSERT_TRUE(copied) << copied.error << " " << copied.refusal;
  const fs::path copy = Into() / "P";
  EXPECT_FALSE(fs::is_symlink(copy / "11"));
  EXPECT_EQ(fixtures::ReadFile(copy / "11" / "sub" / "a"), "a");
  EXPECT_EQ(fs::status(copy / "11" / "工程库.DB").permissions(), static_cast<fs::perms>(0640));
  EXPECT_EQ(fs::last_write_time(copy / "11" / "工程库.DB"), fs::last_write_time(Kept() / "工程库.DB"));
  EXPECT_TRUE(fs::is_symlink(copy / "dangling"));
  fixtures::WriteFile(copy / "11" / "工程库.DB", "upgraded");
  EXPECT_EQ(fixtures::ReadFile(Kept() / "工程库.DB"), "unit");
  EXPECT_FALSE(platform::FirstRefusedLinkIn(Tree()));

  fs::create_directory_symlink(Tree(), Kept() / "back");
  ASSERT_EQ(platform::RemoveEntry(Into() / "P"), 0);
  EXPECT_EQ(Copy().error, ELOOP);
}

// Another user's link, here inside the unit an own link leads to, is found before anything is copied
// and stops the copy naming it and its owner; nothing it leads to is copied.
TEST_F(TreeCopyTest, AnotherUsersLinkIsNeverFollowedNorTakenOver) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  fixtures::WriteFile(scratch_.path() / "theirs" / "x", "theirs");
  fs::create_directory_symlink(scratch_.path() / "theirs", Kept() / "t");
  ASSERT_EQ(::lchown((Kept() / "t").c_str(), kOtherUser, kOtherUser), 0);

  const std::optional<platform::RefusedLink> found = platform::FirstRefusedLinkIn(Tree());
  ASSERT_TRUE(found);
  EXPECT_EQ(found->link, Tree() / "11" / "t");
  EXPECT_EQ(found->owner, kOtherUser);
  const platform::TreeCopy copied = Copy();
  EXPECT_NE(copied.refusal.find((Tree() / "11" / "t").string() + " is a link of user nobody"),
            std::string::npos)
      << copied.refusal;
  EXPECT_FALSE(fs::exists(Into() / "P" / "11" / "t"));
}

}  // namespace
