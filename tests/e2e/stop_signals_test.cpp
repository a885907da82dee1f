// Commands stopped part-way: by a closed terminal (SIGHUP), an output whose reader has gone (SIGPIPE),
// SIGTERM or SIGINT at the re-import's first mark, Ctrl-C in a new import and SIGTERM in make-sample.
// Each stop runs the same cleanup: it says so where standard error is still open, leaves no scratch
// file, and an import it ended names the folder it leaves unfinished with the way on. A command is held
// at a chosen durable step (KDXML_KILL_SIGNAL=STOP), signalled there, and continued. A re-import also
// refuses what stands at its summary's name and is no file, before its first write.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/import_marker.h"
#include "e2e/host_program_test.h"
#include "fixtures/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

using Settings = std::vector<std::pair<std::string, std::string>>;

class StopSignalsTest : public e2e::HostProgramTest {
 protected:
  void SetUp() override {
    HostProgramTest::SetUp();
    ASSERT_EQ(Run({"make-sample", File("c.gxtb"), "--control-price", "--units", "4", "--items", "3"}), 0)
        << output();
    ASSERT_EQ(Run({"import-headless", File("c.gxtb"), Project().string()}), 0) << output();
    ASSERT_EQ(Run({"host-recalc", "P"}), 0) << output();
  }

  fs::path Project() const { return Root() / "用户文件" / "P"; }
  std::string File(const std::string& name) const { return (Root() / name).string(); }
  std::vector<std::string> Reimport() const {
    return {"--root", Root().string(), "import-headless", File("c.gxtb"), Project().string(), "--overwrite"};
  }

  // Starts kdxml ARGUMENTS held at its `step`-th durable step, its output into `output`; the process
  // id once it is held there.
  int StartHeld(const std::vector<std::string>& arguments, int step, const fs::path& output) {
    fixtures::KdxmlIo io;
    io.output = output;
    io.environment = {{"KDXML_CRASH_AFTER", std::to_string(step)}, {"KDXML_KILL_SIGNAL", "STOP"}};
    const int pid = fixtures::StartKdxml(arguments, io);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    EXPECT_TRUE(WIFSTOPPED(status));
    return pid;
  }

  // Sends `signal_number` to the held process, continues it and gives its exit status.
  static int SignalAndContinue(int pid, int signal_number) {
    kill(pid, signal_number);
    kill(pid, SIGCONT);
    return fixtures::WaitKdxml(pid);
  }

  // The scratch a stop removes: host-recalc's folders of its working copies, a re-import's summary set
  // aside.
  std::vector<std::string> Scratch() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(Project())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".kdxml-recalc") || name.starts_with(".kdxml-replaced-")) names.push_back(name);
    }
    return names;
  }

  std::string ReimportNote() const {
    return "kdxml: the import did not end: " + Project().string() +
           " now holds the import as far as it got, in place of the project it replaced, is marked "
           "unfinished "
           "and must be imported again: kdxml --root " +
           Root().string() + " import-headless " + File("c.gxtb") + " " + Project().string() + "\n";
  }
};

// A terminal that closes stops host-recalc and a re-import mid-way as Ctrl-C does: told, status 129,
// no working copy or summary set aside left, the re-import's folder named.
TEST_F(StopSignalsTest, AClosedTerminalStopsACommandAsCtrlCDoes) {
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    int step;
    std::string note;
  };
  const Case cases[] = {
      {"host-recalc", {"--root", Root().string(), "host-recalc", "P"}, 3, ""},
      {"a re-import", Reimport(), 4, ReimportNote()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path held_output = Root() / "held.txt";
    const int pid = StartHeld(c.arguments, c.step, held_output);
    ASSERT_FALSE(Scratch().empty()) << "held after its scratch files were made";
    EXPECT_EQ(SignalAndContinue(pid, SIGHUP), 128 + SIGHUP);
    const std::string said = fixtures::ReadFile(held_output);
    EXPECT_TRUE(said.ends_with("kdxml: stopped by SIGHUP\n")) << said;
    EXPECT_NE(said.find(c.note), std::string::npos) << said;
    EXPECT_EQ(Scratch(), std::vector<std::string>{});
    ASSERT_EQ(Run({"import-headless", File("c.gxtb"), Project().string(), "--overwrite"}), 0) << output();
    ASSERT_EQ(Run({"host-recalc", "P"}), 0) << output();
  }
}

// A re-import whose output is a pipe that its reader closed (`kdxml --verbose … 2>&1 | head -c 1`) is
// stopped by the next write as by Ctrl-C, leaving no summary set aside.
TEST_F(StopSignalsTest, AReimportWhoseOutputClosesStopsAsCtrlCDoes) {
  const fs::path pipe = Root() / "output.pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::vector<std::string> arguments = Reimport();
  arguments.insert(arguments.begin(), "--verbose");
  fixtures::KdxmlIo io;
  io.output = pipe;
  io.environment = {{"KDXML_CRASH_AFTER", "4"}, {"KDXML_KILL_SIGNAL", "STOP"}};
  // The reader is there when the command opens its output, and gone once it is held mid-way.
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const int pid = fixtures::StartKdxml(arguments, io);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status));
  ASSERT_FALSE(Scratch().empty());
  close(reader);
  kill(pid, SIGCONT);
  EXPECT_EQ(fixtures::WaitKdxml(pid), 128 + SIGPIPE);
  EXPECT_EQ(Scratch(), std::vector<std::string>{});
  EXPECT_TRUE(HalfBuiltProjectMessage(Project().string()).has_value());
}

// Stopped at its first mark, again and again: the old project stays unmarked as it was, or it is marked
// and the note says so; never a marked folder without a word.
TEST_F(StopSignalsTest, AReimportStoppedAtItsFirstMarkIsNeverLeftMarkedUntold) {
  for (const int signal_number : {SIGTERM, SIGINT}) {
    for (int round = 0; round < 6; ++round) {
      SCOPED_TRACE(std::string(strsignal(signal_number)) + ", round " + std::to_string(round));
      const fs::path held_output = Root() / "held.txt";
      const int pid = StartHeld(Reimport(), 1, held_output);
      EXPECT_EQ(SignalAndContinue(pid, signal_number), 1);
      const std::string said = fixtures::ReadFile(held_output);
      if (HalfBuiltProjectMessage(Project().string())) {
        EXPECT_NE(said.find(ReimportNote()), std::string::npos) << said;
        ASSERT_EQ(Run({"import-headless", File("c.gxtb"), Project().string()}), 0) << output();
        ASSERT_EQ(Run({"host-recalc", "P"}), 0) << output();
      } else {
        EXPECT_EQ(said.find("the import did not end"), std::string::npos) << said;
      }
      EXPECT_EQ(Scratch(), std::vector<std::string>{});
    }
  }
}

// A new import stopped part-way names the folder it leaves marked and half-written, and the way on:
// import-headless imports it again, a window-road import's folder is deleted first.
TEST_F(StopSignalsTest, AStoppedNewImportNamesTheFolderItLeaves) {
  ASSERT_EQ(Run({"make-sample", File("t.gxzb"), "--units", "2", "--items", "3"}), 0) << output();
  const fs::path headless = Root() / "用户文件" / "H";
  const fs::path window = Root() / "用户文件" / "SI";
  struct Case {
    std::vector<std::string> arguments;
    fs::path folder;
    std::string way_on;
  };
  const std::string host = "kdxml --root " + Root().string();
  const Case cases[] = {
      {{"import-headless", File("c.gxtb"), headless.string()},
       headless,
       "import it again: " + host + " import-headless " + File("c.gxtb") + " " + headless.string() +
           ", or delete it"},
      {{"import", File("c.gxtb"), "--control-price", "--project-no", "SI"},
       window,
       "delete it, then import again: " + host + " import " + File("c.gxtb") + " --control-price --project-no SI"},
      {{"import-pricing", File("p.V17"), "--tender", File("t.gxzb"), "--project-no", "PR"},
       Root() / "用户文件" / "PR",
       "delete it, then import again: " + host + " import-pricing " + File("p.V17") + " --tender " +
           File("t.gxzb") + " --project-no PR"},
  };
  ASSERT_EQ(Run({"pack-project", "P", File("p.V17")}), 0) << output();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), {"--root", Root().string()});
    fixtures::KdxmlIo io;
    io.output = Root() / "stopped.txt";
    io.environment = {{"KDXML_CRASH_AFTER", "3"}, {"KDXML_KILL_SIGNAL", "INT"}};
    EXPECT_EQ(fixtures::RunKdxml(arguments, io), 1);
    const std::string said = fixtures::ReadFile(io.output);
    EXPECT_TRUE(HalfBuiltProjectMessage(c.folder.string()).has_value()) << said;
    EXPECT_NE(said.find("kdxml: the import did not end: " + c.folder.string() +
                        " holds the import as far as it got and is marked unfinished: " + c.way_on + "\n"),
              std::string::npos)
        << said;
  }
}

// What stands at the summary's name and is no file (a folder of the user's, a link to nothing) is
// refused before the re-import writes anything, named, and kept with what it holds.
TEST_F(StopSignalsTest, ASummaryThatIsNoFileIsRefusedAndKept) {
  const fs::path summary = Project() / "汇总库.DB";
  struct Case {
    std::string what;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"a folder",
       [&] {
         fs::create_directory(summary);
         fixtures::WriteFile(summary / "keep", "the user's");
       }},
      {"a link to nothing", [&] { fs::create_symlink(Root() / "nowhere", summary); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(summary);
    c.make();
    EXPECT_EQ(Run({"import-headless", File("c.gxtb"), Project().string(), "--overwrite"}), 1) << output();
    EXPECT_NE(output().find(summary.string() + " is " + c.what), std::string::npos) << output();
    EXPECT_EQ(output().find("project imported"), std::string::npos) << output();
    EXPECT_FALSE(HalfBuiltProjectMessage(Project().string()).has_value());
    EXPECT_TRUE(fs::exists(fs::symlink_status(summary)));
    if (fs::is_directory(fs::symlink_status(summary))) {
      EXPECT_EQ(fixtures::ReadFile(summary / "keep"), "the user's");
    }
  }
}

// make-sample stopped while it writes: nothing of its temporary file is left beside OUT.
TEST_F(StopSignalsTest, AStoppedMakeSampleLeavesNoTemporaryFile) {
  const fixtures::ScratchFolder samples;
  const fs::path folder = samples.path();
  const auto temporary = [&folder] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string() != "ms.gxtb") names.push_back(entry.path().filename().string());
    return names;
  };
  fixtures::KdxmlIo io;
  io.output = Root() / "sample.txt";
  const int pid = fixtures::StartKdxml(
      {"make-sample", (folder / "ms.gxtb").string(), "--units", "8", "--items", "1500", "--quotas", "3"}, io);
  ASSERT_GT(pid, 0);
  bool writing = false;
  while (!writing) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) break;
    writing = !temporary().empty();
    sched_yield();
  }
  ASSERT_TRUE(writing) << "make-sample ended before its temporary file was seen";
  kill(pid, SIGTERM);
  EXPECT_EQ(fixtures::WaitKdxml(pid), 1);
  EXPECT_EQ(temporary(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(folder / "ms.gxtb"));
}

}  // namespace
