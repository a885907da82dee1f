#include "platform/shared_folders/entry_group.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/scratch_folder.h"
#include "platform/shared_folders/entry_changes.h"
#include "platform/shared_folders/file_replace.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/new_files.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kOther = 65534;  // nobody, and its group

gid_t GroupOf(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_gid : static_cast<gid_t>(-1);
}

// "0664 65534": an entry's mode and group.
std::string ModeAndGroup(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return "(gone)";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
  return std::string(mode) + " " + std::to_string(status.st_gid);
}

// An entry given a mode and group (root gives it any group).
void Give(const fs::path& path, mode_t mode, gid_t group) {
  ASSERT_EQ(::lchown(path.c_str(), static_cast<uid_t>(-1), group), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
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

// Each writer that puts a new file in place of another, run under umask 077, leaves the file with the
// mode and group of the one it replaced: a member's umask never locks the group out.
TEST(EntryGroup, AFilePutInPlaceKeepsTheModeAndGroupOfTheOneItReplaces) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving another group needs root here";
  fixtures::ScratchFolder scratch;
  const fs::path source = scratch.path() / "source";
  fixtures::WriteFile(source, "new");
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> writers = {
      {"WriteFileDurably", [](const fs::path& target) { EXPECT_TRUE(platform::WriteFileDurably(target, "new")); }},
      {"CopyFileAnew", [&](const fs::path& target) { EXPECT_TRUE(platform::CopyFileAnew(source, target)); }},
      {"PlaceFile",
       [&](const fs::path& target) {
         const fs::path made = target.parent_path() / "made";
         fixtures::WriteFile(made, "new");
         EXPECT_EQ(platform::PlaceFile(made, target, platform::ExistingTarget::kReplace), platform::Placed::kPlaced);
       }},
      {"RenameEntry",
       [&](const fs::path& target) {
         const fs::path made = target.parent_path() / "made";
         fixtures::WriteFile(made, "new");
         EXPECT_EQ(platform::RenameEntry(made, target), 0);
       }},
  };
  for (const auto& [name, write] : writers) {
    const fs::path target = scratch.path() / name;
    fixtures::WriteFile(target, "old");
    Give(target, 0664, kOther);
    {
      const fixtures::Umask mask(077);
      write(target);
    }
    EXPECT_EQ(fixtures::ReadFile(target), "new") << name;
    EXPECT_EQ(ModeAndGroup(target), "0664 " + std::to_string(kOther)) << name;
  }
}

// What a file put in place takes from the one it replaces is its group and its read and write bits only:
// a file another member made executable (or set-ID, or sticky) before this user's writer replaced it
// leaves nothing a program could be started from, and another user's file that everyone could write
// does not make this user's file writable by everyone.
TEST(EntryGroup, AFilePutInPlaceTakesOnlyTheReadAndWriteBitsOfTheOneItReplaces) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving another group needs root here";
  fixtures::ScratchFolder scratch;
  struct Case {
    mode_t old_mode;
    uid_t old_owner;
    const char* kept;
  };
  const Case cases[] = {
      {0775, 0, "0664"},          {06775, 0, "0664"},          {01777, 0, "0666"},
      {0775, kOther, "0664"},     {0666, kOther, "0664"},      {0700, 0, "0600"},
  };
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> writers = {
      {"WriteFileDurably", [](const fs::path& target) { EXPECT_TRUE(platform::WriteFileDurably(target, "new")); }},
      {"PlaceFile",
       [](const fs::path& target) {
         const fs::path made = target.parent_path() / "made";
         fixtures::WriteFile(made, "new");
         EXPECT_EQ(platform::PlaceFile(made, target, platform::ExistingTarget::kReplace), platform::Placed::kPlaced);
       }},
  };
  for (const Case& c : cases) {
    for (const auto& [name, write] : writers) {
      SCOPED_TRACE(std::string(name) + " over " + std::to_string(c.old_mode) + " of " + std::to_string(c.old_owner));
      const fs::path target = scratch.path() / "target";
      fixtures::WriteFile(target, "old");
      ASSERT_EQ(::chown(target.c_str(), c.old_owner, kOther), 0);
      ASSERT_EQ(::chmod(target.c_str(), c.old_mode), 0);
      write(target);
      EXPECT_EQ(fixtures::ReadFile(target), "new");
      EXPECT_EQ(ModeAndGroup(target), c.kept + (" " + std::to_string(kOther)));
      fs::remove(target);
    }
  }
}

// A folder put in place of another (a project rebuilt beside it) gives each entry the mode and group of
// the entry of its name it replaces; an entry the old folder lacked gets what the folder, whose group may
// write it, gives what is made in it: its group, and the group the owner's rights.
TEST(EntryGroup, AFolderPutInPlaceKeepsTheModesAndGroupsOfTheTreeItReplaces) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving another group needs root here";
  fixtures::ScratchFolder scratch;
  const fs::path old = scratch.path() / "P";
  fixtures::WriteFile(old / "a", "old");
  fixtures::WriteFile(old / "sub" / "b", "old");
  fixtures::WriteFile(old / "kind", "a file here, a folder in the new tree");
  for (const fs::path& folder : {old, old / "sub"}) Give(folder, 02775, kOther);
  for (const fs::path& file : {old / "a", old / "sub" / "b", old / "kind"}) Give(file, 0664, kOther);

  const fs::path made = scratch.path() / "N";
  {
    const fixtures::Umask mask(077);
    for (const char* file : {"a", "sub/b", "new", "kind/c"}) fixtures::WriteFile(made / file, "new");
    ASSERT_EQ(platform::RenameEntry(made, old, RENAME_EXCHANGE), 0);
  }
  const std::string group = " " + std::to_string(kOther);
  EXPECT_EQ(fixtures::ReadFile(old / "a"), "new");
  EXPECT_EQ(ModeAndGroup(old), "2775" + group);
  EXPECT_EQ(ModeAndGroup(old / "a"), "0664" + group);
  EXPECT_EQ(ModeAndGroup(old / "sub"), "2775" + group);
  EXPECT_EQ(ModeAndGroup(old / "sub" / "b"), "0664" + group);
  EXPECT_EQ(ModeAndGroup(old / "new"), "0660" + group);
  EXPECT_EQ(ModeAndGroup(old / "kind"), "2770" + group);
  EXPECT_EQ(ModeAndGroup(old / "kind" / "c"), "0660" + group);
}

// A file made new in a folder its group may write (set-group-ID) takes the group's rights whatever the
// umask; in a folder only its owner may write it keeps the umask's mode.
TEST(EntryGroup, AFileMadeInAGroupsFolderIsTheGroups) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving another group needs root here";
  fixtures::ScratchFolder scratch;
  const fs::path shared = scratch.path() / "shared", own = scratch.path() / "own";
  fs::create_directories(shared);
  fs::create_directories(own);
  Give(shared, 02770, kOther);
  Give(own, 0755, kOther);
  const fixtures::Umask mask(077);
  for (const fs::path& folder : {shared, own}) {
    const platform::NewFile made = platform::MakeNewFile(folder / "f");
    ASSERT_GE(made.descriptor, 0) << folder;
    ::close(made.descriptor);
  }
  EXPECT_EQ(ModeAndGroup(shared / "f"), "0660 " + std::to_string(kOther));
  EXPECT_EQ(ModeAndGroup(own / "f"), "0600 " + std::to_string(GroupOf(scratch.path())));
}

}  // namespace
