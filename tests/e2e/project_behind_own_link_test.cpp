// A project behind the user's own link (用户文件/NUMBER leading to a folder elsewhere): the commands that
// work in it walk the link once, where they open the project, and reach every name in it from the
// folder walked; nothing asks the kernel to resolve the link by its path again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/host_program_test.h"
#include "fixtures/host_installation.h"

namespace {

namespace fs = std::filesystem;

constexpr char kStrace[] = "/usr/bin/strace";

// A run under strace: the leak checker of a sanitizer build cannot work under ptrace, and is left out.
fixtures::KdxmlIo Traced(const fs::path& output, std::vector<std::string> strace_options) {
  fixtures::KdxmlIo io;
  io.output = output;
  io.run_under = {kStrace, "-f", "-qq"};
  io.run_under.insert(io.run_under.end(), strace_options.begin(), strace_options.end());
  io.environment = {{"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1:quarantine_size_mb=16"}};
  return io;
}

class ProjectBehindOwnLinkTest : public e2e::HostProgramTest {
 protected:
  // Why strace cannot trace the host here; empty when it can.
  std::string StraceUnusable() {
    if (::access(kStrace, X_OK) != 0) return "strace is not installed (scripts/install-packages.sh installs it)";
    const fixtures::KdxmlIo io = Traced(Root() / "strace-probe.txt", {"-o", "/dev/null"});
    if (fixtures::RunKdxml({"--help"}, io) != 0)
      return "strace cannot trace a process here (ptrace not permitted): " + fixtures::ReadFile(io.output);
    return {};
  }

  // Runs the host under strace, tracing readlink and readlinkat: its exit status; what it printed in
  // output_, the trace in `trace`.
  int RunTraced(std::vector<std::string> arguments, std::string& trace) {
    arguments.insert(arguments.begin(), {"--root", Root().string()});
    const fs::path trace_file = Root() / "trace.txt";
    const fixtures::KdxmlIo io =
        Traced(Root() / "output.txt", {"-s", "4096", "-e", "trace=readlink,readlinkat", "-o", trace_file.string()});
    const int status = fixtures::RunKdxml(arguments, io);
    output_ = fixtures::ReadFile(io.output);
    trace = fixtures::ReadFile(trace_file);
    return status;
  }
};

// The number of readlink and readlinkat calls in `trace` that name a path through the folder or link
// called `name` (a readlinkat of an opened link, whose path is "", names none).
int ResolvedByPath(const std::string& trace, const std::string& name) {
  const std::regex through("readlink(at)?\\((AT_FDCWD, |\\d+, )?\"[^\"]*/" + name + "(/[^\"]*)?\"");
  int count = 0;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);)
    if (std::regex_search(line, through)) ++count;
  return count;
}

// An export and a re-import of a project behind this user's link to a folder elsewhere: each works,
// and none resolves the link by its path (the trace of readlink and readlinkat names no path through
// it), as the folder the link leads to is walked once and held.
TEST_F(ProjectBehindOwnLinkTest, ExportAndReimportNeverResolveTheLinkByItsPath) {
  if (const std::string unusable = StraceUnusable(); !unusable.empty()) {
    std::printf("not traced: %s\n", unusable.c_str());
    GTEST_SKIP() << unusable;
  }
  const std::string sample = (Root() / "c.gxtb").string();
  ASSERT_EQ(Run({"make-sample", sample, "--control-price", "--units", "2", "--items", "4"}), 0) << output_;
  const fs::path projects = Root() / "用户文件";
  ASSERT_EQ(Run({"import-headless", sample, (projects / "LINKEDGP").string()}), 0) << output_;
  ASSERT_EQ(Run({"host-recalc", "LINKEDGP"}), 0) << output_;
  // The project moved out of the program folder, this user's link left in its place.
  const fixtures::ScratchFolder other_disk;
  const fs::path elsewhere = other_disk.path() / "GP";
  fs::rename(projects / "LINKEDGP", elsewhere);
  fs::create_symlink(elsewhere, projects / "LINKEDGP");
  struct Command {
    const char* what;
    std::vector<std::string> arguments;
  };
  const Command commands[] = {
      {"export", {"export", "LINKEDGP", (Root() / "out.gxtb").string(), "--kind", "control-price", "--continue"}},
      {"re-import", {"import-headless", sample, (projects / "LINKEDGP").string(), "--overwrite"}},
  };
  for (const Command& command : commands) {
    SCOPED_TRACE(command.what);
    std::string trace;
    ASSERT_EQ(RunTraced(command.arguments, trace), 0) << output_;
    EXPECT_EQ(ResolvedByPath(trace, "LINKEDGP"), 0) << trace;
  }
  EXPECT_TRUE(fs::is_symlink(projects / "LINKEDGP"));
  EXPECT_TRUE(fs::exists(Root() / "out.gxtb"));
}

}  // namespace
