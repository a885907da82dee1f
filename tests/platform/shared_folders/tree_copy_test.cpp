#include "platform/shared_folders/tree_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fixtures/scratch_folder.h"
#include "platform/shared_folders/entry_changes.h"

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

// A journal beside no database (a leftover) is never taken in, whoever's: in the copy it would be this
// user's own, rolled into a database made at its name later. The copy stops before it makes anything,
// naming the journal; one beside its database, this user's, is copied.
TEST_F(TreeCopyTest, AJournalBesideNoDatabaseIsNeverCopied) {
  const fs::path journal = Tree() / "汇总库.DB-journal";
  const struct {
    const char* name;
    bool other_user, with_database;
    std::string why;  // empty: copied
  } cases[] = {
      {"this user's, beside its database", false, true, ""},
      {"this user's, beside no database", false, false, "its database is missing; this user may remove it"},
      {"another user's, beside no database", true, false,
       "it is another user's (owner nobody), who may not write the database; this user may remove it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.other_user && ::geteuid() != 0) GTEST_SKIP() << "needs root to give a journal to another user";
    fs::remove_all(Into() / "P");
    fs::remove(Tree() / "汇总库.DB");
    fixtures::WriteFile(journal, "journal");
    if (c.with_database) fixtures::WriteFile(Tree() / "汇总库.DB", "database");
    if (c.other_user) ASSERT_EQ(::chown(journal.c_str(), kOtherUser, kOtherUser), 0);
    const platform::TreeCopy copied = Copy();
    if (c.why.empty()) {
      EXPECT_TRUE(copied) << copied.refusal;
      EXPECT_EQ(fixtures::ReadFile(Into() / "P" / "汇总库.DB-journal"), "journal");
      continue;
    }
    EXPECT_FALSE(copied);
    EXPECT_EQ(copied.refusal, "the journal " + journal.string() + " is not used: " + c.why);
    EXPECT_EQ(copied.failed, journal);
    EXPECT_FALSE(fs::exists(Into() / "P"));
  }
}

}  // namespace
