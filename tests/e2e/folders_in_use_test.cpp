// A window or a job that meets a folder another process is at work on: the browse and pre-check windows
// on one staging folder (named by the file's project name and the viewer's slot only), the upgrade on
// a project another command holds. The second one waits, then does exactly what it does alone, or is
// refused naming the first, and touches nothing of it. The first is held at one of its durable steps
// (KDXML_CRASH_AFTER with KDXML_KILL_SIGNAL=STOP) or played by the test holding the lock; nothing here
// waits on time.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_folders.h"
#include "fixtures/host_installation.h"
#include "fixtures/scratch_folder.h"
#include "platform/shared_folders/file_lock.h"

namespace {

namespace fs = std::filesystem;

// Whether a line of the text starts with `start` and ends with `end`.
bool HasLine(const std::string& text, const std::string& start, const std::string& end) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with(start) && line.ends_with(end)) return true;
  return false;
}

class FoldersInUseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("KDXML_LOCK_WAIT", "0", 1);
    ASSERT_EQ(Run({"init-host"}, output_), 0) << output_;
  }
  void TearDown() override {
    ::unsetenv("KDXML_LOCK_WAIT");
  }

  fs::path Root() const { return scratch_.path() / "root"; }
  std::string InRoot(const std::string& name) const { return (Root() / name).string(); }

  int Run(std::vector<std::string> arguments, std::string& output) {
    arguments.insert(arguments.begin(), {"--root", Root().string()});
    return fixtures::RunKdxml(arguments, output);
  }
  // Starts the command with its standard output and error in files of their own and the settings given.
  int Start(std::vector<std::string> arguments, const std::string& name,
            const std::vector<std::pair<std::string, std::string>>& settings) {
    arguments.insert(arguments.begin(), {"--root", Root().string()});
    fixtures::KdxmlIo io;
    io.output = scratch_.path() / (name + ".out");
    io.error = scratch_.path() / (name + ".err");
    io.environment = settings;
    return fixtures::StartKdxml(arguments, io);
  }
  std::string Printed(const std::string& name, const char* stream) const {
    return fixtures::ReadFile(scratch_.path() / (name + "." + stream));
  }

  fixtures::ScratchFolder scratch_;
  std::string output_;
};

// A browse window held while it loads its file holds its staging folder: a second browse and a
// pre-check of a file of the same project name in the same slot are refused naming it, and delete
// nothing of what it fills; a second browse given time waits, then shows what it shows alone.
TEST_F(FoldersInUseTest, ASecondWindowOnAStagingFolderInUseWaitsOrIsRefusedNamingTheFirst) {
  ASSERT_EQ(Run({"make-sample", InRoot("投标.gxtb"), "--bid", "--units", "2", "--items", "3"}, output_), 0);
  const std::vector<std::string> browse = {"browse", InRoot("投标.gxtb"), "--slot", "1"};
  std::string alone;
  ASSERT_EQ(Run(browse, alone), 0) << alone;
  const std::string staging_line = alone.substr(alone.rfind("staging: ") + 9);
  const fs::path staging = fs::path(staging_line.substr(0, staging_line.find('\n'))).parent_path();

  // Held at its second durable step: the staging folder made afresh and its first rows written.
  const int first = Start(browse, "first", {{"KDXML_CRASH_AFTER", "2"}, {"KDXML_KILL_SIGNAL", "STOP"}});
  ASSERT_GT(first, 0);
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, WUNTRACED), first);
  ASSERT_TRUE(WIFSTOPPED(status)) << Printed("first", "err");
  const e2e::Listing held = e2e::ListingOf(staging);
  const std::string holder = staging.string() + " is in use by process " + std::to_string(first) + " (";
  const std::vector<std::string> seconds[] = {browse, {"precheck", InRoot("投标.gxtb")}};
  for (const std::vector<std::string>& second : seconds) {
    SCOPED_TRACE(second.front());
    std::string output;
    EXPECT_EQ(Run(second, output), 1) << output;
    EXPECT_NE(output.find("kdxml: " + holder), std::string::npos) << output;
    for (const char* blame : {"磁盘", "只读", "数据库出错"}) EXPECT_EQ(output.find(blame), std::string::npos) << output;
    EXPECT_EQ(e2e::ChangedEntries(held, e2e::ListingOf(staging)), std::vector<std::string>{});
  }

  const int waiting = Start(browse, "waiting", {{"KDXML_LOCK_WAIT", "600"}});
  ASSERT_GT(waiting, 0);
  bool noted = false;
  while (!noted) {
    if (waitpid(waiting, nullptr, WNOHANG) == waiting) break;
    noted = Printed("waiting", "err").find("kdxml: " + holder) != std::string::npos;
    sched_yield();
  }
  ASSERT_TRUE(noted) << Printed("waiting", "err");
  EXPECT_TRUE(HasLine(Printed("waiting", "err"), "kdxml: " + holder, "; waiting")) << Printed("waiting", "err");
  ASSERT_EQ(::kill(first, SIGCONT), 0);
  EXPECT_EQ(fixtures::WaitKdxml(first), 0) << Printed("first", "err");
  EXPECT_EQ(Printed("first", "out"), alone);
  EXPECT_EQ(fixtures::WaitKdxml(waiting), 0) << Printed("waiting", "err");
  EXPECT_EQ(Printed("waiting", "out"), alone);
}

// The upgrade meets a project another command holds: it notes its wait as every command does, is
// refused after "kdxml: ", and names as upgraded only what it changed before the stop.
TEST_F(FoldersInUseTest, AnUpgradeStoppedByAProjectInUseNamesWhatItLeftAlone) {
  const fs::path projects = Root() / "用户文件";
  for (const char* name : {"在用", "A1", "A2"})
    ASSERT_EQ(Run({"make-project", (projects / name).string(), "--version", "V17", "--units", "1"}, output_), 0)
        << output_;
  // The project in use is listed last, after the two that are current already.
  const auto old = fs::last_write_time(projects / "A1") - std::chrono::hours(24 * 400);
  for (const auto& entry : fs::recursive_directory_iterator(projects / "在用")) fs::last_write_time(entry.path(), old);
  fs::last_write_time(projects / "在用", old);

  const platform::FileLock running(projects / "在用");
  const std::string holder = (projects / "在用").string() + " is in use by process " + std::to_string(::getpid());
  const int upgrade = Start({"convert", "upgrade", "A1", "A2", "在用", "--rule", "国标"}, "upgrade",
                            {{"KDXML_LOCK_WAIT", "0.01"}});
  ASSERT_GT(upgrade, 0);
  EXPECT_EQ(fixtures::WaitKdxml(upgrade), 1);
  const std::string said = Printed("upgrade", "err");
  EXPECT_TRUE(HasLine(said, "kdxml: " + holder + " (", "; waiting")) << said;
  EXPECT_TRUE(HasLine(said, "kdxml: " + holder + " (", "; try again once it has ended")) << said;
  EXPECT_NE(said.find("kdxml: the upgrade stopped at 在用; no project was upgraded before it; left alone: A1, A2\n"),
            std::string::npos)
      << said;
}

}  // namespace
