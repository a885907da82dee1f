// What the host program says sends the user the right way: the first thing said is what is wrong, a
// printed command runs as printed, a refusal is not followed by words that blame the input, and a line
// that says what was made names it in full. One row per rule, each run as a user runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/import_marker.h"
#include "common/ini.h"
#include "fixtures/ended_process.h"
#include "fixtures/host_installation.h"
#include "fixtures/sample_file.h"
#include "fixtures/scratch_folder.h"
#include "platform/db/connection.h"

namespace {

namespace fs = std::filesystem;
using fixtures::ReadFile;
using fixtures::WriteFile;
using Settings = std::vector<std::pair<std::string, std::string>>;

constexpr unsigned kNobody = 65534;

struct HostRun {
  int status = -1;
  std::string out;
  std::string err;
  std::string Both() const { return out + err; }
};

// The text between `before` and the next `after` in `text`; empty when `before` is not there.
std::string Between(const std::string& text, const std::string& before, const std::string& after) {
  const std::size_t start = text.find(before);
  if (start == std::string::npos) return {};
  const std::size_t from = start + before.size();
  return text.substr(from, text.find(after, from) - from);
}

// Gives a file or folder the last-write date of a day at noon, local time.
void DateOf(const fs::path& path, int year, int month, int day) {
  std::tm noon{};
  noon.tm_year = year - 1900;
  noon.tm_mon = month - 1;
  noon.tm_mday = day;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  const timespec when{std::mktime(&noon), 0};
  const timespec times[2] = {when, when};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A program folder whose path holds a blank, with a project "工程 一" imported from a control-price file
// and not recalculated, and a tender, a bid and a bid with one fault beside it.
class UserMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Kdxml({"--root", root.string(), "init-host"}).status, 0);
    fixtures::WriteSample(tender, fixtures::SmallSample(hostgen::SampleKind::kTender));
    fixtures::WriteSample(bid, fixtures::SmallSample(hostgen::SampleKind::kBid));
    fixtures::WriteSample(control_price, fixtures::SmallSample(hostgen::SampleKind::kControlPrice));
    std::string faulty = ReadFile(bid);
    const std::string total = "投标报价=\"";
    faulty.replace(faulty.find(total), total.size(), total + "1");
    WriteFile(faulty_bid, faulty);
    ASSERT_EQ(OnRoot({"import", control_price.string(), "--control-price", "--project-no", "工程 一"}).status, 0);
    // `kdxml` on the PATH of the shell that runs a printed command.
    fs::create_directories(bin);
    fs::create_symlink(KDXML_HOST_PATH, bin / "kdxml");
  }

  HostRun Kdxml(const std::vector<std::string>& arguments, const std::string& input = "",
                const Settings& settings = {}) {
    fixtures::KdxmlIo io = Io(input, settings);
    HostRun run;
    run.status = fixtures::RunKdxml(arguments, io);
    return Read(run);
  }
  HostRun OnRoot(std::vector<std::string> arguments, const std::string& input = "", const Settings& settings = {}) {
    arguments.insert(arguments.begin(), {"--root", root.string()});
    return Kdxml(arguments, input, settings);
  }

  // Runs a command line as printed through /bin/sh in the scratch folder, `kdxml` on its PATH.
  HostRun InShell(const std::string& command) {
    const fixtures::KdxmlIo io = Io("", {});
    std::vector<std::string> environment = {"PATH=" + bin.string() + ":/usr/bin:/bin",
                                            "KDXML_DRIVE_C=" + (scratch.path() / "c").string()};
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string shell = "/bin/sh", option = "-c", line = command;
    char* argv[] = {shell.data(), option.data(), line.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, io.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, io.error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, io.directory.c_str());
    pid_t pid = -1;
    HostRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) == 0) run.status = fixtures::WaitKdxml(pid);
    posix_spawn_file_actions_destroy(&actions);
    return Read(run);
  }

  // Runs kdxml on the program folder as a user who may not write its staging folders: as root, the
  // user nobody (through setpriv, as every test that runs another user does); else the test's own user,
  // the folder made read-only.
  HostRun AsUserWhoMayNotWrite(const fs::path& staging, const std::vector<std::string>& arguments) {
    if (geteuid() != 0) {
      fs::permissions(staging, fs::perms::owner_read | fs::perms::owner_exec);
      HostRun run = OnRoot(arguments);
      fs::permissions(staging, fs::perms::owner_all, fs::perm_options::add);
      return run;
    }
    fixtures::KdxmlIo io = Io("", {});
    io.user = kNobody;
    std::vector<std::string> words = {"--root", root.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    HostRun run;
    run.status = fixtures::RunKdxml(words, io);
    return Read(run);
  }
  // Why the program cannot be run here as the other user of AsUserWhoMayNotWrite; empty when it can.
  // The user nobody cannot start a program, or reach a program folder, that lies below a folder only
  // its owner may enter (a build folder in root's home, mode 700).
  std::string WhyNoOtherUser() {
    if (geteuid() != 0) return {};
    if (!fs::exists("/usr/bin/setpriv")) return "no setpriv to run a command as the user nobody";
    fixtures::KdxmlIo io = Io("", {});
    io.user = kNobody;
    const int status = fixtures::RunKdxml({"--root", root.string(), "info"}, io);
    if (status == 0) return {};
    return "the user nobody cannot run " + std::string(KDXML_HOST_PATH) + " on " + root.string() + " (exit " +
           std::to_string(status) + ": " + ReadFile(scratch.path() / "err.txt") +
           "): the program or the program folder lies below a folder that user may not enter";
  }

  fs::path Projects() const { return root / "用户文件"; }
  // The folder of the one unit of project `number`.
  fs::path UnitOf(const std::string& number) const {
    for (const auto& entry : fs::directory_iterator(Projects() / number))
      if (fs::exists(entry.path() / "工程库.DB")) return entry.path();
    return {};
  }

  fixtures::ScratchFolder scratch;
  fs::path root = scratch.path() / "程序 目录";
  fs::path bin = scratch.path() / "bin";
  fs::path tender = scratch.path() / "招标.gxzb";
  fs::path bid = scratch.path() / "投标.gxtb";
  fs::path faulty_bid = scratch.path() / "有误.gxtb";
  fs::path control_price = scratch.path() / "控制价.gxtb";

 private:
  fixtures::KdxmlIo Io(const std::string& input, const Settings& settings) {
    fixtures::KdxmlIo io;
    io.input = scratch.path() / "input.txt";
    WriteFile(io.input, input);
    io.output = scratch.path() / "out.txt";
    io.error = scratch.path() / "err.txt";
    io.directory = scratch.path();
    io.environment = {{"KDXML_DRIVE_C", (scratch.path() / "c").string()}};
    io.environment.insert(io.environment.end(), settings.begin(), settings.end());
    return io;
  }
  HostRun Read(HostRun run) {
    run.out = ReadFile(scratch.path() / "out.txt");
    run.err = ReadFile(scratch.path() / "err.txt");
    return run;
  }
};

TEST_F(UserMessages, SendTheUserTheRightWay) {
  struct Case {
    const char* point;
    std::function<HostRun()> run;  // makes what the case needs, then runs the command
    int status;
    std::vector<std::string> said;    // in what it printed
    std::vector<std::string> unsaid;  // nowhere in what it printed
    std::function<void(const HostRun&)> then = {};
    std::function<std::string()> skip = {};  // why the case cannot run here; empty when it can
  };
  const std::string quoted_root = "'" + root.string() + "'";
  // A printed command that the shell runs as printed.
  const auto runs_in_a_shell = [this](const std::string& command, const std::string& done) {
    const HostRun pasted = InShell(command);
    EXPECT_EQ(pasted.status, 0) << command << "\n" << pasted.Both();
    EXPECT_NE(pasted.out.find(done), std::string::npos) << command << "\n" << pasted.Both();
  };
  // A pre-check refused at a staging folder: that refusal is the error, and nothing said after it
  // blames the file.
  const auto ends_at_the_staging_folder = [](const std::string& reason) {
    return [reason](const HostRun& run) {
      const nlohmann::json result = nlohmann::json::parse(run.out);
      const std::string error = result["error"];
      EXPECT_NE(error.find(reason), std::string::npos) << run.out;
      const std::string last = result["messages"].back();
      EXPECT_TRUE(last.ends_with(error)) << run.out;
    };
  };
  const std::vector<std::string> blames_the_file = {"请导入投标文件或控制价文件", "was not loaded", "模板库"};

  // The folders and files the cases below make; their names are known beforehand.
  std::string staging;  // the bid's staging folder of the pre-check window, known once it is made
  pid_t holder = -1;
  const std::string cut_size = [&] {
    const std::string bytes = ReadFile(tender);
    std::size_t cut = bytes.size() / 2;
    while ((static_cast<unsigned char>(bytes[cut]) & 0xC0) != 0x80) ++cut;  // inside a character
    WriteFile(scratch.path() / "断.gxzb", bytes.substr(0, cut));
    return std::to_string(cut);
  }();
  const fs::path upgrade_folder = scratch.path() / "旧工程";
  const fs::path listed_folder = scratch.path() / "列出";

  const Case cases[] = {
      {"1: the recalculation a project needs, as a command the shell runs",
       [&] { return OnRoot({"export", "工程 一", "t.gxzb", "--kind", "tender"}); }, 1,
       {"run `kdxml --root " + quoted_root + " host-recalc '工程 一'` first"}, {},
       [&](const HostRun& run) { runs_in_a_shell(Between(run.err, "run `", "`"), "recalculated"); }},
      {"1: the project property an export found empty, as a command the shell runs",
       [&] { return OnRoot({"export", "工程 一", "b.gxtb", "--kind", "bid", "--continue"}); }, 1,
       {"kdxml --root " + quoted_root + " project-archive '工程 一' --set 施工单位=..."}, {},
       [&](const HostRun& run) {
         runs_in_a_shell(Between(run.err, "项目经理为空! the project property 项目经理 holds it: ", "\n"), "");
       }},
      {"1: a stopped recalculation names the command that completes it, --root and all",
       [&] {
         const std::string project = (Projects() / "工程 一").string();
         EXPECT_TRUE(fixtures::InEndedProcess([&] { return MarkRecalculationStarted(project); }));
         return OnRoot({"check", "工程 一"});
       },
       1, {"请重新计算工程：kdxml --root " + quoted_root + " host-recalc '工程 一'。"}, {},
       [&](const HostRun& run) { runs_in_a_shell(Between(run.err, "请重新计算工程：", "。"), "recalculated"); }},
      {"2: the file to import, given second, is named as missing",
       [&] { return OnRoot({"import-headless", (Projects() / "X").string(), control_price.string()}); }, 1,
       {"kdxml: 无法读取文件“" + (Projects() / "X").string() + "”：文件不存在"}, {"--overwrite"}},
      {"2: a folder given where the file to import is wanted",
       [&] { return OnRoot({"import-headless", Projects().string(), (Projects() / "Y").string()}); }, 1,
       {"kdxml: 无法读取文件“" + Projects().string() + "”：这是一个文件夹，不是文件"}, {"--overwrite"}},
      {"2: an archive that is not there, before the quantity rule is asked",
       [&] { return OnRoot({"convert", "import", "无此.V17"}); }, 1,
       {"kdxml: 无法读取文件“" + (scratch.path() / "无此.V17").string() + "”：文件不存在"},
       {"工程量小数位", "工程文件不正确"}},
      {"3: help whatever a setting holds", [&] { return Kdxml({"--help"}, "", {{"KDXML_LOCK_WAIT", "abc"}}); }, 0,
       {"Usage:"}, {"KDXML_LOCK_WAIT"}},
      {"3: the version whatever a setting holds",
       [&] { return Kdxml({"--version"}, "", {{"KDXML_ARCHIVE_SECONDS", "x"}}); }, 0, {"kdxml "},
       {"KDXML_ARCHIVE_SECONDS"}},
      {"4: each count of the pre-check window beside its tab's caption",
       [&] {
         return OnRoot({"ui"}, "预检招投标文件\nRzBitBtn1\n" + faulty_bid.string() + "\nRzBitBtn2\n" +
                                   tender.string() + "\nRzBitBtn3\n!\n!\n");
       },
       0, {"  计算错误检查 检查错误汇总：1\n", "  清单单价为零 检查错误汇总：0\n"}, {"\n  检查错误汇总："}},
      {"4: the end of the input at a file dialog names the dialog",
       [&] { return OnRoot({"ui"}, "预检招投标文件\nRzBitBtn1\n"); }, 1,
       {"the input ended at the question “open 投标文件或控制价文件(*.GXTB)|备案文件_区标准(*.XML)”"}, {}},
      {"5: a file cut inside a character is cut short", [&] { return OnRoot({"browse", "断.gxzb"}); }, 1,
       {"文件不完整，内容在结尾处中断（第 " + cut_size + " 字节处）"}, {"UTF-8"}},
      {"6: a pack names its archive in full", [&] { return OnRoot({"pack-project", "工程 一", "包.V17"}); }, 0,
       {"project 工程 一 packed into " + (scratch.path() / "包.V17").string() + "\n"}, {}},
      {"6: an archive import names its project folder in full",
       [&] {
         fs::create_directories(scratch.path() / "转换");
         return OnRoot({"convert", "import", "包.V17", "--host-version", "16", "--rule", "国标", "--target", "转换"});
       },
       0, {"project imported into " + (scratch.path() / "转换" / "包").string() + "\n"}, {}},
      {"7: a stopped upgrade names the projects it never reached",
       [&] {
         for (const char* name : {"A1", "C0", "O1"})
           EXPECT_EQ(Kdxml({"make-project", (upgrade_folder / name).string(), "--version", "V2010", "--units", "1"})
                         .status,
                     0);
         // C0 stops the upgrade: its unit lacks a table the upgrade rebuilds.
         for (const auto& unit : fs::directory_iterator(upgrade_folder / "C0"))
           if (fs::exists(unit.path() / "工程库.DB")) {
             platform::db::Connection work;
             work.open((unit.path() / "工程库.DB").string());
             work.exec("DROP TABLE \"算量表\"");
           }
         DateOf(upgrade_folder / "A1", 2020, 1, 3);
         DateOf(upgrade_folder / "C0", 2020, 1, 2);
         DateOf(upgrade_folder / "O1", 2020, 1, 1);
         return OnRoot({"convert", "upgrade", "A1", "C0", "O1", "--folder", upgrade_folder.string(), "--rule",
                        "国标", "--host-version", "16"});
       },
       1, {"kdxml: the upgrade stopped at C0; upgraded before it: A1; not reached: O1\n"}, {}},
      {"8: a staging folder in use ends the pre-check with its refusal",
       [&] {
         fixtures::KdxmlIo io;
         io.output = scratch.path() / "holder.txt";
         io.environment = {{"KDXML_CRASH_AFTER", "2"}, {"KDXML_KILL_SIGNAL", "STOP"}};
         holder = fixtures::StartKdxml({"--root", root.string(), "browse", bid.string(), "--slot", "1"}, io);
         int status = 0;
         EXPECT_EQ(waitpid(holder, &status, WUNTRACED), holder);
         EXPECT_TRUE(WIFSTOPPED(status)) << ReadFile(io.output);
         for (const auto& entry : fs::directory_iterator(root / "TMP"))
           if (entry.path().filename().string().ends_with("_1")) staging = entry.path().string();
         HostRun run = OnRoot({"precheck", bid.string(), "--json"}, "", {{"KDXML_LOCK_WAIT", "0"}});
         kill(holder, SIGCONT);
         EXPECT_EQ(fixtures::WaitKdxml(holder), 0);
         return run;
       },
       1, {" is in use by process "}, blames_the_file,
       [&](const HostRun& run) {
         ends_at_the_staging_folder(staging + " is in use by process " + std::to_string(holder) + " (")(run);
       }},
      {"8: a staging folder the user may not write ends the pre-check naming it and why",
       [&] { return AsUserWhoMayNotWrite(staging, {"precheck", bid.string(), "--json"}); }, 1, {"没有访问权限"},
       blames_the_file, [&](const HostRun& run) { ends_at_the_staging_folder(staging)(run); },
       [&] { return WhyNoOtherUser(); }},
      {"9: a column a unit's table lacks is named with its file",
       [&] {
         platform::db::Connection work;
         work.open((UnitOf("工程 一") / "工程库.DB").string());
         work.exec("ALTER TABLE 工料机 DROP COLUMN 输出");
         work.close();
         return OnRoot({"check", "工程 一"});
       },
       1,
       {"数据库出错（单位工程 " + UnitOf("工程 一").filename().string() + "：" +
        (UnitOf("工程 一") / "工程库.DB").string() + "）：表 工料机 缺少列 输出"},
       {}},
      {"10: a name of blanks only in the browse window's open dialog does nothing",
       [&] { return OnRoot({"ui"}, "3\ny\n1\n   \n!\n!\n"); }, 0, {"== 浏览招投标文件 =="},
       {"无法读取文件", ".gxtb”"}},
      {"10: a listing leaves the project folder's date as it was",
       [&] {
         EXPECT_EQ(Kdxml({"make-project", (listed_folder / "甲").string(), "--version", "V16", "--units", "1"}).status,
                   0);
         // Copied from elsewhere: its recorded number is another, which the listing writes anew.
         IniWriteString((listed_folder / "甲" / "000.GC").string(), "工程档案", "工程号", "乙");
         DateOf(listed_folder / "甲", 2018, 11, 19);
         EXPECT_EQ(OnRoot({"convert", "list", "--folder", listed_folder.string(), "--host-version", "16"}).status, 0);
         return OnRoot({"convert", "list", "--folder", listed_folder.string(), "--host-version", "16"});
       },
       0, {" 甲 ", " 19827 "}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    if (const std::string reason = c.skip ? c.skip() : std::string(); !reason.empty()) {
      std::cout << "[  SKIPPED ] case \"" << c.point << "\": " << reason << std::endl;
      continue;
    }
    const HostRun run = c.run();
    EXPECT_EQ(run.status, c.status) << run.Both();
    for (const std::string& said : c.said) EXPECT_NE(run.Both().find(said), std::string::npos) << said << "\n" << run.Both();
    for (const std::string& unsaid : c.unsaid)
      EXPECT_EQ(run.Both().find(unsaid), std::string::npos) << unsaid << "\n" << run.Both();
    if (c.then) c.then(run);
  }
}

}  // namespace
