// Commands killed part-way, as a machine or a user stops them. Each command runs in a child process
// that kills itself (SIGKILL) at its N-th durable step, a database commit or an INI file replaced
// (KDXML_CRASH_AFTER), at points spread over all of its steps. Afterwards the program folder must be
// as before or complete and consistent: every database outside a half-built import opens and passes
// its integrity check, every archive file (000.GC) outside one keeps its [工程档案], every INI file
// ends with a whole line, and the next export either writes the bytes a clean run writes (before or
// after the command) or refuses with a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/import_marker.h"
#include "fixtures/host_installation.h"
#include "fixtures/scratch_folder.h"
#include "platform/db/connection.h"
#include "platform/ini.h"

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
};

std::string ToLower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

class CrashRun {
 public:
  explicit CrashRun(const Scenario& scenario) : scenario_(scenario) {
    EXPECT_EQ(Run({"init-host"}), 0) << output_;
    for (const Command& command : scenario.setup) EXPECT_EQ(Run(command), 0) << output_;
    fs::copy(root(), before_.path() / "root", fs::copy_options::recursive);
  }

  fs::path root() const { return scratch_.path() / "root"; }

  // Runs kdxml on the program folder; the exit status (-1 when killed), the output in output().
  int Run(Command arguments, std::vector<std::pair<std::string, std::string>> environment = {}) {
    for (std::string& argument : arguments) {
      const std::size_t at = argument.find("<root>");
      if (at != std::string::npos) argument.replace(at, 6, root().string());
    }
    arguments.insert(arguments.begin(), {"--root", root().string()});
    fixtures::KdxmlIo io;
    io.output = scratch_.path() / "output.txt";
    io.environment = std::move(environment);
    const int status = fixtures::RunKdxml(arguments, io);
    output_ = fixtures::ReadFile(io.output);
    return status;
  }
  const std::string& output() const { return output_; }

  // The folder as the setup left it.
  void Restore() {
    fs::remove_all(root());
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
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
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
        if (!check.step() || check.column(0).as_text() != "ok") found.push_back(name + ": integrity check fails");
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

class CrashTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(CrashTest, AKilledCommandLeavesTheFolderAsBeforeOrComplete) {
  const Scenario& scenario = GetParam();
  CrashRun run(scenario);
  // The exports a clean run gives before and after the command.
  const std::optional<std::string> before = run.FollowUp();
  run.Restore();
  const int points = run.CountPoints();
  ASSERT_GT(points, 0);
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
    EXPECT_EQ(run.Run(scenario.killed, {{"KDXML_CRASH_AFTER", std::to_string(point)}}), -1) << run.output();
    EXPECT_EQ(Inconsistencies(run.root()), std::vector<std::string>{});
    const std::optional<std::string> next = run.FollowUp();
    if (next) {
      EXPECT_TRUE(next == before || next == after) << "the export wrote other bytes than a clean run";
    }
    for (const auto& entry : fs::directory_iterator(run.root()))
      EXPECT_EQ(entry.path().filename().string().find("out.xml.part"), std::string::npos) << entry.path();
  }
}

const Command kExport = {"export", "P", "<root>/out.xml", "--kind", "tender", "--continue", "--overwrite"};

INSTANTIATE_TEST_SUITE_P(
    Commands, CrashTest,
    ::testing::Values(
        Scenario{"import",
                 {{"make-sample", "<root>/招标.gxzb", "--units", "2", "--items", "3"}},
                 {"import", "<root>/招标.gxzb", "--project-no", "P"},
                 {{"host-recalc", "P"}, kExport}},
        Scenario{"host_recalc",
                 {{"make-sample", "<root>/招标.gxzb", "--units", "2", "--items", "3"},
                  {"import", "<root>/招标.gxzb", "--project-no", "P"}},
                 {"host-recalc", "P"},
                 {kExport}},
        Scenario{"export",
                 {{"make-sample", "<root>/招标.gxzb", "--units", "2", "--items", "3"},
                  {"import", "<root>/招标.gxzb", "--project-no", "P"},
                  {"host-recalc", "P"}},
                 kExport,
                 {kExport}},
        Scenario{"upgrade",
                 {{"make-project", "<root>/用户文件/旧版工程", "--version", "V2010", "--units", "2", "--items", "3"}},
                 {"convert", "upgrade", "--all", "--host-version", "16", "--rule", "国标"},
                 {}},
        Scenario{"pricing",
                 {{"make-sample", "<root>/招标.gxzb", "--units", "2", "--items", "3"},
                  {"make-sample", "<root>/控制价.gxtb", "--control-price", "--units", "2", "--items", "3"},
                  {"import-headless", "<root>/控制价.gxtb", "<root>/用户文件/控制价"},
                  {"pack-project", "控制价", "<root>/控制价.V17"}},
                 {"import-pricing", "<root>/控制价.V17", "--tender", "<root>/招标.gxzb", "--project-no", "P"},
                 {{"host-recalc", "P"}, kExport}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
