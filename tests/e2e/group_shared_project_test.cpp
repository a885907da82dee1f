// Two Unix users of one group on a program folder shared as the README tells (用户文件, TMP and 集成工具
// of the group, 2775, each user under umask 002): what one user's command makes is the group's, so the
// other recalculates, exports and upgrades it, and the first goes on writing it after. The users are
// numeric ids that need no entry in /etc/passwd (setpriv); the test runs as root and is skipped where it
// cannot.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_folder_users.h"

namespace {

namespace fs = std::filesystem;

class GroupSharedProjectTest : public e2e::ProgramFolderUsersTest {
 protected:
  static constexpr unsigned kUserA = 60001, kUserB = 60002, kGroup = 60010;

  void SetUp() override {
    if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run a command as another user";
    ProgramFolderUsersTest::SetUp();
    ShareProgramFolderWithGroup(kGroup);
    MakeOutOpenToAll();
  }

  // `kdxml --root H COMMAND...` as the user, in the group, under umask 002.
  int As(unsigned user, const std::vector<std::string>& command) { return AsGroupMember(user, kGroup, command); }

  // The same with the user in a group of its own beside the shared one, as accounts usually are: what a
  // tool makes for it takes its own group unless the folder gives the shared one.
  int AsInOwnGroup(unsigned user, const std::vector<std::string>& command) {
    fixtures::KdxmlIo io;
    io.user = user;
    io.also_in = kGroup;
    io.umask = 002;
    return OnRoot(command, io);
  }

  fs::path Projects() const { return Root() / "用户文件"; }

  // Every file and folder of the project (the folder itself included) that is not the group's, or that
  // the group may not write, or a folder without the set-group-ID bit, with its owner's ids and mode.
  static std::vector<std::string> NotTheGroups(const fs::path& project) {
    std::vector<std::string> found;
    const auto look = [&found](const fs::path& path) {
      struct stat status {};
      if (::lstat(path.c_str(), &status) != 0) return found.push_back(path.string() + " (gone)");
      const bool folder = S_ISDIR(status.st_mode);
      if (status.st_gid != kGroup || !(status.st_mode & S_IWGRP) || (folder && !(status.st_mode & S_ISGID)))
        found.push_back(path.string() + " " + std::to_string(status.st_uid) + ":" + std::to_string(status.st_gid) +
                        " " + std::to_string(status.st_mode & 07777));
    };
    look(project);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(project)) look(entry.path());
    return found;
  }
};

TEST_F(GroupSharedProjectTest, WhatOneUserMakesTheOtherWorksOn) {
  const fs::path project = Projects() / "G";
  ASSERT_EQ(As(kUserA, {"import-headless", File("c.gxtb"), project.string()}), 0) << output_;
  EXPECT_EQ(NotTheGroups(project), std::vector<std::string>{});

  EXPECT_EQ(As(kUserB, {"host-recalc", "G"}), 0) << output_;
  EXPECT_EQ(As(kUserB, {"export", "G", (Out() / "g.xml").string(), "--kind", "control-price", "--continue"}), 0)
      << output_;
  EXPECT_EQ(As(kUserB, {"pack-project", "G", (Out() / "g.V17").string()}), 0) << output_;
  EXPECT_EQ(As(kUserB, {"import-headless", File("c.gxtb"), project.string(), "--overwrite"}), 0) << output_;
  EXPECT_EQ(NotTheGroups(project), std::vector<std::string>{});
  EXPECT_EQ(As(kUserA, {"host-recalc", "G"}), 0) << output_;
  EXPECT_EQ(NotTheGroups(project), std::vector<std::string>{});

  // An old project of A's, upgraded by B, and written by A after.
  const fs::path old = Projects() / "OLD";
  ASSERT_EQ(As(kUserA, {"make-project", old.string(), "--units", "2", "--items", "3"}), 0) << output_;
  EXPECT_EQ(NotTheGroups(old), std::vector<std::string>{});
  EXPECT_EQ(As(kUserB, {"convert", "upgrade", "OLD", "--host-version", "16", "--rule", "国标"}), 0) << output_;
  EXPECT_EQ(NotTheGroups(old), std::vector<std::string>{});
  EXPECT_EQ(As(kUserA, {"project-archive", "OLD", "--set", "施工单位=某建筑公司"}), 0) << output_;

  std::vector<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(Projects()))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"G", "OLD"}));
}

// A project packed and brought back with convert import is the group's whole: the unit folders and
// files the archiver makes (with its user's own group, the folders without the set-group-ID bit) take
// the projects folder's group and bit, so the other user's recalculation leaves files the first may
// still write.
TEST_F(GroupSharedProjectTest, AnArchiveBroughtBackIsTheGroups) {
  ASSERT_EQ(AsInOwnGroup(kUserA, {"import-headless", File("c.gxtb"), (Projects() / "C3源").string()}), 0) << output_;
  const std::string archive = (Out() / "C3.V17").string();
  ASSERT_EQ(AsInOwnGroup(kUserA, {"pack-project", "C3源", archive}), 0) << output_;
  const fs::path project = Projects() / "C3";
  ASSERT_EQ(AsInOwnGroup(kUserA, {"convert", "import", archive, "--host-version", "16", "--rule", "国标"}), 0)
      << output_;
  EXPECT_EQ(NotTheGroups(project), std::vector<std::string>{});

  EXPECT_EQ(AsInOwnGroup(kUserB, {"host-recalc", "C3"}), 0) << output_;
  EXPECT_EQ(AsInOwnGroup(kUserA, {"export", "C3", (Out() / "c3.gxtb").string(), "--kind", "control-price", "--continue"}),
            0)
      << output_;
  EXPECT_EQ(NotTheGroups(project), std::vector<std::string>{});
}

}  // namespace
