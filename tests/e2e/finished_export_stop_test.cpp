// An export whose output's reader goes once the export has shown its first lines (`kdxml export … |
// head -1`): the export writes its file and hands it over, then its next line meets the closed output.
// The stop says the file is written and handed over and that only the rest of the output was cut, with
// the exit status of a stop by SIGPIPE (141); the file stays, whole.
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

}  // namespace
