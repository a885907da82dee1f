#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/ended_process.h"
#include "fixtures/scratch_folder.h"
#include "platform/shared_folders/file_replace.h"

namespace {

using platform::RunOptions;
using platform::RunProgram;

const std::string kShell = "/bin/sh";

TEST(ProcessRun, ArgumentsArriveAsGivenWithoutAShell) {
  // Each argument is one argv entry: blanks, quotes, "$(...)" and a leading "-" are data.
  std::vector<std::string> arguments = {"-c", "printf '%s|' \"$@\"", "sh", "a b", "-x", "$(echo no)",
                                        "'q'", ""};
  platform::RunResult result = RunProgram(kShell, arguments);
  ASSERT_TRUE(result.succeeded()) << result.error;
  EXPECT_EQ(result.output, "a b|-x|$(echo no)|'q'||");
}

TEST(ProcessRun, InputIsFedThenClosedAndAbsentInputReadsEndOfFile) {
  RunOptions with_input;
  with_input.input = "secret\nrest";
  platform::RunResult fed = RunProgram(kShell, {"-c", "read line; echo \"[$line]\"; cat"}, with_input);
  EXPECT_EQ(fed.output, "[secret]\nrest");

  // No input given: a program that reads gets end of file at once instead of waiting.
  platform::RunResult none = RunProgram(kShell, {"-c", "cat; echo done"});
  EXPECT_TRUE(none.succeeded());
  EXPECT_EQ(none.output, "done\n");

  // A large input to a program that reads none of it neither blocks nor kills this process.
  RunOptions big;
  big.input = std::string(1 << 20, 'x');
  platform::RunResult ignored = RunProgram(kShell, {"-c", "exit 0"}, big);
  EXPECT_TRUE(ignored.succeeded());
}

TEST(ProcessRun, ExitStatusOutputOrderAndSignals) {
  platform::RunResult failed = RunProgram(kShell, {"-c", "echo out; echo err >&2; exit 3"});
  EXPECT_TRUE(failed.started);
  EXPECT_FALSE(failed.succeeded());
  EXPECT_EQ(failed.exit_code, 3);
  EXPECT_EQ(failed.output, "out\nerr\n");

  platform::RunResult killed = RunProgram(kShell, {"-c", "kill -9 $$"});
  EXPECT_EQ(killed.exit_code, -1);
  EXPECT_EQ(killed.signal, 9);
  EXPECT_FALSE(killed.succeeded());
}

TEST(ProcessRun, LimitsEndTheRun) {
  RunOptions timed;
  timed.time_limit = std::chrono::milliseconds(200);
  platform::RunResult slow = RunProgram(kShell, {"-c", "exec sleep 30"}, timed);
  EXPECT_TRUE(slow.timed_out);
  EXPECT_FALSE(slow.succeeded());

  RunOptions capped;
  capped.output_limit = 1000;
  platform::RunResult chatty = RunProgram(kShell, {"-c", "while :; do echo xxxxxxxxxx; done"}, capped);
  EXPECT_TRUE(chatty.output_overrun);
  EXPECT_EQ(chatty.output.size(), 1000u);
  EXPECT_FALSE(chatty.succeeded());

  // A watch over what the program writes ends it as soon as it says so, while the program runs.
  char folder[] = "/tmp/kdxml-watch-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/out";
  RunOptions watched;
  watched.watch_interval = std::chrono::milliseconds(5);
  watched.time_limit = std::chrono::seconds(60);  // a safety net only: the watch ends the run
  watched.keep_running = [&file] {
    struct stat st;
    return stat(file.c_str(), &st) != 0 || st.st_size <= 100000;
  };
  platform::RunResult filling = RunProgram(kShell, {"-c", "while :; do echo xxxxxxxxxx; done > " + file}, watched);
  EXPECT_TRUE(filling.stopped);
  EXPECT_FALSE(filling.succeeded());
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_LT(st.st_size, 100 << 20);
  unlink(file.c_str());
  rmdir(folder);
}

TEST(ProcessRun, ChildInheritsNoOtherDescriptorAndGetsTheEnvironment) {
  int open_here = open("/dev/null", O_RDONLY);  // without O_CLOEXEC on purpose
  ASSERT_GE(open_here, 0);
  RunOptions options;
  options.environment = {{"KDXML_PROCESS_TEST", "v 1"}};
  // The shell asks what its descriptor of that number is; no pipeline, so the shell holds none of
  // its own beyond 0-2 while it asks (a pipe of a pipeline could take the number by chance).
  const std::string descriptor = "/proc/$$/fd/" + std::to_string(open_here);
  platform::RunResult result = RunProgram(
      kShell, {"-c", "readlink " + descriptor + " || echo none; echo \"$KDXML_PROCESS_TEST\""}, options);
  close(open_here);
  // The descriptor opened above without close-on-exec is not passed on.
  EXPECT_EQ(result.output.find("/dev/null"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("v 1"), std::string::npos);
}

TEST(ProcessRun, TheProgramDiesWithTheProcessThatStartedIt) {
  // This test process adopts the orphans of its children, so it can wait for the program once the
  // process that started it is killed: killed with it, the program ends by SIGKILL at once; left alive
  // it would run out its 30 seconds and exit 0.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  fixtures::ScratchFolder scratch;
  const std::string fifo = scratch / "started";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t starter = fork();
  ASSERT_GE(starter, 0);
  if (starter == 0) {
    RunProgram(kShell, {"-c", "echo $$ > \"$0\"; exec sleep 30", fifo});
    _exit(0);
  }
  pid_t program = 0;
  if (std::FILE* started = std::fopen(fifo.c_str(), "r")) {
    EXPECT_EQ(std::fscanf(started, "%d", &program), 1);
    std::fclose(started);
  }
  kill(starter, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(starter, &status, 0), starter);
  ASSERT_GT(program, 0);
  ASSERT_EQ(waitpid(program, &status, 0), program);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST(ProcessLeftovers, EntriesOfProcessesThatNoLongerRunAreRemovedOthersKept) {
  fixtures::ScratchFolder scratch;
  namespace fs = std::filesystem;
  const pid_t gone = fixtures::EndedProcessId();
  ASSERT_GT(gone, 0);
  const std::string dead = std::to_string(gone), alive = std::to_string(getpid());
  for (const std::string& name : {".u-" + dead + "-abc", ".u-" + dead, ".u-" + alive + "-abc", ".u-x" + dead,
                                  ".v-" + dead + "-abc"})
    fs::create_directories(scratch.path() / name / "inner");
  fixtures::WriteFile(scratch.path() / (".u-" + dead + "-file"), "x");
  fs::create_directory_symlink(scratch.path() / (".v-" + dead + "-abc"), scratch.path() / (".u-" + dead) / "link");

  platform::RemoveStoppedProcessEntries(scratch.path(), ".u-");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(scratch.path())) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  // The link inside went as a link: the folder it named is still whole.
  EXPECT_EQ(left, (std::vector<std::string>{".u-" + alive + "-abc", ".u-x" + dead, ".v-" + dead + "-abc"}));
  EXPECT_TRUE(fs::exists(scratch.path() / (".v-" + dead + "-abc") / "inner"));
}

// A process id says nothing of a maker in another pid namespace: an entry its maker holds as live is kept
// whatever its id names, and taken once the maker lets go (gone); another user's is never taken.
TEST(ProcessLeftovers, EntriesHeldAsLiveOrOfAnotherUserAreKept) {
  fixtures::ScratchFolder scratch;
  namespace fs = std::filesystem;
  const pid_t gone = fixtures::EndedProcessId();
  ASSERT_GT(gone, 0);
  const std::string dead = std::to_string(gone);
  const fs::path file = scratch.path() / (".u-" + dead + "-file"), folder = scratch.path() / (".u-" + dead + "-dir");
  fixtures::WriteFile(file, "x");
  fs::create_directories(folder / "inner");
  const int held_file = ::open(file.c_str(), O_RDWR | O_CLOEXEC), held_folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held_file, 0);
  ASSERT_GE(held_folder, 0);
  ASSERT_TRUE(platform::HoldAsLive(held_file));
  ASSERT_TRUE(platform::HoldAsLive(held_folder));
  platform::RemoveStoppedProcessEntries(scratch.path(), ".u-");
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(fs::exists(folder / "inner"));
  ::close(held_file);
  ::close(held_folder);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(file.c_str(), 60001, 60001), 0);
    platform::RemoveStoppedProcessEntries(scratch.path(), ".u-");
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(folder));
  } else {
    platform::RemoveStoppedProcessEntries(scratch.path(), ".u-");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(folder));
  }
}

// The archiver is found on PATH or in the program folder, where another user may put a file: a program
// that is not this user's, root's or the program folder's owner's is refused, never run.
TEST(ProcessRun, AProgramOfAnotherUserIsNeverStarted) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the program to another user";
  fixtures::ScratchFolder scratch;
  const std::filesystem::path program = scratch.path() / "7z", ran = scratch.path() / "ran";
  fixtures::WriteFile(program, "#!/bin/sh\ntouch '" + ran.string() + "'\n");
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  ASSERT_TRUE(RunProgram(program.string(), {}).started);
  std::filesystem::remove(ran);
  ASSERT_EQ(::chown(program.c_str(), 60001, 60001), 0);
  platform::RunResult refused = RunProgram(program.string(), {"a"});
  EXPECT_FALSE(refused.started);
  EXPECT_NE(refused.error.find("of user"), std::string::npos) << refused.error;
  EXPECT_FALSE(std::filesystem::exists(ran));
}

// A program that a user other than this one, root or the program folder's owner may change is never
// started, whoever owns it: a file its group or everyone may write, or one with a second name (another
// user's hard link, through which they may write it). The refusal names the file, what lets others change
// it and the way on.
TEST(ProcessRun, AProgramOthersMayChangeIsNeverStarted) {
  fixtures::ScratchFolder scratch;
  const std::filesystem::path program = scratch.path() / "7z", ran = scratch.path() / "ran";
  fixtures::WriteFile(program, "#!/bin/sh\ntouch '" + ran.string() + "'\n");
  struct Case {
    mode_t mode;
    bool second_name;
    std::vector<std::string> said;
  };
  const std::string shown = program.string() + " is a program others may change: ";
  const Case cases[] = {
      {0775, false, {shown + "its mode 0775 lets its group ", " write it: ", "(chmod go-w " + program.string() + ")"}},
      {0757, false, {shown + "its mode 0757 lets every user write it: "}},
      {04777, false, {shown + "its mode 4777 lets its group ", " and every user write it: "}},
      {0755, true, {shown + "it has 2 links", "put a fresh copy of the program at its name"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(::chmod(program.c_str(), c.mode), 0);
    if (c.second_name) std::filesystem::create_hard_link(program, scratch.path() / "another-name");
    const platform::RunResult refused = RunProgram(program.string(), {});
    EXPECT_FALSE(refused.started);
    for (const std::string& said : c.said) EXPECT_NE(refused.error.find(said), std::string::npos) << refused.error;
    EXPECT_FALSE(std::filesystem::exists(ran));
    std::filesystem::remove(scratch.path() / "another-name");
  }
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  EXPECT_TRUE(RunProgram(program.string(), {}).succeeded());
  EXPECT_TRUE(std::filesystem::exists(ran));
}

// A script is given its own path as $0 where nobody but this user, root or the program folder's owner
// may change any folder on its way, so that it finds what lies beside it; in a folder others may write
// it is started from its file as judged, its $0 the descriptor's name.
TEST(ProcessRun, AScriptGetsItsOwnPathAsItsNameOnlyWhereNobodyElseMayChangeItsWay) {
  char folder_template[] = "/tmp/kdxml-name-XXXXXX";
  ASSERT_NE(mkdtemp(folder_template), nullptr);
  const std::filesystem::path own = folder_template, open = own / "open";
  std::filesystem::create_directory(open);
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  for (const std::filesystem::path& folder : {own, open}) {
    const std::filesystem::path script = folder / "tool";
    fixtures::WriteFile(script, "#!/bin/sh\nprintf '%s' \"$0\"\n");
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    const platform::RunResult run = RunProgram(script.string(), {});
    EXPECT_TRUE(run.succeeded()) << run.error;
    if (folder == own) EXPECT_EQ(run.output, script.string());
    else EXPECT_TRUE(run.output.starts_with("/dev/fd/")) << run.output;
  }
  std::filesystem::remove_all(own);
}

TEST(ProcessRun, MissingProgramIsReportedNotStarted) {
  platform::RunResult result = RunProgram("/nonexistent/7z", {"x"});
  EXPECT_FALSE(result.started);
  EXPECT_FALSE(result.error.empty());
  EXPECT_FALSE(platform::FindProgram("kdxml-no-such-program").has_value());
  std::string on_path = platform::FindProgram("sh", "/nonexistent").value_or("");
  EXPECT_TRUE(on_path.ends_with("/sh")) << on_path;
  EXPECT_EQ(platform::FindProgram("sh", "/bin").value_or(""), "/bin/sh");
}

}  // namespace

namespace {

TEST(ProcessStartDetached, TheProgramFileJudgedRunsOnItsOwnWithItsArgumentsAndAMissingOrRefusedOneIsReported) {
  char folder_template[] = "/tmp/kdxml-detached-XXXXXX";
  ASSERT_NE(mkdtemp(folder_template), nullptr);
  const std::string folder = folder_template;
  const std::string fifo = folder + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  // The program writes into the fifo; opening it for reading waits for the writer, so no sleep.
  std::string error;
  ASSERT_TRUE(platform::StartDetached(platform::OpenProgramFile(kShell),
                                      {"-c", "printf '%s|' \"$@\" > \"$0\"", fifo, "a b", "$(x)"}, &error))
      << error;
  const int fd = open(fifo.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::string output;
  char buffer[256];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(got));
  close(fd);
  EXPECT_EQ(output, "a b|$(x)|");

  error.clear();
  EXPECT_FALSE(platform::StartDetached(platform::OpenProgramFile(folder + "/missing.exe"), {}, &error));
  EXPECT_NE(error.find("missing.exe"), std::string::npos);
  const std::string not_executable = folder + "/plain.exe";
  close(open(not_executable.c_str(), O_CREAT | O_WRONLY, 0600));
  EXPECT_FALSE(platform::StartDetached(platform::OpenProgramFile(not_executable), {}));
  unlink(not_executable.c_str());

  // A script in a folder others may write is started from its file as judged: what is put at its name
  // afterwards does not run.
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  const std::string script = folder + "/run.sh";
  const std::string ran = folder + "/ran";
  std::FILE* file = std::fopen(script.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs(("#!/bin/sh\necho judged > " + fifo + "\n").c_str(), file);
  std::fclose(file);
  ASSERT_EQ(chmod(script.c_str(), 0700), 0);
  const platform::ProgramFile judged = platform::OpenProgramFile(script);
  ASSERT_TRUE(judged) << judged.refusal;
  ASSERT_EQ(rename(script.c_str(), (script + ".old").c_str()), 0);
  file = std::fopen(script.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs(("#!/bin/sh\ntouch " + ran + "\n").c_str(), file);
  std::fclose(file);
  ASSERT_EQ(chmod(script.c_str(), 0700), 0);
  ASSERT_TRUE(platform::StartDetached(judged, {}, &error)) << error;
  const int judged_fd = open(fifo.c_str(), O_RDONLY);
  ASSERT_GE(judged_fd, 0);
  output.clear();
  for (ssize_t got; (got = read(judged_fd, buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(got));
  close(judged_fd);
  EXPECT_EQ(output, "judged\n");
  EXPECT_NE(access(ran.c_str(), F_OK), 0);

  // Another user's program, or link to one, is refused naming it and its owner, and never started.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(script.c_str(), 65534, 65534), 0);
    const std::string link = folder + "/link.sh";
    ASSERT_EQ(symlink((script + ".old").c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
    for (const std::string& planted : {script, link}) {
      SCOPED_TRACE(planted);
      const platform::ProgramFile refused = platform::OpenProgramFile(planted);
      EXPECT_FALSE(refused);
      EXPECT_EQ(refused.refusal.rfind(planted + " is a ", 0), 0u) << refused.refusal;
      EXPECT_NE(refused.refusal.find(" of user "), std::string::npos) << refused.refusal;
      error.clear();
      EXPECT_FALSE(platform::StartDetached(refused, {}, &error));
      EXPECT_EQ(error, refused.refusal);
    }
    EXPECT_NE(access(ran.c_str(), F_OK), 0);
    unlink(link.c_str());
  }
  unlink(script.c_str());
  unlink((script + ".old").c_str());
  unlink(fifo.c_str());
  rmdir(folder.c_str());
}

}  // namespace
