// A project's databases, its 000.GC and its units' files are found whatever the ASCII case of their
// names, as the host's file system finds them: every command reads a project whose 汇总库.DB is spelled
// 汇总库.db (or its 工程库.DB, its 000.GC, a unit's files) as it reads one spelled as the host spells
// them, and the recalculation writes each database under the name that stands, never a second file
// beside it whose name differs only in case.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/host_installation.h"
#include "fixtures/recalculated_project.h"
#include "fixtures/scratch_folder.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The first line where `text` differs from `expected`, both shown; empty when they are the same.
std::string FirstDifference(const std::string& expected, const std::string& text) {
  std::istringstream a(expected), b(text);
  std::string line_a, line_b;
  for (int line = 1;; ++line) {
    const bool more_a = static_cast<bool>(std::getline(a, line_a));
    const bool more_b = static_cast<bool>(std::getline(b, line_b));
    if (!more_a && !more_b) return {};
    if (more_a != more_b || line_a != line_b)
      return "line " + std::to_string(line) + ": expected \"" + (more_a ? line_a : "<end>") + "\", got \"" +
             (more_b ? line_b : "<end>") + "\"";
  }
}

// What the commands did with one project: each command's exit status and what it printed, its folders
// written as ROOT and OUT and the names spelled otherwise written as the host spells them, and the
// exported file.
struct Runs {
  std::vector<std::string> commands;  // each command's name, for messages
  std::vector<int> statuses;
  std::vector<std::string> outputs;
  std::string exported;
};

Runs RunCommands(const fixtures::RecalculatedProject& project, const std::vector<std::string>& respelled) {
  const fixtures::ScratchFolder out;
  const std::vector<std::vector<std::string>> commands = {
      {"check", "CP1"},
      {"indicators", "CP1"},
      {"project-summary", "CP1"},
      {"pack-project", "CP1", out / "CP1.V17"},
      {"export", "CP1", out / "CP1.gxtb", "--kind", "control-price", "--continue"},
      {"host-recalc", "CP1"},
      // What the recalculation wrote is read back.
      {"check", "CP1"},
  };
  Runs runs;
  for (std::vector<std::string> command : commands) {
    runs.commands.push_back(command.front());
    command.insert(command.begin(), {"--root", project.root().string()});
    std::string output;
    runs.statuses.push_back(fixtures::RunKdxml(command, output));
    ReplaceAll(output, project.root().string(), "ROOT");
    ReplaceAll(output, out.text(), "OUT");
    for (const std::string& name : respelled) {
      const std::string file = fs::path(name).filename().string();
      ReplaceAll(output, platform::AsciiLower(file), file);
    }
    runs.outputs.push_back(output);
  }
  runs.exported = fixtures::ReadFile(out.path() / "CP1.gxtb");
  return runs;
}

// The names of `folder` that another name of it matches without regard to ASCII case.
std::vector<std::string> NamesDifferingOnlyInCase(const fs::path& folder) {
  std::set<std::string> seen;
  std::vector<std::string> twice;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!seen.insert(platform::AsciiLower(name)).second) twice.push_back(name);
  }
  return twice;
}

TEST(NamesInAnyCase, EveryCommandReadsAProjectWhateverTheCaseOfItsFilesNames) {
  const fixtures::RecalculatedProject canonical;
  const Runs expected = RunCommands(canonical, {});
  for (std::size_t command = 0; command < expected.statuses.size(); ++command)
    ASSERT_EQ(expected.statuses[command], 0) << expected.outputs[command];
  ASSERT_FALSE(expected.exported.empty());

  struct Case {
    const char* name;
    std::vector<std::string> respelled;  // entries of the project spelled in small letters
  };
  const Case cases[] = {
      {"the project's summary", {"汇总库.DB"}},
      {"the project's tree", {"工程库.DB"}},
      {"the project's archive", {"000.GC"}},
      {"a unit's files", {"51/000.GC", "51/工程库.DB", "51/汇总库.DB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fixtures::RecalculatedProject project;
    for (const std::string& name : c.respelled) {
      const fs::path entry = project.project_dir() / name;
      fs::rename(entry, entry.parent_path() / platform::AsciiLower(entry.filename().string()));
    }
    const Runs runs = RunCommands(project, c.respelled);
    for (std::size_t command = 0; command < expected.statuses.size(); ++command) {
      SCOPED_TRACE(runs.commands[command]);
      EXPECT_EQ(runs.statuses[command], 0) << runs.outputs[command];
      EXPECT_EQ(FirstDifference(expected.outputs[command], runs.outputs[command]), "");
    }
    EXPECT_TRUE(runs.exported == expected.exported) << "the exported file differs";
    // Each file stands under the name it had, alone.
    for (const std::string& name : c.respelled) {
      const fs::path entry = project.project_dir() / name;
      EXPECT_TRUE(fs::is_regular_file(entry.parent_path() / platform::AsciiLower(entry.filename().string())))
          << name;
    }
    EXPECT_EQ(NamesDifferingOnlyInCase(project.project_dir()), std::vector<std::string>{});
    EXPECT_EQ(NamesDifferingOnlyInCase(project.unit_dir("51")), std::vector<std::string>{});
  }
}

// A stray 汇总库.db beside the project's 汇总库.DB, no database at all: project-summary lists the one the
// program spells, as every other command reads it, says the other is left alone, and leaves it so.
TEST(NamesInAnyCase, ProjectSummaryLeavesAStrayNameDifferingOnlyInCaseAlone) {
  const fixtures::RecalculatedProject project;
  std::string expected;
  ASSERT_EQ(fixtures::RunKdxml({"--root", project.root().string(), "project-summary", "CP1"}, expected), 0)
      << expected;
  const fs::path stray = project.project_dir() / "汇总库.db";
  fixtures::WriteFile(stray, "no database");
  std::string output;
  EXPECT_EQ(fixtures::RunKdxml({"--root", project.root().string(), "project-summary", "CP1"}, output), 0) << output;
  const std::string note = "kdxml: " + stray.string() + " is left alone: its name differs only in case from 汇总库.DB, "
                           "the file the program uses\n";
  EXPECT_NE(output.find(note), std::string::npos) << output;
  if (const std::size_t at = output.find(note); at != std::string::npos) output.erase(at, note.size());
  EXPECT_EQ(FirstDifference(expected, output), "");
  EXPECT_EQ(fixtures::ReadFile(stray), "no database");
}

}  // namespace
