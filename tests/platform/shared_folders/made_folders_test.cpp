#include "platform/shared_folders/made_folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "fixtures/scratch_folder.h"
#include "platform/shared_folders/file_lock.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;  // nobody

// The folders a job makes for its result, and the folder a lock makes, are made, and taken back, only on
// a way without another user's link: nothing is made or removed where such a link leads.
TEST(MadeFolders, NothingIsMadeOrTakenBackThroughAnotherUsersLink) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's link needs root to be made here";
  fixtures::ScratchFolder scratch;
  const fs::path elsewhere = scratch.path() / "home";
  fs::create_directories(elsewhere / "n");
  const auto plant_link = [&](const fs::path& at) {
    fs::create_directory_symlink(elsewhere, at);
    ASSERT_EQ(::lchown(at.c_str(), kOtherUser, kOtherUser), 0);
  };
  plant_link(scratch.path() / "BX");
  EXPECT_THROW(platform::MadeFolders(scratch.path() / "BX" / "a" / "b"), platform::OpenRefused);
  EXPECT_THROW(platform::FileLock::OfFolder(scratch.path() / "BX" / "P", 0755), platform::OpenRefused);
  EXPECT_FALSE(platform::MakeDirectories((scratch.path() / "BX" / "c").string()));
  EXPECT_FALSE(platform::MakeDirectory((scratch.path() / "BX" / "d").string()));
  EXPECT_EQ(fs::directory_iterator(elsewhere)->path().filename(), "n");
  EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);

  // Made here, then moved aside while the job ran and another user's link put in its place: taking the
  // folders back never removes the empty folder the link leads to.
  {
    const platform::MadeFolders made(scratch.path() / "m" / "n");
    ASSERT_FALSE(made.error());
    fs::rename(scratch.path() / "m", scratch.path() / "m.aside");
    plant_link(scratch.path() / "m");
  }
  EXPECT_TRUE(fs::is_directory(elsewhere / "n"));
  EXPECT_TRUE(fs::is_symlink(scratch.path() / "m"));
}

}  // namespace
