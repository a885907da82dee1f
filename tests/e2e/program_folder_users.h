// The base of the end-to-end tests of a program folder that more than one Unix user works in: a
// program folder made by init-host in a scratch folder every user may enter, small sample files beside
// it, and the kdxml program run on it as the test's own user or as another one (nobody, through
// setpriv: a root test only), with what it printed kept.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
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

  // The program folder shared by one group as the README tells: the folders users write (用户文件, TMP
  // and 集成工具, and all they hold) the group's, those three 2775.
  void ShareProgramFolderWithGroup(unsigned group) {
    for (const char* shared : {"用户文件", "TMP", "集成工具"}) {
      for (const std::filesystem::directory_entry& entry : std::filesystem::recursive_directory_iterator(Root() / shared))
        ASSERT_EQ(::lchown(entry.path().c_str(), static_cast<uid_t>(-1), group), 0) << entry.path();
      ASSERT_EQ(::chown((Root() / shared).c_str(), static_cast<uid_t>(-1), group), 0);
      ASSERT_EQ(::chmod((Root() / shared).c_str(), 02775), 0);
    }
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

  // `kdxml --root H COMMAND...` as `user`, in `group` only, under umask 002 (unless `io` sets another).
  int AsGroupMember(unsigned user, unsigned group, const std::vector<std::string>& command, fixtures::KdxmlIo io = {}) {
    io.user = user;
    io.group = group;
    if (!io.umask) io.umask = 002;
    return OnRoot(command, io);
  }

  // Starts `sh -c SCRIPT sh ARGUMENTS...` as `user` (in `group` only, else in the user's own); its
  // process id, -1 when it could not be started.
  static pid_t StartShellAs(unsigned user, std::optional<unsigned> group, const std::string& script,
                            const std::vector<std::string>& arguments) {
    const std::string id = std::to_string(user), group_id = std::to_string(group.value_or(user));
    std::vector<std::string> words = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + group_id,
                                      group ? "--groups=" + group_id : "--clear-groups",
                                      "/bin/sh", "-c", script, "sh"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
  }

  // A folder beside the program folder that every user may write, for the commands' outputs.
  std::filesystem::path Out() const { return scratch_.path() / "out"; }
  void MakeOutOpenToAll() {
    std::filesystem::create_directory(Out());
    std::filesystem::permissions(Out(), static_cast<std::filesystem::perms>(0777));
  }

  // User A's home in these tests: a folder of A's only (700), which no other user may enter.
  std::filesystem::path Home() const { return scratch_.path() / "home-a"; }
  void MakeHomeOf(unsigned user) {
    std::filesystem::create_directory(Home());
    ASSERT_EQ(::chown(Home().c_str(), user, user), 0);
    std::filesystem::permissions(Home(), static_cast<std::filesystem::perms>(0700));
  }

  // The unit folders of `project`, in name order.
  static std::vector<std::filesystem::path> UnitFoldersOf(const std::filesystem::path& project) {
    std::vector<std::filesystem::path> units;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(project))
      if (entry.is_directory()) units.push_back(entry.path());
    std::sort(units.begin(), units.end());
    return units;
  }

  // A copy of a tree with its owners and modes (cp -a): 0 when made.
  static int CopyKeepingOwners(const std::filesystem::path& from, const std::filesystem::path& to) {
    return std::system(("cp -a '" + from.string() + "' '" + to.string() + "'").c_str());
  }

  // The staging database that the browse run just now named.
  std::filesystem::path StagingNamed() const {
    const std::size_t at = output_.rfind("staging: ");
    if (at == std::string::npos) return {};
    return output_.substr(at + 9, output_.find('\n', at) - at - 9);
  }

  fixtures::ScratchFolder scratch_;
  std::string output_;
};

}  // namespace e2e
