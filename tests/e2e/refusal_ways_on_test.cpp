// Every refusal a team meets names what it met and the way on. Users A and B of a program folder shared
// by one group as the README tells (2775, umask 002), and C, in no group of it, each run what a team
// does: a file piped in, a link that leads nowhere, what B planted at A's names, A's --overwrite over
// B's project (import-headless's and convert import's), A's command after B's killed recalculation, C's
// first commands (a browse, an import, a new project, an archive's import), C's upgrade of A's project
// in 用户文件 open to every user, an import-pricing whose temporary folder is full, A's upgrade of B's
// project whose unit is B's link, A's pre-check against B's link to a tender, B's import under the number
// of A's link, and A's check past B's FIFO at the mapping file. Each row is refused (exit status 1) with
// the words it must carry, and without those that named the wrong thing before (a way on that would take
// a unit from B's project or the mapping file from the program folder, a group that would not let C
// through). A's project made under umask 077 is refused to each of B's commands naming its owner. The
// users are numeric ids that need no entry in /etc/passwd (setpriv); the test runs as root and is skipped
// where it cannot.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/e2e_folders.h"
#include "e2e/program_folder_users.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kUserA = 61001, kUserB = 61002, kUserC = 61003, kGroup = 61010;
constexpr unsigned kSecondsAllowed = 60;

class RefusalWaysOnTest : public e2e::ProgramFolderUsersTest {
 protected:
  void SetUp() override {
    if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run a command as another user";
    ProgramFolderUsersTest::SetUp();
    ShareProgramFolderWithGroup(kGroup);
    MakeHomeOf(kUserA);
    ASSERT_EQ(As(kUserA, {"import-headless", File("c.gxtb"), Project().string()}), 0) << output_;
    ASSERT_EQ(As(kUserA, {"host-recalc", "QA"}), 0) << output_;
    ASSERT_EQ(CopyKeepingOwners(Project(), Pristine()), 0);
  }

  // `kdxml --root H COMMAND...` as `user` (A and B in the group, C in none) under umask 002, bounded.
  int As(unsigned user, const std::vector<std::string>& command, fixtures::KdxmlIo io = {}) {
    io.seconds_allowed = kSecondsAllowed;
    if (user == kUserC) {
      io.user = kUserC;
      io.umask = 002;
      return OnRoot(command, io);
    }
    return AsGroupMember(user, kGroup, command, io);
  }

  // `cat FILE | kdxml --root H COMMAND...` as A in the group: its exit status, what it printed in
  // output_.
  int PipedAsA(const std::string& file, const std::vector<std::string>& command) {
    const fs::path printed = Home() / "piped.txt";  // a folder the user may write
    // The program as A may start it: the build's own lies where A may not reach it in a checkout of
    // mode 700.
    std::vector<std::string> arguments = {file, printed.string(), fixtures::KdxmlProgramForOtherUsers().string(),
                                          "--root", Root().string()};
    arguments.insert(arguments.end(), command.begin(), command.end());
    const pid_t pid =
        StartShellAs(kUserA, kGroup, "f=$1; out=$2; shift 2; cat \"$f\" | \"$@\" >\"$out\" 2>&1", arguments);
    const int status = fixtures::WaitKdxml(pid);
    output_ = fixtures::ReadFile(printed);
    return status;
  }

  fs::path Projects() const { return Root() / "用户文件"; }
  fs::path Project() const { return Projects() / "QA"; }
  fs::path Pristine() const { return scratch_.path() / "QA.pristine"; }

  // What `owner` made at `entry` (root makes it and gives it to them).
  static void GiveTo(const fs::path& entry, unsigned owner) {
    ASSERT_EQ(std::system(("chown -hR " + std::to_string(owner) + " '" + entry.string() + "'").c_str()), 0);
  }
};

TEST_F(RefusalWaysOnTest, EachRefusalNamesWhatItMetAndTheWayOn) {
  // The staging folder of b.gxtb as A's browse names it, and A's own one beside it.
  ASSERT_EQ(As(kUserA, {"browse", File("b.gxtb")}), 0) << output_;
  const fs::path staging = StagingNamed().parent_path();
  ASSERT_FALSE(staging.empty()) << output_;
  const fs::path own_staging = staging.string() + "." + std::to_string(kUserA);
  const fs::path full_tmp = scratch_.path() / "full-tmp";
  ASSERT_EQ(OnRoot({"pack-project", "QA", File("CP.V17")}), 0) << output_;
  // Archives of the other version, whose projects go to 用户文件/QB and 用户文件/CN.
  ASSERT_EQ(OnRoot({"make-project", File("QB.V16"), "--version", "V16", "--units", "1", "--items", "3"}), 0)
      << output_;
  fs::permissions(File("QB.V16"), static_cast<fs::perms>(0644));
  fs::copy_file(File("QB.V16"), File("CN.V16"));
  const std::string a = std::to_string(kUserA), b = std::to_string(kUserB);
  const std::string change_b = "only its owner " + b + " or the administrator may change it: ask them to";
  const fs::path shared = scratch_.path() / "S";  // a folder of the group's, as an exchange folder
  const fs::path mapping = Root() / "集成工具" / "GxZb.QnSys";
  const fs::path mapping_kept = scratch_.path() / "GxZb.QnSys.kept";

  struct Case {
    const char* name;
    std::function<void()> set_up;
    unsigned user;  // 0: root
    std::vector<std::string> command;
    std::string piped;  // a file given through a pipe on standard input (A's runs only)
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<std::string> said;
    std::vector<std::string> unsaid;
  };
  std::unique_ptr<e2e::TmpfsMount> full_disk;
  const Case cases[] = {
      {"a pipe given as /dev/stdin",
       [] {},
       kUserA,
       {"browse", "/dev/stdin"},
       File("b.gxtb"),
       {},
       {"无法读取文件“/dev/stdin”：这不是普通文件（设备、管道或套接字），不能读取"},
       {"文件不存在"}},
      {"a link loop",
       [&] {
         fs::create_symlink("loop-b", scratch_.path() / "loop-a");
         fs::create_symlink("loop-a", scratch_.path() / "loop-b");
       },
       kUserA,
       {"browse", File("loop-a")},
       {},
       {},
       {"无法读取文件“" + File("loop-a") + "”：符号链接成环"},
       {"文件不存在"}},
      {"B's link planted at A's own staging folder's name, B's folder at the shared one",
       [&] {
         fs::remove_all(staging);
         fs::create_directory(staging);
         GiveTo(staging, kUserB);
         fs::create_directory(Home() / "adir");
         GiveTo(Home() / "adir", kUserA);
         fs::create_symlink(Home() / "adir", own_staging);
         GiveTo(own_staging, kUserB);
       },
       kUserA,
       {"browse", File("b.gxtb")},
       {},
       {},
       // TMP is the group's without the sticky bit: A may remove it.
       {own_staging.string() + ": it is a link of user " + b + " (to " + (Home() / "adir").string() + ")",
        "this user may remove it", "load the file again"},
       {"cannot lock " + (Home() / "adir").string()}},
      {"B's link in 用户文件 open to every user (1777)",
       [&] {
         fs::permissions(Projects(), static_cast<fs::perms>(01777));
         fs::create_symlink(Home(), Projects() / "LS");
         GiveTo(Projects() / "LS", kUserB);
       },
       kUserA,
       {"check", "LS"},
       {},
       {},
       {(Projects() / "LS").string() + " is a link of user " + b,
        "a link another user made is never followed", "it stands for project LS (owner " + b + ")", change_b},
       {"this user may remove it"}},
      {"C's upgrade of A's project in 用户文件 open to every user, outside every group",
       [&] {
         ASSERT_EQ(As(kUserA, {"make-project", (Projects() / "UA").string(), "--version", "V2010", "--units",
                               "1", "--items", "3"}),
                   0)
             << output_;
       },
       kUserC,
       {"convert", "upgrade", "UA", "--host-version", "16", "--rule", "国标"},
       {},
       {},
       // The sticky bit keeps A's project from C whatever C's groups: no group is the way in.
       {"may not replace " + (Projects() / "UA").string() + " (owner " + a + ")",
        "only its owner " + a + " or the administrator may replace it"},
       {"this user is not in group"}},
      {"B's FIFO in A's own project",
       [&] {
         fs::permissions(Projects(), static_cast<fs::perms>(02775));
         fs::remove(Project() / "汇总库.DB");
         ASSERT_EQ(::mkfifo((Project() / "汇总库.DB").c_str(), 0664), 0);
         GiveTo(Project() / "汇总库.DB", kUserB);
       },
       kUserA,
       {"check", "QA"},
       {},
       {},
       {"project QA (owner " + a + ") is not opened: " + (Project() / "汇总库.DB").string() +
            " is a FIFO of user " + b,
        "this user may remove it"},
       {"this user may not open"}},
      {"A's --overwrite over B's project that A may not read",
       [&] {
         fs::remove_all(Project());
         ASSERT_EQ(CopyKeepingOwners(Pristine(), Project()), 0);
         ASSERT_EQ(CopyKeepingOwners(Pristine(), Projects() / "QB"), 0);
         GiveTo(Projects() / "QB", kUserB);
         fs::permissions(Projects() / "QB", static_cast<fs::perms>(0700));
       },
       kUserA,
       {"import-headless", File("c.gxtb"), (Projects() / "QB").string(), "--overwrite"},
       {},
       {},
       {(Projects() / "QB").string() + " is a folder of user " + b + " that this user may not read",
        "--overwrite replaces only a project this user may read and write whole",
        "only its owner " + b + " or the administrator"},
       {"a new project is made only where nothing is"}},
      {"A's convert import --overwrite over B's project that A may not read",
       [] {},
       kUserA,
       {"convert", "import", File("QB.V16"), "--overwrite", "--host-version", "17", "--rule", "国标"},
       {},
       {},
       {"kdxml: " + (Projects() / "QB").string() + " is a folder of user " + b + " that this user may not read",
        "--overwrite replaces only a project this user may read and write whole",
        "only its owner " + b + " or the administrator"},
       {"a new project is made only where nothing is"}},
      {"A's --overwrite after B's recalculation was killed",
       [&] {
         fixtures::KdxmlIo killed;
         killed.environment = {{"KDXML_CRASH_AFTER", "1"}};
         EXPECT_NE(As(kUserB, {"host-recalc", "QA"}, killed), 0) << output_;
       },
       kUserA,
       {"import-headless", File("c.gxtb"), Project().string(), "--overwrite"},
       {},
       {},
       {"may not read " + Project().string(), "/.kdxml-recalc",
        "(owner " + b + "): it is what a recalculation by user " + b,
        "user " + b + "'s next host-recalc of project QA removes it"},
       {}},
      {"C's first browse, outside the group",
       [] {},
       kUserC,
       {"browse", File("b.gxtb")},
       {},
       {},
       {"the folder cannot be made (", "this user is not in group " + std::to_string(kGroup) +
                                           ", whose members may write " + (Root() / "TMP").string() +
                                           ": the administrator may add this user to it"},
       {}},
      {"C's first import, outside the group",
       [] {},
       kUserC,
       {"import-headless", File("c.gxtb"), (Projects() / "NEW").string()},
       {},
       {},
       {"this user is not in group " + std::to_string(kGroup) + ", whose members may write " +
        Projects().string()},
       {}},
      {"A's new project in a folder only root may write",
       [&] {
         fs::create_directory(scratch_.path() / "roots");
         fs::permissions(scratch_.path() / "roots", static_cast<fs::perms>(0755));
       },
       kUserA,
       {"import-headless", File("c.gxtb"), File("roots/sub/NEW")},
       {},
       {},
       {"the folder cannot be made (没有访问权限): this user may not write " + File("roots") +
        " (owner root): its owner root or the administrator may give this user the right to write it"},
       {}},
      {"C's make-project in 用户文件, outside the group",
       [] {},
       kUserC,
       {"make-project", (Projects() / "NEWP").string()},
       {},
       {},
       {"无法在文件夹 " + Projects().string() + " 中建立临时文件夹：没有访问权限",
        "this user is not in group " + std::to_string(kGroup) + ", whose members may write " +
            Projects().string() + ": the administrator may add this user to it"},
       {}},
      {"C's convert import into 用户文件, outside the group",
       [] {},
       kUserC,
       {"convert", "import", File("CN.V16"), "--host-version", "17", "--rule", "国标"},
       {},
       {},
       {"无法在文件夹 " + Projects().string() + " 中建立临时文件夹：没有访问权限",
        "this user is not in group " + std::to_string(kGroup) + ", whose members may write " +
            Projects().string() + ": the administrator may add this user to it"},
       {}},
      {"C's recalculation of the group's project",
       [] {},
       kUserC,
       {"host-recalc", "QA"},
       {},
       {},
       {"this user may not write project QA (owner " + a + "): may not write " + Project().string(),
        "this user is not in group " + std::to_string(kGroup) + ", whose members may write " +
            Project().string()},
       {}},
      {"import-pricing with a full temporary folder",
       [&] { full_disk = std::make_unique<e2e::TmpfsMount>(full_tmp, 64 * 1024, false); },
       0,
       {"import-pricing", File("CP.V17"), "--tender", File("t.gxzb"), "--project-no", "PP"},
       {},
       {{"TMPDIR", full_tmp.string()}},
       {"无法解压 " + File("CP.V17") + " 到临时文件夹 " + full_tmp.string() + "：磁盘空间不足",
        "文件夹 " + full_tmp.string() + " 所在的磁盘已满", "TMPDIR"},
       {}},
      {"B's link at a unit of B's project, A's upgrade",
       [&] {
         ASSERT_EQ(As(kUserB, {"make-project", (Projects() / "UB2").string(), "--version", "V2010", "--units",
                               "2", "--items", "3"}),
                   0)
             << output_;
         fs::create_directory(scratch_.path() / "b-units");
         fs::rename(Projects() / "UB2" / "11", scratch_.path() / "b-units" / "11");
         fs::create_directory_symlink(scratch_.path() / "b-units" / "11", Projects() / "UB2" / "11");
         GiveTo(Projects() / "UB2" / "11", kUserB);
       },
       kUserA,
       {"convert", "upgrade", "UB2", "--host-version", "16", "--rule", "国标"},
       {},
       {},
       {(Projects() / "UB2" / "11").string() + " is a link of user " + b,
        "it stands for unit 11 of project UB2 (owner " + b + "): " + change_b},
       {"this user may remove it"}},
      {"B's link to a tender A may read",
       [&] {
         fs::create_directory(shared);
         ASSERT_EQ(::chown(shared.c_str(), 0, kGroup), 0);
         ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
         fs::copy_file(File("t.gxzb"), shared / "t-2026.gxzb");
         fs::create_symlink("t-2026.gxzb", shared / "latest.gxzb");
         GiveTo(shared / "latest.gxzb", kUserB);
       },
       kUserA,
       {"precheck", File("b.gxtb"), "--tender", (shared / "latest.gxzb").string()},
       {},
       {},
       {(shared / "latest.gxzb").string() + " is a link of user " + b,
        "it leads to the file " + (shared / "t-2026.gxzb").string() + ", which this user may read"},
       {"may remove it"}},
      {"A's link at a project number, B's import under that number",
       [&] {
         ASSERT_EQ(CopyKeepingOwners(Pristine(), Home() / "PH"), 0);
         GiveTo(Home() / "PH", kUserA);
         fs::create_directory_symlink(Home() / "PH", Projects() / "LA");
         GiveTo(Projects() / "LA", kUserA);
       },
       kUserB,
       {"import", File("c.gxtb"), "--control-price", "--project-no", "LA"},
       {},
       {},
       {"工程号已存在，请重新输入!", "by a link of user " + a, "--project-no NUMBER gives the import another one"},
       {"may remove it", "never followed;"}},
      {"B's FIFO at the program folder's mapping file, A's check",
       [&] {
         fs::remove_all(Project());
         ASSERT_EQ(CopyKeepingOwners(Pristine(), Project()), 0);
         fs::rename(mapping, mapping_kept);
         ASSERT_EQ(::mkfifo(mapping.c_str(), 0664), 0);
         GiveTo(mapping, kUserB);
       },
       kUserA,
       {"check", "QA"},
       {},
       {},
       {mapping.string() + " is a FIFO of user " + b,
        "it stands for the program folder's mapping file, which every export reads: " + change_b},
       {"this user may remove it"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set_up();
    if (!c.environment.empty() && !(full_disk && full_disk->mounted())) {
      std::cout << "[ SKIPPED  ] " << c.name << ": no tmpfs can be mounted here\n";
      continue;
    }
    fixtures::KdxmlIo io;
    io.environment = c.environment;
    const int status = !c.piped.empty() ? PipedAsA(c.piped, c.command)
                       : c.user == 0    ? OnRoot(c.command, io)
                                        : As(c.user, c.command, io);
    EXPECT_EQ(status, 1) << output_;
    for (const std::string& words : c.said)
      EXPECT_NE(output_.find(words), std::string::npos) << words << "\n" << output_;
    for (const std::string& words : c.unsaid)
      EXPECT_EQ(output_.find(words), std::string::npos) << words << "\n" << output_;
  }
}

// A's project closed to the group (made in the group's folder it is the group's, whatever A's umask;
// A takes the group's rights away) is A's alone: each of B's commands that opens it is refused naming
// the project, its owner and who may let B read it, as the listing names them.
TEST_F(RefusalWaysOnTest, AnotherMembersPrivateProjectIsNamedWithItsOwnerUnderEachCommand) {
  fixtures::KdxmlIo private_io;
  private_io.umask = 077;
  const fs::path project = Projects() / "PA";
  ASSERT_EQ(As(kUserA, {"import-headless", File("c.gxtb"), project.string()}, private_io), 0) << output_;
  ASSERT_EQ(As(kUserA, {"host-recalc", "PA"}, private_io), 0) << output_;
  ASSERT_EQ(::chmod(project.c_str(), 02700), 0);
  const std::vector<fs::path> units = UnitFoldersOf(project);
  ASSERT_FALSE(units.empty());
  MakeOutOpenToAll();
  const std::string a = std::to_string(kUserA);
  const std::vector<std::vector<std::string>> commands = {
      {"check", "PA"},
      {"export", "PA", (Out() / "PA.gxtb").string(), "--kind", "control-price", "--continue"},
      {"host-recalc", "PA"},
      {"project-summary", "PA"},
      {"export-unit", "PA", units.front().filename().string(), "--kind", "bid"},
      {"indicators", "PA"},
      {"pack-project", "PA", (Out() / "PA.V17").string()},
      {"project-archive", "PA"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.front());
    EXPECT_EQ(As(kUserB, command), 1) << output_;
    EXPECT_NE(output_.find("project PA (owner " + a + ") cannot be opened"), std::string::npos) << output_;
    EXPECT_NE(output_.find("this user may not read " + project.string() + " (owner " + a + "): its owner " + a +
                           " or the administrator may give this user the right to read it"),
              std::string::npos)
        << output_;
  }
  EXPECT_TRUE(fs::is_empty(Out()));
}

}  // namespace
