// A command that cannot write its output, or open what it was given, names the path, the reason in the
// system's words and the way on, before its first change; none passes the C library's or the C++
// library's own text. The output cases run as another user (nobody, through setpriv) who owns the
// program folder but may not write a folder of root's; they are skipped where that cannot be.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_folders.h"
#include "e2e/program_folder_users.h"
#include "platform/shared_folders/system_reason.h"

namespace {

namespace fs = std::filesystem;

class ReasonsInWordsTest : public e2e::ProgramFolderUsersTest {
 protected:
  void SetUp() override {
    if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run a command as another user";
    ProgramFolderUsersTest::SetUp();
    ASSERT_EQ(OnRoot({"import", File("c.gxtb"), "--control-price", "--project-no", "P"}), 0) << output_;
    ASSERT_EQ(OnRoot({"host-recalc", "P"}), 0) << output_;
    // The program folder and its project are the other user's; the folder ro beside it is root's.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Root()))
      ASSERT_EQ(::lchown(entry.path().c_str(), kOtherUser, kOtherUser), 0) << entry.path();
    ASSERT_EQ(::chown(Root().c_str(), kOtherUser, kOtherUser), 0);
    fs::create_directory(scratch_.path() / "ro");
    fs::create_symlink("loop", scratch_.path() / "loop");
    fs::create_symlink("L", Root() / "用户文件" / "L");
  }
};

TEST_F(ReasonsInWordsTest, EachRefusalNamesThePathTheReasonAndTheWayOnInTheSystemsWords) {
  const std::string denied = platform::SystemReasonText(EACCES);
  const std::string loop = platform::SystemReasonText(ELOOP);
  const std::string may_give =
      "its owner root or the administrator may give this user the right to write it, or OUT may name a file in "
      "another folder";
  const std::string mend_links = "the links on its way must be mended, or OUT may name a file in another folder";
  struct Case {
    const char* name;
    std::vector<std::string> command;
    std::vector<std::string> said;
  };
  const std::vector<std::string> export_options = {"--kind", "control-price", "--continue"};
  const auto exporting = [&](const std::string& out) {
    std::vector<std::string> command = {"export", "P", out};
    command.insert(command.end(), export_options.begin(), export_options.end());
    return command;
  };
  const Case cases[] = {
      {"an export into a folder this user may not write",
       exporting(File("ro/P.gxtb")),
       {"kdxml: cannot write " + File("ro/P.gxtb") + " into " + File("ro") + ": " + denied +
        "; nothing was exported; " + may_give}},
      {"an export into a missing folder this user may not make",
       exporting(File("ro/new/P.gxtb")),
       {"kdxml: cannot write " + File("ro/new/P.gxtb") + " into " + File("ro") + ": " + denied}},
      {"an export through a link loop",
       exporting(File("loop/P.gxtb")),
       {"kdxml: cannot write " + File("loop/P.gxtb") + " into " + File("loop") + ": " + loop +
        "; nothing was exported; " + mend_links}},
      {"an export below a file",
       exporting(File("c.gxtb/P.gxtb")),
       {"kdxml: cannot write " + File("c.gxtb/P.gxtb") + " into " + File("c.gxtb") + ": " +
        platform::SystemReasonText(ENOTDIR) + "; nothing was exported"}},
      {"an archive packed through a link loop",
       {"pack-project", "P", File("loop/P.V17")},
       {"kdxml: cannot write the archive " + File("loop/P.V17") + " into " + File("loop") + ": " + loop +
        "; nothing was packed; " + mend_links}},
      {"a project name that is a link loop",
       {"check", "L"},
       {"kdxml: project L cannot be opened: " + (Root() / "用户文件" / "L").string() +
        " is a link of user root (to L), which cannot be followed: " + loop}},
      {"a new project through a link loop", {"make-project", File("loop/OLD")}, {"kdxml: ", loop}},
      {"a program folder that is a link loop",
       {"--root", File("loop"), "init-host"},
       {"kdxml: " + File("loop") + " is a link (to loop), which cannot be followed: " + loop}},
  };
  // A command line that gives its own --root runs as it stands.
  const auto run = [&](const std::vector<std::string>& command) {
    fixtures::KdxmlIo io;
    io.user = kOtherUser;
    return command.front() == "--root" ? Run(command, io) : RunAsOtherUser(command);
  };
  const auto before = e2e::Snapshot(Root());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.command), 1) << output_;
    for (const std::string& words : c.said) EXPECT_NE(output_.find(words), std::string::npos) << words;
    for (const char* raw : {"filesystem error", "Permission denied", "Too many levels", "No such file",
                            "Not a directory"})
      EXPECT_EQ(output_.find(raw), std::string::npos) << raw << " in " << output_;
    // Told before the first change: the project's files as they were, nothing written.
    EXPECT_EQ(e2e::ChangedEntries(before, e2e::Snapshot(Root())), std::vector<std::string>{}) << output_;
  }
  EXPECT_TRUE(fs::is_empty(scratch_.path() / "ro"));
}

}  // namespace
