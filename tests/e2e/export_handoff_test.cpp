// The hand-off of an export to the converter: two exports at once, by one user or by two, each hand
// their converter their own file; one that finds the hand-off held beyond its wait keeps its file
// written and says that it was not handed over, why, and the command that hands it over; so does one
// that may not write the program folder's 集成工具.
//
// The converter here is a stand-in that copies the ztb.ini it finds when it starts ("seen.<its pid>")
// and then stops itself (SIGSTOP): it holds the hand-off as a converter at work does, until the test
// lets it go on (SIGCONT). Nothing here waits on time.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/host_installation.h"
#include "fixtures/scratch_folder.h"
#include "platform/file_lock.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kOtherUser = 65534;  // nobody

constexpr const char* kStandIn =
    "#!/bin/sh\n"
    "d=$(dirname \"$0\")\n"
    "cp \"$d/ztb.ini\" \"$d/seen.$$.part\" && mv \"$d/seen.$$.part\" \"$d/seen.$$\"\n"
    "kill -STOP $$\n";

// One export of a round: who runs it, what it writes, and its run.
struct ExportRun {
  std::string number;
  fs::path out;
  std::optional<unsigned> user;
  fs::path output;
  int pid = -1;
  int status = -1;
};

class ExportHandOffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("KDXML_LOCK_WAIT", "600", 1);  // the test's own wait for the last converter's end
    fs::permissions(scratch_.path(), static_cast<fs::perms>(0755));
    ASSERT_EQ(Run({"init-host"}), 0) << output_;
    ASSERT_EQ(Run({"make-sample", File("t.gxzb"), "--units", "2", "--items", "3"}), 0) << output_;
    for (const char* number : {"P", "Q"}) {
      ASSERT_EQ(Run({"import", File("t.gxzb"), "--project-no", number}), 0) << output_;
      ASSERT_EQ(Run({"host-recalc", number}), 0) << output_;
    }
    fixtures::WriteFile(Tools() / "PXmlC.exe", kStandIn);
    fs::permissions(Tools() / "PXmlC.exe", static_cast<fs::perms>(0755));
    fs::create_directories(Outputs());
    fs::permissions(Outputs(), static_cast<fs::perms>(0777));
  }
  void TearDown() override {
    // No stand-in is left stopped, whatever failed.
    for (const long pid : Converters()) ::kill(static_cast<pid_t>(pid), SIGCONT);
    ::unsetenv("KDXML_LOCK_WAIT");
  }

  fs::path Root() const { return scratch_.path() / "H"; }
  fs::path Tools() const { return Root() / "集成工具"; }
  fs::path Outputs() const { return scratch_.path() / "out"; }
  std::string File(const std::string& name) const { return (scratch_.path() / name).string(); }

  int Run(std::vector<std::string> arguments, fixtures::KdxmlIo io = {}) {
    arguments.insert(arguments.begin(), {"--root", Root().string()});
    io.output = scratch_.path() / "output.txt";
    const int status = fixtures::RunKdxml(arguments, io);
    output_ = fixtures::ReadFile(io.output);
    return status;
  }

  std::vector<std::string> ExportCommand(const ExportRun& run) const {
    return {"--root", Root().string(), "export",     run.number,    run.out.string(),
            "--kind", "tender",        "--continue", "--overwrite", "--json"};
  }
  void Start(ExportRun& run, const std::vector<std::pair<std::string, std::string>>& settings) {
    fixtures::KdxmlIo io;
    io.output = run.output;
    io.user = run.user;
    io.environment = settings;
    run.pid = fixtures::StartKdxml(ExportCommand(run), io);
    ASSERT_GT(run.pid, 0);
  }

  // The stand-ins that have recorded what they found, by process id.
  std::vector<long> Converters() const {
    std::vector<long> pids;
    for (const fs::directory_entry& entry : fs::directory_iterator(Tools())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("seen.") && !name.ends_with(".part")) pids.push_back(std::stol(name.substr(5)));
    }
    return pids;
  }
  static bool Stopped(long pid) {
    std::istringstream stat(fixtures::ReadFile("/proc/" + std::to_string(pid) + "/stat"));
    std::string id, name, state;
    stat >> id >> name >> state;
    return state == "T";
  }
  // Lets a recorded stand-in go on once it has stopped itself.
  static void LetGo(long pid) {
    while (!Stopped(pid)) sched_yield();
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGCONT), 0);
  }
  // Waits until no converter holds the hand-off any more (the last one has ended).
  void WaitForTheLastConverter() const { const platform::FileLock free(Tools() / "ztb.ini"); }
  void ForgetConverters() const {
    for (const long pid : Converters()) fs::remove(Tools() / ("seen." + std::to_string(pid)));
  }

  // Both exports started at once; every converter they start is let go as soon as it has recorded and
  // stopped. Each export must end having handed over its own file, and each converter must have found
  // one file named, a different one for each.
  void ExpectEachConverterSeesItsOwnFile(std::vector<ExportRun> runs) {
    ForgetConverters();
    for (ExportRun& run : runs) Start(run, {{"KDXML_LOCK_WAIT", "600"}});
    std::set<long> let_go;
    std::size_t exited = 0;
    std::size_t started = runs.size();
    while (exited < runs.size() || let_go.size() < started) {
      for (const long pid : Converters())
        if (let_go.insert(pid).second) LetGo(pid);
      for (ExportRun& run : runs) {
        if (run.status >= 0 || ::waitpid(run.pid, &run.status, WNOHANG) != run.pid) continue;
        ++exited;
        // An export that started no converter is waited for by no stand-in.
        if (fixtures::ReadFile(run.output).find("\"converter_started\":true") == std::string::npos) --started;
      }
      sched_yield();
    }
    WaitForTheLastConverter();
    std::set<std::string> named;
    for (const ExportRun& run : runs) {
      EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << fixtures::ReadFile(run.output);
      EXPECT_NE(fixtures::ReadFile(run.output).find("\"handoff\":true"), std::string::npos)
          << fixtures::ReadFile(run.output);
    }
    ASSERT_EQ(Converters().size(), runs.size());
    for (const long pid : Converters()) {
      const std::string seen = fixtures::ReadFile(Tools() / ("seen." + std::to_string(pid)));
      std::vector<std::string> files;
      for (const ExportRun& run : runs)
        if (seen.find(run.out.string()) != std::string::npos) files.push_back(run.out.string());
      ASSERT_EQ(files.size(), 1u) << seen;
      named.insert(files.front());
    }
    EXPECT_EQ(named.size(), runs.size());
  }

  fixtures::ScratchFolder scratch_;
  std::string output_;
};

TEST_F(ExportHandOffTest, TwoExportsAtOnceEachHandTheirConverterTheirOwnFile) {
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    ExpectEachConverterSeesItsOwnFile(
        {{"P", Outputs() / ("p" + std::to_string(round) + ".gxzb"), std::nullopt, scratch_.path() / "p.txt"},
         {"Q", Outputs() / ("q" + std::to_string(round) + ".gxzb"), std::nullopt,
          scratch_.path() / "q.txt"}});
  }
}

// While a converter holds the hand-off, another export is refused naming it, once its wait has run out:
// its file stays written, and the command it names hands the file over once the converter has ended.
TEST_F(ExportHandOffTest, AnExportThatFindsTheHandOffHeldKeepsItsFileAndSaysHowToHandItOver) {
  ASSERT_EQ(Run({"export", "P", (Outputs() / "p.gxzb").string(), "--kind", "tender", "--continue"}), 0)
      << output_;
  const std::vector<long> holders = Converters();
  ASSERT_EQ(holders.size(), 1u);
  while (!Stopped(holders.front())) sched_yield();
  const std::string holder = "ztb.ini is in use by process " + std::to_string(holders.front()) + " (";
  fixtures::KdxmlIo no_wait;
  no_wait.environment = {{"KDXML_LOCK_WAIT", "0"}};
  const fs::path q = Outputs() / "q.gxzb";
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json);
    std::vector<std::string> command = {"export", "Q",          q.string(),   "--kind",
                                        "tender", "--continue", "--overwrite"};
    if (json) command.push_back("--json");
    EXPECT_EQ(Run(command, no_wait), 1) << output_;
    EXPECT_TRUE(fs::exists(q));
    // Said first that the file is written and not handed over, then why.
    const std::size_t written = output_.find("文件已写出（" + q.string() + "），但未交给转换程序：");
    EXPECT_NE(written, std::string::npos) << output_;
    EXPECT_GT(output_.find(holder), written) << output_;
    EXPECT_EQ(output_.find("转换完毕!"), std::string::npos) << output_;
    const std::string again = "export Q " + q.string() + " --kind tender --continue --overwrite";
    if (json) {
      EXPECT_NE(output_.find("\"handoff\":false,\"handoff_error\":\""), std::string::npos) << output_;
      EXPECT_NE(output_.find("\"handoff_again\":\"kdxml --root " + Root().string() + " " + again + "\""),
                std::string::npos)
          << output_;
    } else {
      EXPECT_NE(output_.find("kdxml: the file is written, but it was not handed to the converter"),
                std::string::npos)
          << output_;
      EXPECT_NE(output_.find(again), std::string::npos) << output_;
    }
  }
  EXPECT_EQ(Converters().size(), 1u);
  LetGo(holders.front());
  WaitForTheLastConverter();
  // The command named, once the converter has ended, hands the file over.
  ForgetConverters();
  EXPECT_EQ(Run({"export", "Q", q.string(), "--kind", "tender", "--continue", "--overwrite"}), 0) << output_;
  ASSERT_EQ(Converters().size(), 1u);
  LetGo(Converters().front());
  WaitForTheLastConverter();
  EXPECT_NE(fixtures::ReadFile(Tools() / ("seen." + std::to_string(Converters().front()))).find(q.string()),
            std::string::npos);
}

// Two Unix users, each exporting a project of their own from one program folder whose 集成工具 both
// may write.
class TwoUsersHandOffTest : public ExportHandOffTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv"))
      GTEST_SKIP() << "needs root and setpriv to run a command as another user";
    ExportHandOffTest::SetUp();
    if (HasFatalFailure()) return;
    fs::permissions(Root(), static_cast<fs::perms>(0755));
    for (const char* shared : {"用户文件", "TMP"}) {
      fs::create_directories(Root() / shared);
      fs::permissions(Root() / shared, static_cast<fs::perms>(0777));
    }
    fixtures::KdxmlIo other;
    other.user = kOtherUser;
    ASSERT_EQ(Run({"import", File("t.gxzb"), "--project-no", "U"}, other), 0) << output_;
    ASSERT_EQ(Run({"host-recalc", "U"}, other), 0) << output_;
  }
};

TEST_F(TwoUsersHandOffTest, TwoUsersExportingAtOnceEachHandTheirConverterTheirOwnFile) {
  fs::permissions(Tools(), static_cast<fs::perms>(0777));
  // The hand-off files as the README asks them to be: every user who exports may write them.
  ASSERT_EQ(Run({"export", "P", (Outputs() / "first.gxzb").string(), "--kind", "tender", "--continue"}), 0)
      << output_;
  LetGo(Converters().front());
  WaitForTheLastConverter();
  for (const char* file : {"GxZb.QnSys", "ztb.ini"})
    fs::permissions(Tools() / file, static_cast<fs::perms>(0666));
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    ExpectEachConverterSeesItsOwnFile(
        {{"P", Outputs() / ("p" + std::to_string(round) + ".gxzb"), std::nullopt, scratch_.path() / "p.txt"},
         {"U", Outputs() / ("u" + std::to_string(round) + ".gxzb"), kOtherUser, scratch_.path() / "u.txt"}});
  }
}

// A user who may not write the program folder's 集成工具 gets the file written and is told, first,
// that it was not handed to the converter, and why.
TEST_F(TwoUsersHandOffTest, AUserWhoMayNotWriteTheToolsFolderIsToldTheFileIsWrittenButNotHandedOver) {
  ASSERT_EQ(Run({"export", "P", (Outputs() / "first.gxzb").string(), "--kind", "tender", "--continue"}), 0)
      << output_;
  LetGo(Converters().front());
  WaitForTheLastConverter();
  ForgetConverters();
  const fs::path out = Outputs() / "u.gxzb";
  fixtures::KdxmlIo other;
  other.user = kOtherUser;
  EXPECT_EQ(Run({"export", "U", out.string(), "--kind", "tender", "--continue", "--json"}, other), 1)
      << output_;
  EXPECT_TRUE(fs::exists(out));
  // The validation entry is the owner's already: what cannot be written is the new ztb.ini beside it.
  EXPECT_NE(output_.find("文件已写出（" + out.string() + "），但未交给转换程序：Unable to write to " +
                         (Tools() / "ztb.ini").string() + ": Permission denied"),
            std::string::npos)
      << output_;
  EXPECT_NE(output_.find("\"handoff\":false"), std::string::npos) << output_;
  EXPECT_EQ(output_.find("转换完毕!"), std::string::npos) << output_;
  EXPECT_TRUE(Converters().empty());
}

}  // namespace
