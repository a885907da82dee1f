// A's recalculated project GP in a program folder shared by one group (2775, A and B its members, umask
// 002), kept as a pristine copy: the fixture of the tests that hold one of A's commands at its durable
// steps (KDXML_CRASH_AFTER with KDXML_KILL_SIGNAL=STOP) while B changes what it works in. The users are
// numeric ids that need no entry in /etc/passwd (setpriv); the tests run as root and are skipped where
// they cannot.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_folder_users.h"
#include "fixtures/host_installation.h"

namespace e2e {

class HeldGroupProjectTest : public ProgramFolderUsersTest {
 protected:
  static constexpr unsigned kUserA = 60001, kUserB = 60002, kGroup = 60010;
  static constexpr unsigned kSecondsAllowed = 60;

  void SetUp() override {
    if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run a command as another user";
    ProgramFolderUsersTest::SetUp();
    ShareProgramFolderWithGroup(kGroup);
    ASSERT_EQ(OnRoot({"import-headless", File("c.gxtb"), Project().string()}, AsAIo()), 0) << output_;
    ASSERT_EQ(OnRoot({"host-recalc", "GP"}, AsAIo()), 0) << output_;
    pristine_ = scratch_.path() / "GP.pristine";
    ASSERT_EQ(CopyKeepingOwners(Project(), pristine_), 0);
  }

  // A command of A's, in the group, within the time a held command is allowed.
  static fixtures::KdxmlIo AsAIo() {
    fixtures::KdxmlIo io;
    io.user = kUserA;
    io.group = kGroup;
    io.umask = 002;
    io.seconds_allowed = kSecondsAllowed;
    return io;
  }
  std::filesystem::path Project() const { return Root() / "用户文件" / "GP"; }

  // GP as it was after SetUp, with whatever a test put aside at `aside` removed.
  void PutBackPristine(const std::filesystem::path& aside = {}) {
    std::filesystem::remove_all(Project());
    if (!aside.empty()) std::filesystem::remove_all(aside);
    ASSERT_EQ(CopyKeepingOwners(pristine_, Project()), 0);
  }

  // The durable steps of `command` (arguments after --root), counted once on the pristine project.
  int StepsOf(const std::vector<std::string>& command, const std::filesystem::path& aside = {}) {
    PutBackPristine(aside);
    const std::filesystem::path counts = scratch_.path() / "counts";
    std::filesystem::create_directories(counts);
    std::filesystem::permissions(counts, static_cast<std::filesystem::perms>(0777));
    const std::filesystem::path count_file = counts / "steps.txt";
    std::filesystem::remove(count_file);
    fixtures::KdxmlIo counting = AsAIo();
    counting.environment = {{"KDXML_CRASH_COUNT_FILE", count_file.string()}};
    EXPECT_EQ(OnRoot(command, counting), 0) << output_;
    PutBackPristine(aside);
    return std::atoi(fixtures::ReadFile(count_file).c_str());
  }

  std::filesystem::path pristine_;
};

}  // namespace e2e
