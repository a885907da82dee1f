// Two commands at once on one project, one staging folder or one target. The test plays the first
// command: it holds the project's lock (the folder's own) as a running command does, and starts the
// second one, which either waits for the lock (seen through its note, then let go) or, given no time to
// wait, refuses naming the holder. Where the first command must be a real one, it is held at one of its
// durable steps (KDXML_CRASH_AFTER with KDXML_KILL_SIGNAL=STOP) and continued afterwards. No lock
// setting of either makes them miss each other. Nothing here waits on time.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/import_marker.h"
#include "e2e/e2e_folders.h"
#include "fixtures/host_installation.h"
#include "fixtures/scratch_folder.h"
#include "platform/process.h"
#include "platform/shared_folders/file_lock.h"

namespace {

namespace fs = std::filesystem;

class ConcurrentCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("KDXML_LOCK_WAIT", "0", 1);
    ASSERT_EQ(Run({"init-host"}), 0) << output_;
  }
  void TearDown() override {
    ::unsetenv("KDXML_LOCK_DIR");
    ::unsetenv("KDXML_LOCK_WAIT");
  }

  fs::path Root() const { return scratch_.path() / "root"; }
  fs::path Projects() const { return Root() / "用户文件"; }
  std::string InRoot(const std::string& name) const { return (Root() / name).string(); }
  std::string Holder() const { return " is in use by process " + std::to_string(::getpid()) + " ("; }

  int Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--root", Root().string()});
    return fixtures::RunKdxml(arguments, output_);
  }
  // Starts the command with time to wait for a lock (and the settings given); its output goes to
  // `output`.
  int Start(std::vector<std::string> arguments, const fs::path& output,
            const std::vector<std::pair<std::string, std::string>>& settings = {}) {
    arguments.insert(arguments.begin(), {"--root", Root().string()});
    fixtures::KdxmlIo io;
    io.output = output;
    io.environment = {{"KDXML_LOCK_WAIT", "600"}};
    io.environment.insert(io.environment.end(), settings.begin(), settings.end());
    return fixtures::StartKdxml(arguments, io);
  }

  // The tender imported as project P and recalculated, as a user has it before exporting.
  void MakeProject() {
    ASSERT_EQ(Run({"make-sample", InRoot("招标.gxzb"), "--units", "2", "--items", "3"}), 0) << output_;
    ASSERT_EQ(Run({"import", InRoot("招标.gxzb"), "--project-no", "P"}), 0) << output_;
    ASSERT_EQ(Run({"host-recalc", "P"}), 0) << output_;
  }

  // The names ending in ".lock" anywhere under the program folder.
  std::vector<std::string> LockFilesInRoot() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(Root()))
      if (entry.path().filename().string().ends_with(".lock")) found.push_back(entry.path().string());
    return found;
  }

  fixtures::ScratchFolder scratch_;
  std::string output_;
};

TEST_F(ConcurrentCommandsTest, EveryCommandOnAProjectAnotherOneWritesIsRefusedNamingItAndChangesNothing) {
  MakeProject();
  ASSERT_EQ(Run({"make-sample", InRoot("控制价.gxtb"), "--control-price", "--units", "2", "--items", "3"}),
            0);
  const bool archiver = platform::FindProgram("7z").has_value();
  if (archiver) {
    ASSERT_EQ(Run({"import-headless", InRoot("控制价.gxtb"), (Projects() / "控制价").string()}), 0)
        << output_;
    ASSERT_EQ(Run({"pack-project", "控制价", InRoot("控制价.V17")}), 0) << output_;
  }
  const fs::path project = Projects() / "P";
  struct Case {
    std::vector<std::string> command;
    bool needs_archiver = false;
  };
  const Case cases[] = {
      {{"host-recalc", "P"}},
      {{"import-headless", InRoot("控制价.gxtb"), project.string(), "--overwrite"}},
      {{"import", InRoot("招标.gxzb"), "--project-no", "P"}},
      {{"import-pricing", InRoot("控制价.V17"), "--tender", InRoot("招标.gxzb"), "--project-no", "P"}, true},
      {{"project-archive", "P", "--set", "施工单位=某建筑公司"}},
      {{"convert", "upgrade", "P", "--host-version", "16", "--rule", "国标"}},
      {{"export", "P", InRoot("out.xml"), "--kind", "tender", "--continue"}},
      // Readers wait for a writer too: what they would read is half written.
      {{"check", "P"}},
      {{"pack-project", "P", InRoot("P.V17")}, true},
  };
  // This test is the recalculation at work: it holds the project and has marked it. The commands meet
  // its lock whatever lock setting they have (a setting of old, KDXML_LOCK_DIR, moves nothing).
  for (const fs::path& lock_folder : {scratch_.path() / "locks", scratch_.path() / "other-locks"}) {
    SCOPED_TRACE(lock_folder.string());
    ::setenv("KDXML_LOCK_DIR", lock_folder.c_str(), 1);
    std::optional<platform::FileLock> running(std::in_place, project);
    ASSERT_TRUE(MarkRecalculationStarted(project.string()));
    const e2e::Listing before = e2e::ListingOf(project);
    for (const Case& c : cases) {
      if (c.needs_archiver && !archiver) continue;
      SCOPED_TRACE(c.command.front() + " " + c.command[1]);
      EXPECT_EQ(Run(c.command), 1) << output_;
      // In use, by whom; not "stopped".
      EXPECT_NE(output_.find(project.string() + Holder()), std::string::npos) << output_;
      EXPECT_EQ(output_.find("中途停止"), std::string::npos) << output_;
      EXPECT_EQ(e2e::ChangedEntries(before, e2e::ListingOf(project)), std::vector<std::string>{});
    }
    MarkImportFinished(project.string());
  }
  EXPECT_FALSE(fs::exists(Root() / "out.xml"));
  EXPECT_FALSE(fs::exists(Root() / "P.V17"));
  EXPECT_EQ(LockFilesInRoot(), std::vector<std::string>{});
}

TEST_F(ConcurrentCommandsTest, ASecondWriterWaitsForTheFirstAndThenRunsOnWhatItLeft) {
  MakeProject();
  const fs::path project = Projects() / "P";
  const fs::path output = scratch_.path() / "second.txt";
  std::optional<platform::FileLock> first(std::in_place, project);
  // The first command marked the project and is still at work: the second finds it in use, not stopped.
  ASSERT_TRUE(MarkRecalculationStarted(project.string()));
  const int second = Start({"host-recalc", "P"}, output);
  ASSERT_GT(second, 0);
  bool waiting = false;
  while (!waiting) {
    if (waitpid(second, nullptr, WNOHANG) == second) break;
    waiting = fixtures::ReadFile(output).find(Holder()) != std::string::npos;
    sched_yield();
  }
  ASSERT_TRUE(waiting) << fixtures::ReadFile(output);
  // The first completes its work and lets go; the second recalculates the whole project.
  MarkImportFinished(project.string());
  first.reset();
  EXPECT_EQ(fixtures::WaitKdxml(second), 0) << fixtures::ReadFile(output);
  EXPECT_EQ(Run({"check", "P"}), 0) << output_;
}

// An import without --project-no holds the project from the moment its number is answered: held
// mid-way (its project made and marked), every other command finds the project in use by it, never
// stopped, and the import then completes it, whatever lock setting the import has.
TEST_F(ConcurrentCommandsTest, AnImportHoldsItsProjectWhileItRuns) {
  ASSERT_EQ(Run({"make-sample", InRoot("招标.gxzb"), "--units", "2", "--items", "3"}), 0) << output_;
  struct Case {
    std::vector<std::string> import;
    std::string project;
    fs::path lock_folder;
  };
  const Case cases[] = {
      {{"import", InRoot("招标.gxzb")}, "新工程", scratch_.path() / "locks"},
      {{"import", InRoot("招标.gxzb"), "--project-no", "DUP"}, "DUP", scratch_.path() / "other-locks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lock_folder.string());
    const fs::path project = Projects() / c.project;
    const fs::path output = scratch_.path() / "first.txt";
    // Held at its second durable step: the project's first write, after its folder and mark.
    const int first = Start(c.import, output,
                            {{"KDXML_CRASH_AFTER", "2"}, {"KDXML_KILL_SIGNAL", "STOP"},
                             {"KDXML_LOCK_DIR", c.lock_folder.string()}});
    ASSERT_GT(first, 0);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, WUNTRACED), first);
    // Not held (killed there), what it left is the stopped import every command then rightly names.
    EXPECT_TRUE(WIFSTOPPED(status)) << fixtures::ReadFile(output);
    ASSERT_TRUE(fs::exists(project / "导入未完成.txt"));
    const std::string holder = project.string() + " is in use by process " + std::to_string(first) + " (";
    const std::vector<std::string> seconds[] = {{"check", c.project},
                                                {"import", InRoot("招标.gxzb"), "--project-no", c.project},
                                                {"host-recalc", c.project},
                                                {"import-headless", InRoot("招标.gxzb"), project.string(),
                                                 "--overwrite"}};
    for (const std::vector<std::string>& second : seconds) {
      SCOPED_TRACE(second.front());
      EXPECT_EQ(Run(second), 1) << output_;
      EXPECT_NE(output_.find(holder), std::string::npos) << output_;
      EXPECT_EQ(output_.find("中途停止"), std::string::npos) << output_;
    }
    if (!WIFSTOPPED(status)) return;
    ASSERT_EQ(::kill(first, SIGCONT), 0);
    EXPECT_EQ(fixtures::WaitKdxml(first), 0) << fixtures::ReadFile(output);
    EXPECT_FALSE(fs::exists(project / "导入未完成.txt"));
  }
  EXPECT_EQ(LockFilesInRoot(), std::vector<std::string>{});
}

// A second writer of one project, of one staging folder, or a reader of a project being written never
// goes ahead while the first runs, whatever KDXML_LOCK_DIR each has: the first is held at a durable
// step of its work, the second (given no time to wait) is refused naming it, and the first then
// completes what it started.
TEST_F(ConcurrentCommandsTest, TwoCommandsOnOneThingMeetWhateverLockSettingEachHas) {
  MakeProject();
  ASSERT_EQ(Run({"make-sample", InRoot("控制价.gxtb"), "--control-price", "--units", "2", "--items", "3"}), 0);
  ASSERT_EQ(Run({"make-sample", InRoot("投标.gxtb"), "--bid", "--units", "2", "--items", "3"}), 0);
  const std::string project = (Projects() / "P").string();
  struct Case {
    std::vector<std::string> first;
    std::vector<std::string> second;
    std::string held;  // what the second finds in use
  };
  const Case cases[] = {
      {{"import-headless", InRoot("控制价.gxtb"), project, "--overwrite"},
       {"import-headless", InRoot("招标.gxzb"), project, "--overwrite"},
       project},
      {{"host-recalc", "P"}, {"import-headless", InRoot("控制价.gxtb"), project, "--overwrite"}, project},
      {{"host-recalc", "P"}, {"check", "P"}, project},
      {{"browse", InRoot("投标.gxtb")}, {"browse", InRoot("投标.gxtb")}, "TMP/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first.front() + " then " + c.second.front());
    const fs::path output = scratch_.path() / "first.txt";
    const int first = Start(c.first, output,
                            {{"KDXML_CRASH_AFTER", "1"}, {"KDXML_KILL_SIGNAL", "STOP"},
                             {"KDXML_LOCK_DIR", (scratch_.path() / "LA").string()}});
    ASSERT_GT(first, 0);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, WUNTRACED), first);
    ASSERT_TRUE(WIFSTOPPED(status)) << fixtures::ReadFile(output);
    ::setenv("KDXML_LOCK_DIR", (scratch_.path() / "LB").c_str(), 1);
    EXPECT_EQ(Run(c.second), 1) << output_;
    ::unsetenv("KDXML_LOCK_DIR");
    EXPECT_NE(output_.find(" is in use by process " + std::to_string(first) + " ("), std::string::npos) << output_;
    EXPECT_NE(output_.find(c.held), std::string::npos) << output_;
    ASSERT_EQ(::kill(first, SIGCONT), 0);
    EXPECT_EQ(fixtures::WaitKdxml(first), 0) << fixtures::ReadFile(output);
  }
  // What the first ones left is whole: the project checks, recalculated.
  EXPECT_EQ(Run({"check", "P"}), 0) << output_;
}

// An export never writes over a file it did not find there: a file that another export wrote meanwhile
// is kept (the second is refused) unless --overwrite.
TEST_F(ConcurrentCommandsTest, TwoExportsToOneFileWriteItOnceAndTheSecondIsRefused) {
  MakeProject();
  const std::vector<std::string> export_command = {"export", "P",      InRoot("out.xml"),
                                                   "--kind", "tender", "--continue"};
  ASSERT_EQ(Run(export_command), 0) << output_;
  const std::string written = fixtures::ReadFile(Root() / "out.xml");
  EXPECT_EQ(Run(export_command), 1) << output_;
  EXPECT_NE(output_.find("exists; --overwrite replaces it"), std::string::npos) << output_;
  EXPECT_EQ(fixtures::ReadFile(Root() / "out.xml"), written);
}

// Two archive imports into one new folder: the first, held before it puts its project in place, finds
// the second's there and keeps it.
TEST_F(ConcurrentCommandsTest, TwoArchiveImportsIntoOneTargetImportOnceAndTheSecondIsRefused) {
  if (!platform::FindProgram("7z")) GTEST_SKIP() << "7z is not installed";
  ASSERT_EQ(Run({"make-project", InRoot("别处.V17"), "--version", "V17", "--units", "1", "--items", "3"}), 0)
      << output_;
  const std::vector<std::string> import = {"convert", "import", InRoot("别处.V17"), "--host-version", "16",
                                           "--rule",  "国标"};
  const fs::path target = Projects() / "别处";
  const fs::path output = scratch_.path() / "first.txt";
  const int first = Start(import, output, {{"KDXML_CRASH_AFTER", "1"}, {"KDXML_KILL_SIGNAL", "STOP"}});
  ASSERT_GT(first, 0);
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, WUNTRACED), first);
  ASSERT_TRUE(WIFSTOPPED(status)) << fixtures::ReadFile(output);
  EXPECT_FALSE(fs::exists(target));
  ASSERT_EQ(Run(import), 0) << output_;
  const e2e::Listing imported = e2e::ListingOf(target);
  ASSERT_EQ(::kill(first, SIGCONT), 0);
  EXPECT_EQ(fixtures::WaitKdxml(first), 1) << fixtures::ReadFile(output);
  EXPECT_NE(fixtures::ReadFile(output).find("未导入，工程 别处 保持原样。"), std::string::npos)
      << fixtures::ReadFile(output);
  EXPECT_EQ(e2e::ChangedEntries(imported, e2e::ListingOf(target)), std::vector<std::string>{});
}

}  // namespace
