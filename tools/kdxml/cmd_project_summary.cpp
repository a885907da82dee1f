/*
 * Registers the project-summary command, which reads an installed project and prints its tree, its
 * units and the row count of each table in its databases. The callback checks the project,
 * Summarize gathers everything into one ProjectSummary, and PrintText or PrintJson then renders
 * it. Summarize takes the tree from ReadTree, and the databases of the project folder and of each
 * listed unit from DatabaseFiles and CountRows. Failures are thrown up to the callback, which
 * reports them through one refusal path. Notes raised while gathering end up in the JSON messages,
 * so rendering has to come last.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ini.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_hints.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "kdxml/json_output.h"
#include "kdxml/terminal_text.h"
#include "platform/db/connection.h"
#include "platform/shared_folders/name_in_any_case.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/text.h"
#include "unitdata/listed_units.h"

namespace kdxml_host {

namespace {

namespace fs = std::filesystem;

struct TreeRow {
  std::string seq;  // 序号
  std::string name;
  // Depth in the tree; PrintText turns it into indentation.
  std::int64_t level = 0;
};

struct TableCount {
  std::string table;
  std::int64_t rows = 0;
};

struct DatabaseSummary {
  std::string file;  // relative to the project folder
  std::vector<TableCount> tables;
};

struct UnitSummary {
  std::string folder;
  std::string name;  // [工程档案] 工程名称 of its 000.GC
};

struct ProjectSummary {
  std::string number;
  std::string folder;
  std::vector<TreeRow> tree;
  std::vector<UnitSummary> units;
  std::vector<DatabaseSummary> databases;
};

// The extension is compared without regard to ASCII case, so both .DB and .db count.
bool IsDatabaseFile(const fs::path& file) {
  return platform::EqualsIgnoreAsciiCase(platform::PathText(file.extension()), ".db");
}

// Counts the rows of each table that the connection names, one query per table.
DatabaseSummary CountRows(const fs::path& file, const fs::path& project) {
  DatabaseSummary summary;
  // Worked out from the path text alone, so file must be built from the same project path. A
  // unit's database then shows with its folder in front, which tells apart equal file names of
  // different units.
  summary.file = platform::PathText(file.lexically_relative(project));
  platform::db::Connection connection;
  connection.open(platform::PathText(file));
  for (const std::string& table : connection.table_names()) {
    // A table name cannot be bound as a parameter, so it is quoted as an identifier to survive
    // spaces, quotes or keywords in it.
    auto count = connection.prepare("SELECT count(*) FROM " + platform::db::QuoteIdentifier(table));
    summary.tables.push_back({table, count.step() ? count.column(0).as_int64() : 0});
  }
  return summary;
}

// Gives an empty tree when the database file or its table is absent, so the rest of the summary
// can still be shown.
std::vector<TreeRow> ReadTree(const fs::path& project) {
  std::vector<TreeRow> tree;
  const fs::path file = platform::EntryInAnyCase(project, "工程库.DB");
  if (!fs::exists(file)) return tree;
  platform::db::Connection connection;
  connection.open(platform::PathText(file));
  const auto tables = connection.table_names();
  if (std::find(tables.begin(), tables.end(), "工程项目") == tables.end()) return tree;
  // Rows with equal Sort values fall back to rowid, which keeps the order the same from run to
  // run. The columns are read by position below, so their order here must match.
  auto rows =
      connection.prepare(R"(SELECT "序号", "工程名称", "LEVEL" FROM "工程项目" ORDER BY "Sort", rowid)");
  while (rows.step())
    tree.push_back({rows.column(0).as_text(), rows.column(1).as_text(), rows.column(2).as_int64()});
  return tree;
}

// The databases the program spells, whatever the case of the names that stand for them.
constexpr const char* kProgramDatabases[] = {"工程库.DB", "汇总库.DB"};

// The database files of the folder, in name order. Of names that differ only in case the one that stands
// for the name (platform::EntryNameAmong: the program's spelling, else the first in byte order) is
// listed; each other is left alone, and the user told so.
std::vector<fs::path> DatabaseFiles(const fs::path& folder) {
  // A folder that cannot be listed makes directory_iterator throw, which ends the whole summary in
  // the callback's catch.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (fs::is_regular_file(entry.path()) && IsDatabaseFile(entry.path()))
      names.push_back(platform::PathText(entry.path().filename()));
  // Directory iteration has no fixed order; sorting makes the output repeatable.
  std::sort(names.begin(), names.end());
  std::vector<fs::path> files;
  for (const std::string& name : names) {
    // Variants of a program database all ask for the program's spelling. With 工程库.DB and 工程库.db
    // both present, each pass looks for 工程库.DB: the first name is listed, the second gets the
    // note.
    std::string spelled = name;
    for (const char* database : kProgramDatabases)
      if (platform::EqualsIgnoreAsciiCase(name, database)) spelled = database;
    // Holds at least the name itself, so the choice below is never made from an empty list.
    std::vector<std::string> same;
    for (const std::string& other : names)
      if (platform::EqualsIgnoreAsciiCase(other, name)) same.push_back(other);
    const std::string used = platform::EntryNameAmong(same, spelled);
    if (used == name) {
      files.push_back(folder / name);
    } else {
      Note(platform::PathText(folder / name) + " is left alone: its name differs only in case from " + used +
           ", the file the program uses");
    }
  }
  return files;
}

// The project's own databases, then each unit the tree lists with its databases: the units are those of
// the tree, never whatever folders the project's folder holds.
ProjectSummary Summarize(const fs::path& project, const std::string& number) {
  ProjectSummary summary{number, platform::PathText(project), ReadTree(project), {}, {}};
  for (const fs::path& file : DatabaseFiles(project)) summary.databases.push_back(CountRows(file, project));
  for (const xml_export::ListedUnit& unit : xml_export::ListedUnitsOf(project)) {
    // The folder on disk may differ in case from the tree's spelling. Files are opened through the
    // name found on disk, while the summary keeps the tree's.
    const fs::path folder = platform::EntryInAnyCase(project, unit.folder);
    const std::string unit_file = platform::PathText(folder / "000.GC");
    summary.units.push_back({unit.folder, IniReadString(unit_file, "工程档案", "工程名称", "")});
    // The project is passed, not the unit's folder, so that file names stay relative to the
    // project.
    for (const fs::path& file : DatabaseFiles(folder)) summary.databases.push_back(CountRows(file, project));
  }
  return summary;
}

void PrintText(const ProjectSummary& summary, std::ostream& out) {
  out << "project " << summary.number << " (" << summary.folder << ")\n";
  out << "tree:\n";
  for (const TreeRow& row : summary.tree) {
    // Two spaces per level, with at least one level: levels 0 and 1 both indent by 2, level 3 by
    // 6. Without the lower bound a negative level would convert to a huge string length.
    out << std::string(2 * std::max<std::int64_t>(row.level, 1), ' ') << TerminalText(row.seq) << ' '
        << TerminalText(row.name) << '\n';
  }
  out << "units:\n";
  for (const UnitSummary& unit : summary.units)
    out << "  " << TerminalText(unit.folder) << ' ' << TerminalText(unit.name) << '\n';
  out << "databases:\n";
  for (const DatabaseSummary& database : summary.databases) {
    out << "  " << database.file << '\n';
    for (const TableCount& table : database.tables)
      out << "    " << TerminalText(table.table) << ' ' << table.rows << '\n';
  }
}

// ShownMessages is read here, after Summarize has run, so the notes on skipped database files are
// part of the object.
void PrintJson(const ProjectSummary& summary, std::ostream& out) {
  Json tree = Json::array();
  for (const TreeRow& row : summary.tree) tree.push_back({{"seq", row.seq}, {"name", row.name}, {"level", row.level}});
  Json units = Json::array();
  for (const UnitSummary& unit : summary.units) units.push_back({{"folder", unit.folder}, {"name", unit.name}});
  Json databases = Json::array();
  for (const DatabaseSummary& database : summary.databases) {
    Json tables = Json::array();
    for (const TableCount& table : database.tables) tables.push_back({{"table", table.table}, {"rows", table.rows}});
    databases.push_back({{"file", database.file}, {"tables", std::move(tables)}});
  }
  WriteJson(out, {{"project", summary.number},
                  {"folder", summary.folder},
                  {"tree", std::move(tree)},
                  {"units", std::move(units)},
                  {"databases", std::move(databases)},
                  {"messages", MessagesJson(ShownMessages())}});
}

struct SummaryOptions {
  std::string number;
  bool json = false;
};

}  // namespace

void AddProjectSummaryCommand(CLI::App& app, HostOptions& options) {
  auto* command = app.add_subcommand("project-summary", "what an imported project holds");
  auto summary_options = std::make_shared<SummaryOptions>();
  command->add_option("NUMBER", summary_options->number, "the project number (folder name)")->required()->check(ProjectNumber);
  command->add_flag("--json", summary_options->json, "write the summary as JSON");
  command->callback([&options, summary_options] {
    const std::string root = RequireRoot(options);
    // The one way out for a command that cannot finish. An empty refusal means that the check
    // called before has already told the user, so only the exit code and the JSON remain. With
    // --json, output is still one object, holding the number and the messages, and those are read
    // after RefuseCommand.
    auto refuse = [&](const std::string& refusal) {
      if (!refusal.empty()) RefuseCommand(options, refusal);
      options.exit_code = 1;
      if (summary_options->json)
        WriteJson(std::cout, {{"project", summary_options->number}, {"messages", MessagesJson(ShownMessages())}});
    };
    const auto project = ExistingProject(options, root, summary_options->number, ProjectUse::kRead);
    if (!project) return refuse({});
    // Its tree and units would show empty, as if the project held none.
    if (RefuseSingleUnitProject(options, *project, summary_options->number)) return refuse({});
    // Covers the folder check, the gathering and the printing, since file system and database
    // errors can arise in each.
    try {
      // A listed unit whose folder is not the unit's is named before anything is shown of the project.
      if (const std::optional<std::string> fault = xml_export::FirstUnitFolderFault(*project)) return refuse(*fault);
      // Gathered completely before the first line is printed, so a database that fails to open
      // leaves no half-written summary on the output.
      const ProjectSummary summary = Summarize(*project, summary_options->number);
      summary_options->json ? PrintJson(summary, std::cout) : PrintText(summary, std::cout);
    } catch (const std::exception& e) {
      refuse(platform::FailureText(e));
    }
  });
}

}  // namespace kdxml_host
