// Commands killed part-way, as a machine or a user stops them. Each command runs in a child process
// that kills itself (SIGKILL) at its N-th durable step, a database commit or an INI file replaced
// (KDXML_CRASH_AFTER), at points spread over all of its steps; the export is also stopped by SIGINT
// there, as Ctrl-C stops it, and must end through its cleanup leaving no file of its own behind. Afterwards
// the program folder must be as before or complete and consistent: every database outside a half-built import
// opens and passes its integrity check, every archive file (000.GC) outside one keeps its [工程档案], every
// INI file ends with a whole line, and the next export either writes the bytes a clean run writes (before or
// after the command) or refuses with a message. The projects themselves are as before the command or as a
// clean run leaves them, all of them together, or carry the mark of unfinished work (never the upgrades:
// they work on a copy and put it in place whole).
//
// A second test kills each command at random instants instead (KDXML_KILL_AFTER_US: wherever it then
// stands, 7z included, half of the rounds with its whole process group as a machine stop does). Each
// round is checked as above; a project left marked is refused by the commands that open it with the
// mark's message; and the next run (the marked projects deleted, as the mark's message asks, and the
// command run again) gives the clean result and leaves nothing of the stopped process behind. CI runs a
// few rounds per command; KDXML_CRASH_ROUNDS sets more by hand (KDXML_CRASH_SEED repeats a run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/import_marker.h"
#include "fixtures/host_installation.h"
#include "fixtures/project_digest.h"
#include "fixtures/scratch_folder.h"
#include "platform/db/connection.h"
#include "platform/ini.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;
using Command = std::vector<std::string>;

// How many points of a command are killed at, spread evenly over its steps (first and last included).
constexpr int kPointsPerCommand = 6;

struct Scenario {
  const char* name;
  std::vector<Command> setup;      // run cleanly once; the folder they leave is "before"
  Command killed;                  // the command stopped part-way
  std::vector<Command> follow_up;  // what the user runs next; the last is the export checked
  std::vector<std::string> made;   // the projects (of 用户文件) the command makes, deleted before a rerun
  // False for a command whose only promise is its file: the export refreshes derived keys of the units'
  // descriptors (each file whole), which every export writes again.
  bool projects_checked = true;
  // The command works on a copy and puts it in place whole: a stop never leaves a project marked.
  bool never_marked = false;
  // Rounds of the random-kill test in CI (KDXML_CRASH_ROUNDS sets more for every command).
  int rounds = 2;
  // The stop's signal: "KILL" as a machine stop, "INT" as Ctrl-C (the command ends through its cleanup,
  // exit 1).
  const char* stop_signal = "KILL";
};

// A name a process gives what it writes before it is whole or what it removes at its end: private
// folders, files written under a temporary name, lock files.
bool IsScratchName(const std::string& name) {
  if (name.starts_with("kdxml-") || name.starts_with(".kdxml-") || name.ends_with(".lock") ||
      name.ends_with("-journal") || name.ends_with(".recalc"))
    return true;
  // "<file>.part<pid>", "<file>.tmp<pid>", each also with "-<random letters>" after the pid.
  std::string tagged = name;
  if (const std::size_t dash = tagged.rfind('-'); dash != std::string::npos && dash + 1 < tagged.size() &&
                                                   dash > 0 && std::isdigit(static_cast<unsigned char>(tagged[dash - 1])))
    tagged.erase(dash);
  const std::size_t digits = tagged.find_last_not_of("0123456789");
  if (digits == std::string::npos || digits + 1 == tagged.size()) return false;
  const std::string head = tagged.substr(0, digits + 1);
  return head.ends_with(".part") || head.ends_with(".tmp");
}

std::string ToLower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A name that holds the id of the process that made it ("[.]kdxml-<kind>-<pid>-...", "<file>.part<pid>"):
// what a process leaves when it is killed.
bool IsProcessTaggedName(const std::string& name) {
  if (!IsScratchName(name) || name.ends_with(".lock") || name.ends_with("-journal")) return false;
  if (!name.starts_with("kdxml-") && !name.starts_with(".kdxml-")) return true;
  const std::size_t kind_end = name.find('-', name.find('-') + 1);
  if (kind_end == std::string::npos) return false;
  const std::size_t digits_end = name.find_first_not_of("0123456789", kind_end + 1);
  return digits_end > kind_end + 1 && (digits_end == std::string::npos || name[digits_end] == '-');
}

class CrashRun {
 public:
  explicit CrashRun(const Scenario& scenario) : scenario_(scenario) {
    EXPECT_EQ(Run({"init-host"}), 0) << output_;
    for (const Command& command : scenario.setup) EXPECT_EQ(Run(command), 0) << output_;
    fs::copy(root(), before_.path() / "root", fs::copy_options::recursive);
  }

  fs::path root() const { return scratch_.path() / "root"; }

  fs::path temp() const { return scratch_.path() / "tmp"; }

  // Runs kdxml on the program folder; the exit status (-1 when killed), the output in output().
  int Run(Command arguments, std::vector<std::pair<std::string, std::string>> environment = {},
          bool own_process_group = false) {
    for (std::string& argument : arguments) {
      const std::size_t at = argument.find("<root>");
      if (at != std::string::npos) argument.replace(at, 6, root().string());
    }
    arguments.insert(arguments.begin(), {"--root", root().string()});
    fixtures::KdxmlIo io;
    io.output = scratch_.path() / "output.txt";
    io.environment = std::move(environment);
    io.environment.emplace_back("TMPDIR", temp().string());
    io.own_process_group = own_process_group;
    fs::create_directories(temp());
    const int status = fixtures::RunKdxml(arguments, io);
    output_ = fixtures::ReadFile(io.output);
    return status;
  }
  const std::string& output() const { return output_; }

  // The folder as the setup left it.
  void Restore() {
    fs::remove_all(root());
    fs::remove_all(temp());
    fs::copy(before_.path() / "root", root(), fs::copy_options::recursive);
  }

  // The number of durable steps the command takes when it runs to its end.
  int CountPoints() {
    const fs::path count = scratch_.path() / "points.txt";
    EXPECT_EQ(Run(scenario_.killed, {{"KDXML_CRASH_COUNT_FILE", count.string()}}), 0) << output_;
    return fs::exists(count) ? std::stoi(fixtures::ReadFile(count)) : 0;
  }

  // The follow-up commands; the bytes of the last one's file when it exited 0.
  std::optional<std::string> FollowUp() {
    std::optional<std::string> written;
    for (std::size_t i = 0; i < scenario_.follow_up.size(); ++i) {
      const int status = Run(scenario_.follow_up[i]);
      EXPECT_TRUE(status == 0 || status == 1) << "status " << status << "\n" << output_;
      if (i + 1 < scenario_.follow_up.size()) continue;
      if (status == 0) {
        written = fixtures::ReadFile(root() / "out.xml");
      } else {
        EXPECT_FALSE(output_.empty()) << "an export that refuses says why";
      }
    }
    return written;
  }

 private:
  const Scenario& scenario_;
  fixtures::ScratchFolder scratch_, before_;
  std::string output_;
};

bool InHalfBuiltProject(const fs::path& file, const fs::path& root) {
  for (fs::path folder = file.parent_path(); folder != root && folder.has_relative_path();
       folder = folder.parent_path())
    if (HalfBuiltProjectMessage(folder.string())) return true;
  return false;
}

// What is wrong with the folder after a stop; empty when it is consistent.
std::vector<std::string> Inconsistencies(const fs::path& root) {
  std::vector<std::string> found;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    // A stopped command's private folder is no project: what a killed archiver left half written there
    // is removed by the next run, and the user never opens it.
    if (it->is_directory() && IsScratchName(it->path().filename().string())) {
      it.disable_recursion_pending();
      continue;
    }
    const fs::directory_entry& entry = *it;
    if (!entry.is_regular_file()) continue;
    const fs::path& file = entry.path();
    const std::string name = file.lexically_relative(root).string();
    const std::string extension = ToLower(file.extension().string());
    if (InHalfBuiltProject(file, root)) continue;
    if (extension == ".db") {
      try {
        platform::db::Connection connection;
        connection.open(file.string(), platform::db::OpenMode::kExisting);
        platform::db::Statement check = connection.prepare("PRAGMA integrity_check");
        if (!check.step() || check.column(0).as_text() != "ok")
          found.push_back(name + ": integrity check fails");
      } catch (const std::exception& error) {
        found.push_back(name + ": " + error.what());
      }
    } else if (extension == ".ini" || extension == ".gc" || extension == ".gf") {
      const std::string bytes = fixtures::ReadFile(file);
      if (!bytes.empty() && bytes.back() != '\n') found.push_back(name + ": ends inside a line");
      if (ToLower(file.filename().string()) == "000.gc" &&
          !platform::IniDocument::FromBytes(bytes).HasSection("工程档案"))
        found.push_back(name + ": no [工程档案]");
    }
  }
  return found;
}

// What the user sees of the program folder: its files and every project of 用户文件 (its files and
// all rows of its databases), a marked project as "<marked>"; scratch names left out. Taken after
// Inconsistencies, which rolled back what a stopped transaction left.
using State = std::map<std::string, std::string>;

std::string ProjectState(const fs::path& project, const fs::path& copy_folder) {
  if (HalfBuiltProjectMessage(project.string())) return "<marked>";
  fs::remove_all(copy_folder);
  fs::create_directories(copy_folder);
  for (auto it = fs::recursive_directory_iterator(project); it != fs::recursive_directory_iterator(); ++it) {
    if (IsScratchName(it->path().filename().string())) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    const fs::path to = copy_folder / it->path().lexically_relative(project);
    if (it->is_directory())
      fs::create_directories(to);
    else
      fs::copy_file(it->path(), to);
  }
  return fixtures::ProjectDump(copy_folder);
}

// A project archive by its entries (names, sizes, checksums): 7z stores the times of the files it
// packs, so two packs of one project differ in their bytes.
std::string FileState(const fs::path& file) {
  const std::string extension = ToLower(file.extension().string());
  if (extension != ".v16" && extension != ".v17") return fixtures::ReadFile(file);
  const std::optional<std::string> archiver = platform::FindProgram("7z");
  if (!archiver) return fixtures::ReadFile(file);
  const platform::RunResult listing =
      platform::RunProgram(*archiver, {"l", "-slt", "-ba", "--", file.string()});
  std::string entries;
  for (std::size_t at = 0; at < listing.output.size();) {
    std::size_t end = listing.output.find('\n', at);
    if (end == std::string::npos) end = listing.output.size();
    const std::string line = listing.output.substr(at, end - at);
    if (line.starts_with("Path = ") || line.starts_with("Size = ") || line.starts_with("CRC = "))
      entries += line + "\n";
    at = end + 1;
  }
  return "exit " + std::to_string(listing.exit_code) + "\n" + entries;
}

State StateOf(const fs::path& root, const fs::path& copy_folder) {
  State state;
  for (const auto& entry : fs::directory_iterator(root))
    if (entry.is_regular_file() && !IsScratchName(entry.path().filename().string()))
      state[entry.path().filename().string()] = FileState(entry.path());
  const fs::path projects = root / "用户文件";
  for (const auto& entry : fs::directory_iterator(projects)) {
    const std::string name = entry.path().filename().string();
    if (IsScratchName(name)) continue;
    state["用户文件/" + name] =
        entry.is_directory() ? ProjectState(entry.path(), copy_folder) : FileState(entry.path());
  }
  return state;
}

// True when every entry of now is as in `was` (absent where it was absent) or a marked project. An
// archive the command removes once its project is in place (the upgrade of a .V16 archive) may still be
// there unchanged beside the complete project: nothing is lost, and the next upgrade gives the same.
bool AsIn(const State& now, const State& was, const State* removed_last = nullptr) {
  for (const auto& [name, value] : now) {
    if (value == "<marked>") continue;
    const auto found = was.find(name);
    if (found != was.end() && found->second == value) continue;
    const std::string extension = ToLower(fs::path(name).extension().string());
    if (found == was.end() && removed_last && (extension == ".v16" || extension == ".v17") &&
        removed_last->contains(name) && removed_last->at(name) == value)
      continue;
    return false;
  }
  for (const auto& [name, value] : was)
    if (!now.contains(name)) return false;
  return true;
}

// The entries that differ from both states, for the message of a failed check.
std::string Differences(const State& now, const State& before, const State& after) {
  std::string text;
  for (const auto& [name, value] : now) {
    const auto b = before.find(name), a = after.find(name);
    if ((b == before.end() || b->second != value) && (a == after.end() || a->second != value))
      text += name + " ";
  }
  for (const auto& [name, value] : before)
    if (!now.contains(name) && !after.contains(name)) text += name + "(gone) ";
  return text;
}

class CrashTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(CrashTest, AKilledCommandLeavesTheFolderAsBeforeOrComplete) {
  const Scenario& scenario = GetParam();
  const bool interrupt = std::string(scenario.stop_signal) == "INT";
  CrashRun run(scenario);
  // The exports a clean run gives before and after the command.
  const fs::path copy = run.temp().parent_path() / "state-copy";
  const State before_state = StateOf(run.root(), copy);
  const std::optional<std::string> before = run.FollowUp();
  run.Restore();
  const int points = run.CountPoints();
  ASSERT_GT(points, 0);
  const State after_state = StateOf(run.root(), copy);
  const std::optional<std::string> after = run.FollowUp();
  ASSERT_TRUE(after.has_value() || scenario.follow_up.empty()) << run.output();

  std::vector<int> kill_at;
  for (int i = 0; i < kPointsPerCommand; ++i)
    kill_at.push_back(1 + (points - 1) * i / (kPointsPerCommand - 1));
  kill_at.erase(std::unique(kill_at.begin(), kill_at.end()), kill_at.end());
  RecordProperty("durable_steps", points);
  RecordProperty("kill_points", static_cast<int>(kill_at.size()));
  for (const int point : kill_at) {
    SCOPED_TRACE(std::string(scenario.name) + " killed at point " + std::to_string(point) + " of " +
                 std::to_string(points));
    run.Restore();
    EXPECT_EQ(run.Run(scenario.killed, {{"KDXML_CRASH_AFTER", std::to_string(point)},
                                        {"KDXML_KILL_SIGNAL", scenario.stop_signal}}),
              interrupt ? 1 : -1)
        << run.output();
    if (interrupt) {
      // Ctrl-C's cleanup leaves nothing of the process behind, before any next run removes it.
      for (const fs::path& folder : {run.root(), run.temp()})
        for (const auto& entry : fs::recursive_directory_iterator(folder))
          EXPECT_FALSE(IsProcessTaggedName(entry.path().filename().string())) << entry.path();
    }
    EXPECT_EQ(Inconsistencies(run.root()), std::vector<std::string>{});
    const State now = StateOf(run.root(), copy);
    const bool held =
        !scenario.projects_checked || AsIn(now, before_state) || AsIn(now, after_state, &before_state);
    EXPECT_TRUE(held) << "neither as before nor complete: " << Differences(now, before_state, after_state);
    if (scenario.never_marked) {
      for (const auto& [name, value] : now) EXPECT_NE(value, "<marked>") << name;
    }
    const std::optional<std::string> next = run.FollowUp();
    if (next) {
      EXPECT_TRUE(next == before || next == after) << "the export wrote other bytes than a clean run";
    }
    for (const auto& entry : fs::directory_iterator(run.root()))
      EXPECT_EQ(entry.path().filename().string().find("out.xml.part"), std::string::npos) << entry.path();
  }
}

const Command kExport = {"export", "P", "<root>/out.xml", "--kind", "tender", "--continue", "--overwrite"};
const Command kTender = {"make-sample", "<root>/招标.gxzb", "--units", "2", "--items", "3"};
const Command kControlPrice = {
    "make-sample", "<root>/控制价.gxtb", "--control-price", "--units", "2", "--items", "3"};
const Command kImport = {"import", "<root>/招标.gxzb", "--project-no", "P"};
const Command kUpgradeAll = {"convert", "upgrade", "--all", "--host-version", "16", "--rule", "国标"};
const Command kConvertImport = {"convert", "import", "<root>/别处.V17", "--host-version", "16",
                                "--rule",  "国标"};
const Command kV17Archive = {
    "make-project", "<root>/别处.V17", "--version", "V17", "--units", "2", "--items", "3"};

std::vector<Scenario> Scenarios() {
  Command overwrite = kConvertImport;
  overwrite.push_back("--overwrite");
  return {
      Scenario{"import", {kTender}, kImport, {{"host-recalc", "P"}, kExport}, {"P"}},
      Scenario{"import_headless",
               {kControlPrice},
               {"import-headless", "<root>/控制价.gxtb", "<root>/用户文件/C"},
               {},
               {"C"}},
      Scenario{"host_recalc", {kTender, kImport}, {"host-recalc", "P"}, {kExport}, {}},
      Scenario{"export", {kTender, kImport, {"host-recalc", "P"}}, kExport, {kExport}, {}, false},
      Scenario{"export_ctrl_c",
               {kTender, kImport, {"host-recalc", "P"}},
               kExport,
               {kExport},
               {},
               false,
               false,
               2,
               "INT"},
      Scenario{"project_archive",
               {kTender, kImport, {"host-recalc", "P"}},
               {"project-archive", "P", "--set", "施工单位=某建筑公司"},
               {kExport},
               {}},
      // An old project's first upgrade: a run to its end leaves what the next run finds nothing to
      // change in, so that the two agree.
      Scenario{"upgrade",
               {{"make-project", "<root>/用户文件/旧版工程", "--version", "V2010", "--units", "2", "--items",
                 "3"}},
               kUpgradeAll,
               {},
               {},
               true,
               true,
               6},
      // An archive of an upgraded project beside that project, and over a folder of its name whose third
      // unit it does not hold.
      Scenario{"upgrade_archive",
               {{"make-project", "<root>/用户文件/源", "--version", "V16", "--units", "2", "--items", "3"},
                kUpgradeAll,
                kUpgradeAll,
                {"pack-project", "源", "<root>/用户文件/旧版归档.V16"}},
               kUpgradeAll,
               {},
               {},
               true,
               true},
      Scenario{
          "upgrade_archive_over_folder",
          {{"make-project", "<root>/用户文件/源", "--version", "V16", "--units", "2", "--items", "3"},
           {"make-project", "<root>/用户文件/旧版归档", "--version", "V2010", "--units", "3", "--items", "2"},
           kUpgradeAll,
           kUpgradeAll,
           {"pack-project", "源", "<root>/用户文件/旧版归档.V16"}},
          kUpgradeAll,
          {},
          {},
          true,
          true},
      Scenario{"convert_import", {kV17Archive}, kConvertImport, {}, {"别处"}},
      Scenario{"convert_import_overwrite",
               {kV17Archive,
                {"make-project", "<root>/用户文件/别处", "--version", "V16", "--units", "3", "--items", "2"}},
               overwrite,
               {},
               {}},
      Scenario{"pack_project",
               {kControlPrice,
                {"import-headless", "<root>/控制价.gxtb", "<root>/用户文件/控制价"},
                {"project-archive", "控制价", "--set", "施工单位=某建筑公司"},
                {"pack-project", "控制价", "<root>/控制价.V17"},
                {"project-archive", "控制价", "--set", "施工单位=另一建筑公司"}},
               {"pack-project", "控制价", "<root>/控制价.V17", "--overwrite"},
               {},
               {}},
      Scenario{"pricing",
               {kTender,
                kControlPrice,
                {"import-headless", "<root>/控制价.gxtb", "<root>/用户文件/控制价"},
                {"pack-project", "控制价", "<root>/控制价.V17"}},
               {"import-pricing", "<root>/控制价.V17", "--tender", "<root>/招标.gxzb", "--project-no", "P"},
               {{"host-recalc", "P"}, kExport},
               {"P"}},
  };
}

std::string ScenarioName(const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Commands, CrashTest, ::testing::ValuesIn(Scenarios()), ScenarioName);

// The commands that open a project, each of which must refuse a marked one with the mark's message.
std::vector<Command> OpeningCommands(const std::string& project) {
  return {{"project-summary", project},
          {"check", project},
          {"export", project, "<root>/refused.xml", "--kind", "tender", "--continue", "--overwrite"},
          {"project-archive", project, "--set", "施工单位=某建筑公司"},
          {"pack-project", project, "<root>/refused.V17"}};
}

int RoundsPerCommand(const Scenario& scenario) {
  const char* text = std::getenv("KDXML_CRASH_ROUNDS");
  const int rounds = text ? std::atoi(text) : 0;
  return rounds > 0 ? rounds : scenario.rounds;
}

unsigned Seed() {
  const char* text = std::getenv("KDXML_CRASH_SEED");
  return text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : std::random_device{}();
}

class RandomKillTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(RandomKillTest, ARoundLeavesEachProjectAsBeforeCompleteOrRefusedAndTheNextRunIsClean) {
  const Scenario& scenario = GetParam();
  CrashRun run(scenario);
  const fs::path copy = run.temp().parent_path() / "state-copy";
  const State before = StateOf(run.root(), copy);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(run.Run(scenario.killed), 0) << run.output();
  const auto clean_run =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  const State after = StateOf(run.root(), copy);

  const unsigned seed = Seed();
  std::mt19937 random(seed);
  // Up to a fifth beyond the clean run's length: some rounds end before the kill.
  std::uniform_int_distribution<long long> instant(0, clean_run.count() * 6 / 5);
  const int rounds = RoundsPerCommand(scenario);
  int held = 0, as_before = 0, complete = 0, marked = 0;
  for (int round = 0; round < rounds; ++round) {
    const long long kill_after = instant(random);
    const bool whole_group = round % 2 == 1;
    SCOPED_TRACE(std::string(scenario.name) + " seed " + std::to_string(seed) + " round " +
                 std::to_string(round) + ": killed after " + std::to_string(kill_after) + " us" +
                 (whole_group ? " with its group" : ""));
    // What this round found wrong, named so that a failure says which promise broke.
    std::vector<std::string> problems;
    run.Restore();
    const int status = run.Run(scenario.killed,
                               {{"KDXML_KILL_AFTER_US", std::to_string(kill_after)},
                                {"KDXML_KILL_GROUP", whole_group ? "1" : "0"},
                                {"KDXML_KILL_SIGNAL", scenario.stop_signal}},
                               true);
    // Ctrl-C ends the command through its cleanup with status 1.
    const bool interrupted = std::string(scenario.stop_signal) == "INT" && status == 1;
    if (status != 0 && status != -1 && !interrupted)
      problems.push_back("the killed command exited " + std::to_string(status));

    for (const std::string& found : Inconsistencies(run.root())) problems.push_back("inconsistent " + found);
    const State now = StateOf(run.root(), copy);
    const bool is_before = AsIn(now, before), is_after = AsIn(now, after, &before);
    if (scenario.projects_checked && !is_before && !is_after)
      problems.push_back("neither as before nor complete: " + Differences(now, before, after));
    std::vector<std::string> marked_projects;
    for (const auto& [name, value] : now)
      if (value == "<marked>") marked_projects.push_back(name.substr(name.find('/') + 1));
    if (scenario.never_marked && !marked_projects.empty())
      problems.push_back("left marked: " + marked_projects.front());
    for (const std::string& project : marked_projects) {
      for (const Command& command : OpeningCommands(project)) {
        const int refused = run.Run(command);
        if (refused != 1 || run.output().find("没有完成（程序或计算机中途停止）") == std::string::npos)
          problems.push_back(command.front() + " of the marked " + project + " exited " +
                             std::to_string(refused) + " without the mark's message");
      }
      for (const char* written : {"refused.xml", "refused.V17"}) fs::remove(run.root() / written);
    }

    // The next run: the marked projects deleted as the mark's message asks, and those the command
    // makes, then the command once more.
    // A stopped recalculation is completed by the next one; a stopped import's project is deleted.
    std::vector<std::string> deleted;
    for (const std::string& project : marked_projects)
      if (!RecalculationMayFinish((run.root() / "用户文件" / project).string())) deleted.push_back(project);
    for (const std::string& project : deleted) fs::remove_all(run.root() / "用户文件" / project);
    for (const std::string& project : scenario.made) fs::remove_all(run.root() / "用户文件" / project);
    if (const int again_status = run.Run(scenario.killed); again_status != 0)
      problems.push_back("the next run exited " + std::to_string(again_status) + ": " + run.output());
    State again = StateOf(run.root(), copy);
    State expected = after;
    for (const std::string& project : deleted)
      if (std::find(scenario.made.begin(), scenario.made.end(), project) == scenario.made.end())
        expected.erase("用户文件/" + project);
    if (scenario.projects_checked && !AsIn(again, expected))
      problems.push_back("the next run is not clean: " + Differences(again, expected, expected));
    for (const fs::path& folder : {run.root(), run.temp()})
      for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (IsProcessTaggedName(name))
          problems.push_back("left behind: " + entry.path().lexically_relative(folder).string());
      }
    EXPECT_EQ(problems, std::vector<std::string>{});

    const bool round_held = problems.empty();
    held += round_held ? 1 : 0;
    as_before += is_before && marked_projects.empty() ? 1 : 0;
    complete += is_after && !is_before && marked_projects.empty() ? 1 : 0;
    marked += marked_projects.empty() ? 0 : 1;
  }
  std::printf("[ crash    ] %s: seed %u, %d rounds, %d held (as before %d, complete %d, marked %d)\n",
              scenario.name, seed, rounds, held, as_before, complete, marked);
  RecordProperty("rounds", rounds);
  RecordProperty("held", held);
}

INSTANTIATE_TEST_SUITE_P(Commands, RandomKillTest, ::testing::ValuesIn(Scenarios()), ScenarioName);

}  // namespace
