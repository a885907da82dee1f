// An export whose output's reader goes once the export has shown its first lines (`kdxml export … |
// head -1`): the export writes its file and hands it over, then its next line meets the closed output.
// The stop says the file is written and handed over and that only the rest of the output was cut, with
// the exit status of a stop by SIGPIPE (141); the file stays, whole. An export stopped (Ctrl-C) once its
// file is in place and before the hand-off says that the file is there and not handed over, and what
// hands it over.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/host_installation.h"
#include "fixtures/recalculated_project.h"

namespace {

namespace fs = std::filesystem;

TEST(FinishedExportStop, AnExportWhoseReaderWentAfterItsFileWasWrittenSaysTheFileIsWritten) {
  const fixtures::RecalculatedProject project;
  const fs::path out = project.root() / "控制价.gxtb";
  const std::vector<std::string> arguments = {"--root", project.root().string(), "export", "CP1", out.string(),
                                              "--kind", "control-price", "--continue", "--overwrite"};
  // The export's durable steps, counted once the first export has refreshed the units' files (a later
  // one finds them refreshed): it is held at its last one, past which only the hand-off and what it
  // prints are left.
  std::string first;
  ASSERT_EQ(fixtures::RunKdxml(arguments, first), 0) << first;
  fixtures::KdxmlIo counting;
  counting.output = project.root() / "counting.txt";
  const fs::path count_file = project.root() / "steps.txt";
  counting.environment = {{"KDXML_CRASH_COUNT_FILE", count_file.string()}};
  ASSERT_EQ(fixtures::RunKdxml(arguments, counting), 0) << fixtures::ReadFile(counting.output);
  const int steps = std::atoi(fixtures::ReadFile(count_file).c_str());
  ASSERT_GT(steps, 0);
  fs::remove(out);

  const fs::path pipe = project.root() / "output.pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fixtures::KdxmlIo io;
  io.output = pipe;
  io.error = project.root() / "error.txt";
  io.environment = {{"KDXML_CRASH_AFTER", std::to_string(steps)}, {"KDXML_KILL_SIGNAL", "STOP"}};
  // The reader is there when the export opens its output, and gone once it is held at its last step.
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const int pid = fixtures::StartKdxml(arguments, io);
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status)) << fixtures::ReadFile(io.error);
  ::close(reader);
  ::kill(pid, SIGCONT);
  EXPECT_EQ(fixtures::WaitKdxml(pid), 128 + SIGPIPE);
  const std::string said = fixtures::ReadFile(io.error);
  EXPECT_NE(said.find("kdxml: stopped by SIGPIPE once its work was whole: the file " + out.string() +
                      " is written and handed to the converter; only what it had left to print was cut"),
            std::string::npos)
      << said;
  EXPECT_GT(fs::file_size(out), 0u);
  for (const fs::directory_entry& entry : fs::directory_iterator(project.root()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(out.filename().string() + ".")) << entry.path();
}

// Held once its file is in place (a new OUT, then one written over an earlier file) and stopped by
// SIGINT: the stop names OUT as written and not handed to the converter, and the command that hands it
// over; OUT stays, ztb.ini does not name it, and that command then hands it over.
TEST(FinishedExportStop, AnExportStoppedAfterItsFileIsInPlaceSaysItIsNotHandedOver) {
  const fixtures::RecalculatedProject project;
  const fs::path out = project.root() / "cp.gxtb", handoff = project.root() / "集成工具" / "ztb.ini";
  const std::vector<std::string> arguments = {"--root", project.root().string(), "export", "CP1", out.string(),
                                              "--kind", "control-price", "--continue"};
  struct Case {
    const char* name;
    bool earlier;  // an earlier file stands at OUT, replaced with --overwrite
    std::string placed;
  };
  const std::vector<Case> cases = {{"new file", false, " was in place: "},
                                   {"earlier file replaced", true, " was in place of the earlier file: "}};
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    std::vector<std::string> run = arguments;
    if (each.earlier) {
      fixtures::WriteFile(out, "earlier");
      run.emplace_back("--overwrite");
    }
    fixtures::KdxmlIo io;
    io.output = project.root() / "output.txt";
    io.error = project.root() / "error.txt";
    io.environment = {{"KDXML_HOLD_AT", "export-file-in-place"}};
    const int pid = fixtures::StartKdxml(run, io);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << fixtures::ReadFile(io.error);
    ::kill(pid, SIGINT);
    ::kill(pid, SIGCONT);
    EXPECT_EQ(fixtures::WaitKdxml(pid), 1);
    const std::string said = fixtures::ReadFile(io.error);
    EXPECT_NE(said.find("kdxml: stopped by SIGINT once the file " + out.string() + each.placed +
                        "the file is written, but it was not handed to the converter (集成工具/ztb.ini does "
                        "not name it); `"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(" --overwrite` writes it again and hands it over"), std::string::npos) << said;
    ASSERT_TRUE(fs::exists(out));
    EXPECT_NE(fixtures::ReadFile(out), "earlier");
    EXPECT_EQ(fixtures::ReadFile(handoff).find("cp.gxtb"), std::string::npos);
    for (const fs::directory_entry& entry : fs::directory_iterator(project.root()))
      EXPECT_FALSE(entry.path().filename().string().starts_with("cp.gxtb.")) << entry.path();
  }
  // The way on it names hands the file over.
  std::vector<std::string> again = arguments;
  again.emplace_back("--overwrite");
  std::string output;
  EXPECT_EQ(fixtures::RunKdxml(again, output), 0) << output;
  EXPECT_NE(fixtures::ReadFile(handoff).find("cp.gxtb"), std::string::npos);
}

}  // namespace
