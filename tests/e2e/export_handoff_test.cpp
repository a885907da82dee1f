// The hand-off of an export to the converter: two exports at once, by one user or by two, each hand
// their converter their own file; one that finds the hand-off held beyond its wait keeps its file
// written and says that it was not handed over, why (naming the converter that holds it), and the
// command that hands it over; so does one that may not write the program folder's 集成工具, or that
// finds a link or a folder at a hand-off file, through which nothing is made or changed. The hand-off
// ends with the converter, whatever the converter leaves running; one user's umask never stops another
// user's hand-off.
//
// The converter here is a stand-in that copies the ztb.ini it finds when it starts ("seen.<its pid>")
// and then stops itself (SIGSTOP): it holds the hand-off as a converter at work does, until the test
// lets it go on (SIGCONT). Nothing here waits on time: the test waits for the stand-in's record to
// appear, for a stand-in to stop, for a process to end.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/folder_watch.h"
#include "fixtures/host_installation.h"
#include "fixtures/scratch_folder.h"
#include "platform/shared_folders/file_lock.h"
#include "platform/shared_folders/system_reason.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kOtherUser = 65534;  // nobody

constexpr const char* kStandIn =
    "#!/bin/sh\n"
    "d=$(dirname \"$(readlink -f \"$0\")\")\n"
    "cp \"$d/ztb.ini\" \"$d/seen.$$.part\" && mv \"$d/seen.$$.part\" \"$d/seen.$$\"\n"
    "kill -STOP $$\n";

// A converter that starts a program of its own, which goes on running (stopped), and ends: it records
// its parent ("parent.<its pid>") and that program ("child.<its pid>") before what it found.
constexpr const char* kLaunchingStandIn =
    "#!/bin/sh\n"
    "d=$(dirname \"$(readlink -f \"$0\")\")\n"
    "sh -c 'kill -STOP $$' </dev/null >/dev/null 2>&1 &\n"
    "echo $! > \"$d/child.$$\"\n"
    "echo $PPID > \"$d/parent.$$\"\n"
    "cp \"$d/ztb.ini\" \"$d/seen.$$.part\" && mv \"$d/seen.$$.part\" \"$d/seen.$$\"\n";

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
    // No stand-in is left stopped, whatever failed: each recorded one is let go once it has stopped
    // itself (a SIGCONT before its SIGSTOP would be lost), unless it has ended.
    for (const long pid : Converters()) {
      while (!Stopped(pid) && !Ended(pid)) sched_yield();
      ::kill(static_cast<pid_t>(pid), SIGCONT);
    }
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
  // The stand-ins' records once there are at least `count` of them: waited for, as a stand-in writes its
  // record after the export that started it may have ended.
  std::vector<long> AwaitConverters(std::size_t count) const {
    std::vector<long> pids;
    fixtures::WaitInFolder(Tools(), [&] { return (pids = Converters()).size() >= count; });
    return pids;
  }
  // The one stand-in started since the records were forgotten.
  long AwaitConverter() const {
    const std::vector<long> pids = AwaitConverters(1);
    EXPECT_EQ(pids.size(), 1u);
    return pids.front();
  }
  // Ended, or ended and not yet reaped.
  static bool Ended(long pid) {
    std::istringstream stat(fixtures::ReadFile("/proc/" + std::to_string(pid) + "/stat"));
    std::string id, name, state;
    return !(stat >> id >> name >> state) || state == "Z";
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

// While a converter holds the hand-off, another export is refused naming it, the converter that runs,
// once its wait has run out: its file stays written, and the command it names hands the file over once
// the converter has ended.
TEST_F(ExportHandOffTest, AnExportThatFindsTheHandOffHeldKeepsItsFileAndSaysHowToHandItOver) {
  ASSERT_EQ(Run({"export", "P", (Outputs() / "p.gxzb").string(), "--kind", "tender", "--continue"}), 0)
      << output_;
  const long converter = AwaitConverter();
  while (!Stopped(converter)) sched_yield();
  // A script (as this stand-in is) runs as its interpreter's command line, by which it is named.
  const std::string holder =
      "ztb.ini is in use by the converter sh (process " + std::to_string(converter) + "), started by process ";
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
    const std::size_t why = output_.find(holder);
    EXPECT_NE(why, std::string::npos) << output_;
    EXPECT_GT(why, written) << output_;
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
  LetGo(converter);
  WaitForTheLastConverter();
  // The command named, once the converter has ended, hands the file over.
  ForgetConverters();
  EXPECT_EQ(Run({"export", "Q", q.string(), "--kind", "tender", "--continue", "--overwrite"}), 0) << output_;
  const long next = AwaitConverter();
  LetGo(next);
  WaitForTheLastConverter();
  EXPECT_NE(fixtures::ReadFile(Tools() / ("seen." + std::to_string(next))).find(q.string()), std::string::npos);
}

// In an installation nobody but its owner may change, the converter is started by its name: a script
// that finds its own folder from $0 (as a wrapper that starts the real converter beside it does) reads
// ztb.ini there, and the file it names.
TEST_F(ExportHandOffTest, AConverterFindsItsOwnFolderFromItsName) {
  for (fs::path folder = Tools(); folder != folder.root_path(); folder = folder.parent_path()) {
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0) << folder;
    if ((status.st_mode & 022) && !(status.st_mode & S_ISVTX))
      GTEST_SKIP() << folder << " may be changed by others: the installation is no single user's";
  }
  const std::string tools = Tools().string();
  fixtures::WriteFile(Tools() / "PXmlC.exe",
                      "#!/bin/sh\n"
                      "d=$(dirname \"$0\")\n"
                      "f=$(tr -d '\\r' < \"$d/ztb.ini\" | LC_ALL=C sed -n 's/^[^=]*=\\(\\/.*\\)$/\\1/p')\n"
                      "{ cp \"$d/ztb.ini\" '" + tools + "'/ini.$$; cp \"$f\" '" + tools + "'/handed.$$; } 2>/dev/null\n"
                      "echo \"$0\" > '" + tools + "'/seen.$$.part && mv '" + tools + "'/seen.$$.part '" + tools +
                      "'/seen.$$\n"
                      "kill -STOP $$\n");
  const fs::path out = Outputs() / "p.gxzb";
  ASSERT_EQ(Run({"export", "P", out.string(), "--kind", "tender", "--continue"}), 0) << output_;
  const long converter = AwaitConverter();
  const std::string pid = std::to_string(converter);
  EXPECT_EQ(fixtures::ReadFile(Tools() / ("seen." + pid)), (Tools() / "PXmlC.exe").string() + "\n");
  EXPECT_EQ(fixtures::ReadFile(Tools() / ("ini." + pid)), fixtures::ReadFile(Tools() / "ztb.ini"));
  EXPECT_NE(fixtures::ReadFile(Tools() / "ztb.ini").find(out.string()), std::string::npos);
  EXPECT_EQ(fixtures::ReadFile(Tools() / ("handed." + pid)), fixtures::ReadFile(out));
  LetGo(converter);
  WaitForTheLastConverter();
}

// While it lives, this process takes in what its children leave running when they end (the keeper of a
// converter once its export has ended), so that the test can wait for their end.
class Adopting {
 public:
  Adopting() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~Adopting() {
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }
  Adopting(const Adopting&) = delete;
  Adopting& operator=(const Adopting&) = delete;

  // Waits for the end of a process taken in; one that is not this process's child (ended and reaped
  // already, or never taken in) is not waited for.
  static void WaitForEnd(long pid) {
    while (::waitpid(static_cast<pid_t>(pid), nullptr, 0) < 0 && errno == EINTR) {
    }
  }
};

// A converter that starts a program of its own and ends lets go of the hand-off as it ends: the next
// export, which does not wait, hands its file over while that program still runs.
TEST_F(ExportHandOffTest, TheHandOffEndsWhenTheConverterEndsWhateverItLeavesRunning) {
  const Adopting adopting;
  fixtures::WriteFile(Tools() / "PXmlC.exe", kLaunchingStandIn);
  ASSERT_EQ(Run({"export", "P", (Outputs() / "p.gxzb").string(), "--kind", "tender", "--continue"}), 0)
      << output_;
  // The converter's parent, which keeps the hand-off for it, has ended once the converter has.
  const long converter = AwaitConverter();
  Adopting::WaitForEnd(std::stol(fixtures::ReadFile(Tools() / ("parent." + std::to_string(converter)))));
  fixtures::KdxmlIo no_wait;
  no_wait.environment = {{"KDXML_LOCK_WAIT", "0"}};
  const fs::path q = Outputs() / "q.gxzb";
  EXPECT_EQ(Run({"export", "Q", q.string(), "--kind", "tender", "--continue", "--json"}, no_wait), 0) << output_;
  EXPECT_NE(output_.find("\"handoff\":true"), std::string::npos) << output_;
  const bool handed_over = output_.find("\"converter_started\":true") != std::string::npos;
  EXPECT_TRUE(handed_over) << output_;
  // The programs the converters left are ended, once each converter has ended.
  for (const long started : AwaitConverters(handed_over ? 2 : 1)) {
    SCOPED_TRACE(started);
    Adopting::WaitForEnd(std::stol(fixtures::ReadFile(Tools() / ("parent." + std::to_string(started)))));
    const long left = std::stol(fixtures::ReadFile(Tools() / ("child." + std::to_string(started))));
    EXPECT_EQ(::kill(static_cast<pid_t>(left), SIGKILL), 0);
    Adopting::WaitForEnd(left);
  }
  EXPECT_NE(fixtures::ReadFile(Tools() / "ztb.ini").find(q.string()), std::string::npos);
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
  LetGo(AwaitConverter());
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
  LetGo(AwaitConverter());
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
                         (Tools() / "ztb.ini").string() + ": " + platform::SystemReasonText(EACCES)),
            std::string::npos)
      << output_;
  // Then whose the file and the folder are, and what the program folder's administrator must do.
  EXPECT_NE(output_.find(platform::SystemReasonText(EACCES) + " (" + (Tools() / "ztb.ini").string() +
                         ": owner root, group root, mode 0"),
            std::string::npos)
      << output_;
  EXPECT_NE(output_.find("; " + Tools().string() + ": owner root, group root, mode 0755): every user who exports"),
            std::string::npos)
      << output_;
  EXPECT_NE(output_.find("the program folder's administrator must allow that to each of them"), std::string::npos)
      << output_;
  EXPECT_NE(output_.find("\"handoff\":false"), std::string::npos) << output_;
  EXPECT_EQ(output_.find("转换完毕!"), std::string::npos) << output_;
  EXPECT_TRUE(Converters().empty());
}

// A link, or a folder, at ztb.ini, put there by another user who may write 集成工具: the export of a
// user who may write 集成工具 too is refused naming it, with its file written, and nothing is made,
// written or changed through it: a link to nothing makes no file where it points, a link to a file of
// the exporting user leaves that file as it was. (An export reads GxZb.QnSys, its mapping, long before
// the hand-off, and stops on one it cannot read.)
TEST_F(TwoUsersHandOffTest, ALinkOrAFolderAtAHandOffFileIsRefusedAndNothingIsMadeOrChangedThroughIt) {
  fs::permissions(Tools(), static_cast<fs::perms>(0777));
  const std::string mapping = fixtures::ReadFile(Tools() / "GxZb.QnSys");
  const fs::path elsewhere = Outputs() / "elsewhere";
  fs::create_directories(elsewhere);
  fs::permissions(elsewhere, static_cast<fs::perms>(0777));
  const fs::path missing = elsewhere / "missing.ini";
  const fs::path own = elsewhere / "own.ini";
  const std::string own_text = "[own]\r\nkeep=1\r\n";
  fixtures::WriteFile(own, own_text);
  ASSERT_EQ(::chown(own.c_str(), kOtherUser, kOtherUser), 0);
  fs::permissions(own, static_cast<fs::perms>(0644));
  struct Case {
    const char* file;
    std::optional<fs::path> link;  // none: a folder
    std::string said;
  };
  const Case cases[] = {
      {"ztb.ini", missing, " is a link to " + missing.string()},
      {"ztb.ini", own, " is a link to " + own.string()},
      {"ztb.ini", std::nullopt, " is a folder"},
  };
  fixtures::KdxmlIo other;
  other.user = kOtherUser;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + c.said);
    // Both files as an installation has them, every user's to read and replace; then the one planted.
    for (const auto& [file, text] : {std::pair<const char*, std::string>{"GxZb.QnSys", mapping}, {"ztb.ini", ""}}) {
      fs::remove_all(Tools() / file);
      fixtures::WriteFile(Tools() / file, text);
      fs::permissions(Tools() / file, static_cast<fs::perms>(0666));
    }
    const fs::path planted = Tools() / c.file;
    fs::remove(planted);
    if (c.link) fs::create_symlink(*c.link, planted);
    else fs::create_directory(planted);
    const fs::path out = Outputs() / "u.gxzb";
    EXPECT_EQ(Run({"export", "U", out.string(), "--kind", "tender", "--continue", "--overwrite", "--json"}, other), 1)
        << output_;
    EXPECT_NE(output_.find("文件已写出（" + out.string() + "），但未交给转换程序：" + planted.string() + c.said),
              std::string::npos)
        << output_;
    EXPECT_NE(output_.find("\"handoff\":false"), std::string::npos) << output_;
    EXPECT_FALSE(fs::exists(fs::symlink_status(missing)));
    EXPECT_EQ(fixtures::ReadFile(own), own_text);
    EXPECT_EQ(fs::status(own).permissions(), static_cast<fs::perms>(0644));
    if (c.link) {
      EXPECT_TRUE(fs::is_symlink(planted));
      EXPECT_EQ(fs::read_symlink(planted), *c.link);
    } else {
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(planted)));
    }
    EXPECT_TRUE(Converters().empty());
  }
}

// Two users A and B of one group, in a program folder set up for them as the README shows: 用户文件,
// TMP and 集成工具 the group's, 2775; each imports and recalculates a project of their own.
class OneGroupHandOffTest : public ExportHandOffTest {
 protected:
  static constexpr unsigned kGroup = 4100;
  static constexpr unsigned kUserA = 4101;
  static constexpr unsigned kUserB = 4102;

  void SetUp() override {
    if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv"))
      GTEST_SKIP() << "needs root and setpriv to run a command as another user";
    ExportHandOffTest::SetUp();
    if (HasFatalFailure()) return;
    for (const char* shared : {"用户文件", "TMP", "集成工具"}) {
      const fs::path folder = Root() / shared;
      ASSERT_EQ(::lchown(folder.c_str(), static_cast<uid_t>(-1), kGroup), 0);
      for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        ASSERT_EQ(::lchown(entry.path().c_str(), static_cast<uid_t>(-1), kGroup), 0);
      ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
    }
    for (const auto& [user, number] : {std::pair{kUserA, "A"}, std::pair{kUserB, "B"}}) {
      ASSERT_EQ(Run({"import", File("t.gxzb"), "--project-no", number}, As(user, 002)), 0) << output_;
      ASSERT_EQ(Run({"host-recalc", number}, As(user, 002)), 0) << output_;
    }
  }

  static fixtures::KdxmlIo As(unsigned user, unsigned umask) {
    fixtures::KdxmlIo io;
    io.user = user;
    io.group = kGroup;
    io.umask = umask;
    return io;
  }
  std::vector<std::string> Export(const std::string& number) const {
    return {"export", number, (Outputs() / (number + ".gxzb")).string(), "--kind", "tender", "--continue", "--json"};
  }
};

// A's first export under umask 077 replaces both hand-off files with the mode and group they had, so
// B's export after it is handed over.
TEST_F(OneGroupHandOffTest, ASecondUsersExportIsHandedOverAfterTheFirstUsersExportUnderUmask077) {
  struct stat installed[2] {};
  const char* const files[] = {"ztb.ini", "GxZb.QnSys"};
  for (int i = 0; i < 2; ++i) ASSERT_EQ(::stat((Tools() / files[i]).c_str(), &installed[i]), 0) << files[i];
  ASSERT_EQ(Run(Export("A"), As(kUserA, 077)), 0) << output_;
  LetGo(AwaitConverter());
  WaitForTheLastConverter();
  ForgetConverters();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(files[i]);
    struct stat replaced {};
    ASSERT_EQ(::stat((Tools() / files[i]).c_str(), &replaced), 0);
    if (i == 0) {
      EXPECT_EQ(replaced.st_uid, kUserA);  // ztb.ini is replaced by every hand-off
    }
    EXPECT_EQ(replaced.st_mode & 07777, installed[i].st_mode & 07777);
    EXPECT_EQ(replaced.st_gid, kGroup);
  }
  ASSERT_EQ(Run(Export("B"), As(kUserB, 002)), 0) << output_;
  EXPECT_NE(output_.find("\"handoff\":true"), std::string::npos) << output_;
  EXPECT_NE(fixtures::ReadFile(Tools() / ("seen." + std::to_string(AwaitConverter()))).find("B.gxzb"),
            std::string::npos);
}

// A ztb.ini that B may not read (as an export of an installation without one made it under A's umask
// 077) is refused naming it, its owner and mode, and what the program folder's administrator must do.
TEST_F(OneGroupHandOffTest, AHandOffFileAUserMayNotReadIsRefusedNamingItsOwnerAndMode) {
  const fs::path handoff = Tools() / "ztb.ini";
  ASSERT_EQ(::chown(handoff.c_str(), kUserA, kGroup), 0);
  ASSERT_EQ(::chmod(handoff.c_str(), 0600), 0);
  EXPECT_EQ(Run(Export("B"), As(kUserB, 002)), 1) << output_;
  for (const std::string& said :
       {"但未交给转换程序：cannot lock " + handoff.string() + ": ",
        "(" + handoff.string() + ": owner 4101, group 4100, mode 0600; " + Tools().string() +
            ": owner root, group 4100, mode 2775): every user who exports reads GxZb.QnSys and ztb.ini",
        std::string("the program folder's administrator must allow that to each of them")})
    EXPECT_NE(output_.find(said), std::string::npos) << said << "\n" << output_;
  EXPECT_TRUE(Converters().empty());
}

// The converter runs as the user who exports. B, who may write 集成工具, puts a program of theirs at its
// name, or a link to one: A's export starts nothing of B's, keeps its file written and says it was not
// handed over, naming the converter, its kind, B and who may mend it; ztb.ini does not name the file.
TEST_F(OneGroupHandOffTest, AConverterAnotherUserPutAtItsNameIsNeverStarted) {
  const fs::path converter = Tools() / "PXmlC.exe";
  const fs::path installed = Tools() / "PXmlC.exe.installed";
  const fs::path ran = Outputs() / "ran-as";
  const fs::path script = Outputs() / "b-converter";
  const std::string text = "#!/bin/sh\nid -u > " + ran.string() + "\n";
  fixtures::WriteFile(script, text);
  ASSERT_EQ(::chown(script.c_str(), kUserB, kGroup), 0);
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  const std::string b = std::to_string(kUserB);
  struct Case {
    const char* planted;
    bool link;
    std::string said;
  };
  const Case cases[] = {
      {"B's script", false, " is a file of user " + b + ": a program is started only from a file of this user's"},
      {"B's link", true,
       " is a link of user " + b + " (to " + script.string() + "): a link another user made is never followed"},
  };
  const fs::path out = Outputs() / "A.gxzb";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.planted);
    fs::rename(converter, installed);
    if (c.link) {
      fs::create_symlink(script, converter);
      ASSERT_EQ(::lchown(converter.c_str(), kUserB, kGroup), 0);
    } else {
      fs::copy_file(script, converter);
      ASSERT_EQ(::chown(converter.c_str(), kUserB, kGroup), 0);
      ASSERT_EQ(::chmod(converter.c_str(), 0755), 0);
    }
    const std::string handoff_before = fixtures::ReadFile(Tools() / "ztb.ini");
    EXPECT_EQ(Run(Export("A"), As(kUserA, 002)), 1) << output_;
    EXPECT_TRUE(fs::exists(out));
    EXPECT_NE(output_.find("文件已写出（" + out.string() + "），但未交给转换程序：" + converter.string() + c.said),
              std::string::npos)
        << output_;
    EXPECT_NE(output_.find("; it stands for the program folder's converter PXmlC.exe, which every export starts: "
                           "only its owner " + b + " or the administrator may change it"),
              std::string::npos)
        << output_;
    EXPECT_NE(output_.find("\"handoff\":false"), std::string::npos) << output_;
    EXPECT_NE(output_.find("\"converter_started\":false"), std::string::npos) << output_;
    EXPECT_EQ(fixtures::ReadFile(Tools() / "ztb.ini"), handoff_before);
    EXPECT_FALSE(fs::exists(ran));
    EXPECT_TRUE(Converters().empty());
    fs::remove(converter);
    fs::rename(installed, converter);
    fs::remove(out);
  }
}

// A converter its group may write (the administrator's own, made 0775) is never started: any member
// could have rewritten it. A's export keeps its file written and says it was not handed over, naming the
// converter, what lets others change it and the way on.
TEST_F(OneGroupHandOffTest, AConverterTheGroupMayWriteIsNeverStarted) {
  const fs::path converter = Tools() / "PXmlC.exe", out = Outputs() / "A.gxzb";
  ASSERT_EQ(::chmod(converter.c_str(), 0775), 0);
  const std::string handoff_before = fixtures::ReadFile(Tools() / "ztb.ini");
  EXPECT_EQ(Run(Export("A"), As(kUserA, 002)), 1) << output_;
  EXPECT_TRUE(fs::exists(out));
  EXPECT_NE(output_.find("文件已写出（" + out.string() + "），但未交给转换程序：" + converter.string() +
                         " is a program others may change: its mode 0775 lets its group " + std::to_string(kGroup) +
                         " write it: "),
            std::string::npos)
      << output_;
  EXPECT_NE(output_.find("(chmod go-w " + converter.string() + ")"), std::string::npos) << output_;
  EXPECT_NE(output_.find("\"handoff\":false"), std::string::npos) << output_;
  EXPECT_EQ(fixtures::ReadFile(Tools() / "ztb.ini"), handoff_before);
  EXPECT_TRUE(Converters().empty());
}

// The converter started is the file judged: B's program put at its name after the judgement, while A's
// export goes on to write ztb.ini, never runs; the installation's converter is handed the file.
TEST_F(OneGroupHandOffTest, AConverterPutAtItsNameAfterTheJudgementNeverRuns) {
  const fs::path converter = Tools() / "PXmlC.exe";
  const fs::path ran = Outputs() / "ran-as";
  fixtures::KdxmlIo io = As(kUserA, 002);
  io.output = scratch_.path() / "a.txt";
  const int pid = fixtures::StartKdxmlHeldAt(
      {"--root", Root().string(), "export", "A", (Outputs() / "A.gxzb").string(), "--kind", "tender", "--continue",
       "--json"},
      io, "converter-judged");
  ASSERT_GT(pid, 0) << fixtures::ReadFile(io.output);
  fs::rename(converter, Tools() / "PXmlC.exe.old");
  fixtures::WriteFile(converter, "#!/bin/sh\nid -u > " + ran.string() + "\n");
  ASSERT_EQ(::chown(converter.c_str(), kUserB, kGroup), 0);
  ASSERT_EQ(::chmod(converter.c_str(), 0755), 0);
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  EXPECT_EQ(fixtures::WaitKdxml(pid), 0) << fixtures::ReadFile(io.output);
  const long started = AwaitConverter();
  LetGo(started);
  WaitForTheLastConverter();
  EXPECT_NE(fixtures::ReadFile(Tools() / ("seen." + std::to_string(started))).find("A.gxzb"), std::string::npos);
  EXPECT_FALSE(fs::exists(ran));
}

}  // namespace
