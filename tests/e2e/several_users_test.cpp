// One program folder for several Unix users, set up as the README tells: init-host makes every folder
// an installation holds, the owner opens 用户文件 and TMP to the others, and what a user loads stays
// theirs. The other user is nobody, run through setpriv as the shared-folder tests run it; the cases
// that need it are skipped where the test is not root.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/ini.h"
#include "e2e/program_folder_users.h"
#include "platform/shared_folders/change_rights.h"
#include "platform/shared_folders/system_reason.h"

namespace {

namespace fs = std::filesystem;

class SeveralUsersTest : public e2e::ProgramFolderUsersTest {
 protected:
  // Whether the other user may read the file (test -r, run as that user).
  static bool OtherUserMayRead(const fs::path& file) {
    const std::string id = std::to_string(kOtherUser);
    std::vector<std::string> words = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id,
                                      "--clear-groups",   "/usr/bin/test", "-r",
                                      file.string()};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), nullptr) != 0) return false;
    return fixtures::WaitKdxml(pid) == 0;
  }
  // The staging database that the browse run just now named.
  fs::path StagingNamed() const {
    const std::size_t at = output_.rfind("staging: ");
    if (at == std::string::npos) return {};
    return output_.substr(at + 9, output_.find('\n', at) - at - 9);
  }
};

// The folders the host makes as it starts are there from the installation on, under their own names.
TEST_F(SeveralUsersTest, InitHostMakesEveryFolderOfTheInstallation) {
  for (const char* folder : {"TMP", "用户文件", "备份文件"}) {
    SCOPED_TRACE(folder);
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(Root() / folder))) << folder;
  }
}

// Another user's first browse on a top it may not write finds TMP there; where TMP is gone, the
// refusal names it as the installation spells it.
TEST_F(SeveralUsersTest, AnotherUsersFirstBrowseFindsTmp) {
  if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run a command as another user";
  ShareProgramFolder();
  ASSERT_EQ(RunAsOtherUser({"browse", File("b.gxtb")}), 0) << output_;
  EXPECT_EQ(StagingNamed().parent_path().parent_path(), Root() / "TMP") << output_;

  fs::remove_all(Root() / "TMP");
  EXPECT_EQ(RunAsOtherUser({"browse", File("b.gxtb")}), 1) << output_;
  EXPECT_NE(output_.find("the folder " + (Root() / "TMP").string() + " cannot be made (" +
                         platform::SystemReasonText(EACCES) + ")"),
            std::string::npos)
      << output_;
  EXPECT_EQ(output_.find((Root() / "tmp").string()), std::string::npos) << output_;
}

// A project copied in by its owner records another 工程号 than its folder's name. Another user who may
// not write it lists it as it stands, and the commands that list first go on.
TEST_F(SeveralUsersTest, AListingPassesOverAProjectThisUserMayNotWrite) {
  if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run a command as another user";
  ASSERT_EQ(OnRoot({"import", File("c.gxtb"), "--control-price", "--project-no", "U1"}), 0) << output_;
  ASSERT_EQ(OnRoot({"pack-project", "U1", File("E.V17")}), 0) << output_;
  const fs::path record = Root() / "用户文件" / "U1" / "000.GC";
  IniWriteString(record.string(), "工程档案", "工程号", "U0");
  const std::string recorded = fixtures::ReadFile(record);
  ShareProgramFolder();

  struct Case {
    std::vector<std::string> command;
    std::string said;
  };
  const Case cases[] = {
      {{"convert", "list"}, " U1 "},
      {{"convert", "list", "--json"}, "\"工程号\":\"U1\""},
      {{"convert", "import", File("E.V17"), "--host-version", "16", "--rule", "国标"},
       "project imported into "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command[1]);
    EXPECT_EQ(RunAsOtherUser(c.command), 0) << output_;
    EXPECT_NE(output_.find(c.said), std::string::npos) << output_;
    EXPECT_EQ(output_.find("Unable to write"), std::string::npos) << output_;
    EXPECT_EQ(fixtures::ReadFile(record), recorded);
  }
}

// The staging database takes the umask of the user who loaded it; another user never reads what the
// first loaded, and a load of a file of that name by another user goes to a staging folder of its own.
TEST_F(SeveralUsersTest, WhatAUserLoadsStaysTheirs) {
  ShareProgramFolder();
  fixtures::KdxmlIo strict;
  strict.umask = 077;
  ASSERT_EQ(OnRoot({"browse", File("b.gxtb")}, strict), 0) << output_;
  const fs::path database = StagingNamed();
  ASSERT_TRUE(fs::is_regular_file(database)) << output_;
  struct stat status {};
  ASSERT_EQ(::stat(database.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 077, 0u) << std::oct << status.st_mode;
  ASSERT_EQ(::stat(database.parent_path().c_str(), &status), 0);
  // Open to every user, with the sticky bit: only its owner replaces a file in it.
  EXPECT_EQ(status.st_mode & 01777, 01777u) << std::oct << status.st_mode;

  if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run a command as another user";
  EXPECT_FALSE(OtherUserMayRead(database));
  EXPECT_EQ(RunAsOtherUser({"browse", File("b.gxtb")}), 0) << output_;
  EXPECT_EQ(StagingNamed(),
            fs::path(database.parent_path().string() + "." + platform::UserName(kOtherUser)) / database.filename())
      << output_;
  EXPECT_EQ(platform::OwnerOf(database), std::optional<uid_t>(::geteuid()));
}

}  // namespace
