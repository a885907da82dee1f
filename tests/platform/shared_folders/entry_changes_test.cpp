#include "platform/shared_folders/entry_changes.h"

#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;  // nobody

// A folder removed or emptied through its descriptor takes links inside it as links: what they lead to
// stays, and a folder swapped for a link is never entered.
TEST(EntryChanges, RemovalNeverFollowsALink) {
  fixtures::ScratchFolder scratch;
  const fs::path kept = scratch.path() / "kept";
  fixtures::WriteFile(kept / "汇总库.DB", "mine");
  const fs::path unit = scratch.path() / "GP" / "51";
  fixtures::WriteFile(unit / "工程库.DB", "unit");
  fixtures::WriteFile(unit / "sub" / "a", "a");
  fs::create_directory_symlink(kept, unit / "inner");

  const platform::Descriptor folder = platform::OpenFolderNoFollow(unit);
  ASSERT_TRUE(folder);
  EXPECT_TRUE(platform::EmptyFolderAt(folder.get()));
  EXPECT_TRUE(fs::is_empty(unit));
  EXPECT_EQ(fixtures::ReadFile(kept / "汇总库.DB"), "mine");

  // The unit folder itself swapped for a link: never opened as the folder, removed only as a link.
  fs::remove(unit);
  fs::create_directory_symlink(kept, unit);
  EXPECT_FALSE(platform::OpenFolderNoFollow(unit));
  EXPECT_EQ(platform::RemoveEntry(unit), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(unit)));
  EXPECT_EQ(fixtures::ReadFile(kept / "汇总库.DB"), "mine");

  // A filter keeps what it leaves out.
  fixtures::WriteFile(unit / "a.txt", "");
  fixtures::WriteFile(unit / "b.txt", "");
  const platform::Descriptor again = platform::OpenFolderNoFollow(unit);
  EXPECT_TRUE(platform::EmptyFolderAt(
      again.get(), false, [](const std::string& name, const struct stat&) { return name == "a.txt"; }));
  EXPECT_FALSE(fs::exists(unit / "a.txt"));
  EXPECT_TRUE(fs::exists(unit / "b.txt"));
}

// Folders are made one by one through the one before; another user's link on the way refuses the whole
// making before anything is made where it leads.
TEST(EntryChanges, FoldersAreMadeThroughTheFolderBefore) {
  fixtures::ScratchFolder scratch;
  std::vector<fs::path> made;
  ASSERT_EQ(platform::MakeFolders(scratch.path() / "a" / "b" / "c", &made), 0);
  EXPECT_EQ(made, (std::vector<fs::path>{scratch.path() / "a", scratch.path() / "a" / "b",
                                         scratch.path() / "a" / "b" / "c"}));
  EXPECT_EQ(platform::MakeFolders(scratch.path() / "a" / "b"), 0);
  fixtures::WriteFile(scratch.path() / "file", "");
  EXPECT_EQ(platform::MakeFolders(scratch.path() / "file" / "x"), ENOTDIR);
  EXPECT_EQ(platform::MakeFolder(scratch.path() / "a"), EEXIST);
  EXPECT_EQ(platform::RemoveEmptyFolder(scratch.path() / "a"), ENOTEMPTY);

  // A private folder is drawn anew, the owner's only; a folder removed as opened is never another one
  // put at its name meanwhile.
  const fs::path first = platform::MakePrivateFolder(scratch.path(), "p"),
                 second = platform::MakePrivateFolder(scratch.path(), "p");
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(fs::status(first).permissions(), static_cast<fs::perms>(0700));
  const platform::Descriptor opened = platform::OpenFolderNoFollow(first);
  fs::rename(first, scratch.path() / "moved");
  fs::create_directory(first);
  EXPECT_FALSE(platform::RemoveOpenedFolder(first, opened.get()));
  EXPECT_TRUE(fs::is_directory(first));
  EXPECT_TRUE(platform::RemoveOpenedFolder(scratch.path() / "moved", opened.get()));
  EXPECT_FALSE(fs::exists(scratch.path() / "moved"));

  if (::geteuid() != 0) GTEST_SKIP() << "another user's link needs root to be made here";
  const fs::path elsewhere = scratch.path() / "home";
  fs::create_directory(elsewhere);
  fs::create_directory_symlink(elsewhere, scratch.path() / "BX");
  ASSERT_EQ(::lchown((scratch.path() / "BX").c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_THROW(platform::MakeFolders(scratch.path() / "BX" / "NEWP"), platform::OpenRefused);
  EXPECT_THROW(platform::RenameEntry(scratch.path() / "a", scratch.path() / "BX" / "a"),
               platform::OpenRefused);
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

// Renames, modes and times change the entry at the name, never what a link there leads to.
TEST(EntryChanges, RenameModeAndTimesTakeTheEntryItself) {
  fixtures::ScratchFolder scratch;
  fixtures::WriteFile(scratch.path() / "x", "x");
  fixtures::WriteFile(scratch.path() / "y", "y");
  EXPECT_EQ(platform::RenameEntry(scratch.path() / "x", scratch.path() / "y", RENAME_NOREPLACE), EEXIST);
  EXPECT_EQ(platform::RenameEntry(scratch.path() / "x", scratch.path() / "y", RENAME_EXCHANGE), 0);
  EXPECT_EQ(fixtures::ReadFile(scratch.path() / "y"), "x");

  fs::create_symlink(scratch.path() / "y", scratch.path() / "link");
  EXPECT_EQ(platform::SetEntryMode(scratch.path() / "link", 0600), ELOOP);
  ASSERT_EQ(platform::SetEntryMode(scratch.path() / "y", 0604), 0);
  EXPECT_EQ(fs::status(scratch.path() / "y").permissions(), static_cast<fs::perms>(0604));
  const struct timespec times[2] = {{1000, 0}, {2000, 0}};
  ASSERT_EQ(platform::SetEntryTimes(scratch.path() / "y", times), 0);
  struct stat status {};
  ASSERT_EQ(::stat((scratch.path() / "y").c_str(), &status), 0);
  EXPECT_EQ(status.st_mtim.tv_sec, 2000);
}

}  // namespace
