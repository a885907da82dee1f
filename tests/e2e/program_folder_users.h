// The base of the end-to-end tests of a program folder that more than one Unix user works in: a
// program folder made by init-host in a scratch folder every user may enter, small sample files beside
// it, and the kdxml program run on it as the test's own user or as another one (nobody, through
// setpriv: a root test only), with what it printed kept.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/host_installation.h"
#include "fixtures/scratch_folder.h"

namespace e2e {

class ProgramFolderUsersTest : public ::testing::Test {
 protected:
  static constexpr unsigned kOtherUser = 65534;  // nobody

  // Whether a command can be run here as the other user: the test runs as root and setpriv is there.
  static bool CanRunAsOtherUser() { return ::geteuid() == 0 && std::filesystem::exists("/usr/bin/setpriv"); }

  // The program folder H and, beside it, a tender t.gxzb, a bid b.gxtb and a control-price file c.gxtb
  // of two units of three items.
  void SetUp() override {
    std::filesystem::permissions(scratch_.path(), static_cast<std::filesystem::perms>(0755));
    ASSERT_EQ(Run({"--root", Root().string(), "init-host"}), 0) << output_;
    for (const std::vector<std::string>& sample :
         {std::vector<std::string>{"t.gxzb"}, {"b.gxtb", "--bid"}, {"c.gxtb", "--control-price"}}) {
      std::vector<std::string> command = {"make-sample", File(sample[0]), "--units", "2", "--items", "3"};
      command.insert(command.end(), sample.begin() + 1, sample.end());
      ASSERT_EQ(Run(command), 0) << output_;
    }
  }

  // The program folder set up as an installation usually is for several users: its top the owner's
  // (755), the projects folder 用户文件 and the scratch folder TMP open to every user.
  void ShareProgramFolder() {
    std::filesystem::permissions(Root(), static_cast<std::filesystem::perms>(0755));
    for (const char* shared : {"用户文件", "TMP"})
      std::filesystem::permissions(Root() / shared, static_cast<std::filesystem::perms>(0777));
  }

  std::filesystem::path Root() const { return scratch_.path() / "H"; }
  std::string File(const std::string& name) const { return (scratch_.path() / name).string(); }

  // `kdxml ARGUMENTS...` in the scratch folder (unless `io` names another); its exit status, and what
  // it printed in output_.
  int Run(const std::vector<std::string>& arguments, fixtures::KdxmlIo io = {}) {
    io.output = scratch_.path() / "output.txt";
    if (io.directory.empty()) io.directory = scratch_.path();
    const int status = fixtures::RunKdxml(arguments, io);
    output_ = fixtures::ReadFile(io.output);
    return status;
  }
  // `kdxml --root H COMMAND...`.
  int OnRoot(std::vector<std::string> command, fixtures::KdxmlIo io = {}) {
    command.insert(command.begin(), {"--root", Root().string()});
    return Run(command, io);
  }
  // `kdxml --root H COMMAND...` as the other user.
  int RunAsOtherUser(const std::vector<std::string>& command) {
    fixtures::KdxmlIo io;
    io.user = kOtherUser;
    return OnRoot(command, io);
  }

  fixtures::ScratchFolder scratch_;
  std::string output_;
};

}  // namespace e2e
