// The driver of the host's recalculation: every database is worked on in a scratch copy beside it, and
// at the end each copy replaces its original only when the content differs, so a second run changes
// no byte and a failure leaves the project as it was.
#include "hostgen/recalc/host_recalc.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/import_marker.h"
#include "common/ini.h"
#include "hostgen/common/catalog.h"
#include "hostgen/common/hostgen_error.h"
#include "hostgen/recalc/host_recalc_indicators.h"
#include "hostgen/recalc/host_recalc_project.h"
#include "hostgen/recalc/host_recalc_rows.h"
#include "hostgen/recalc/host_recalc_unit.h"
#include "hostgen/recalc/unit_sheets.h"
#include "hostgen/samples/sample_builder.h"
#include "platform/crash_points.h"
#include "platform/paths.h"
#include "platform/stop_cleanup.h"

namespace hostgen {

namespace {

namespace fs = std::filesystem;
using platform::db::Connection;
using platform::db::QuoteIdentifier;

// Everything a database holds: its schema and every row with its rowid, values tagged by type.
std::string DatabaseContent(const fs::path& file) {
  Connection db;
  db.open(platform::PathText(file));
  std::string content;
  auto append = [&content](const platform::db::Value& value) {
    content += std::to_string(value.storage().index()) + ":" + value.as_text() + "\x1f";
  };
  auto schema = db.prepare("SELECT type, name, sql FROM sqlite_master ORDER BY type, name");
  std::vector<std::string> tables;
  while (schema.step()) {
    for (int i = 0; i < 3; ++i) append(schema.column(i));
    content += "\n";
    if (schema.column(0).as_text() == "table") tables.push_back(schema.column(1).as_text());
  }
  for (const auto& table : tables) {
    auto rows = db.prepare("SELECT rowid, * FROM " + QuoteIdentifier(table) + " ORDER BY rowid");
    while (rows.step()) {
      for (int i = 0; i < rows.column_count(); ++i) append(rows.column(i));
      content += "\n";
    }
  }
  return content;
}

constexpr std::string_view kScratchSuffix = ".recalc";
// The databases the recalculation works on through a copy beside them, in the project's folder and its
// units'.
constexpr const char* kDatabasesWorkedOn[] = {"工程库.DB", "汇总库.DB"};
constexpr const char* kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

// A database worked on through a copy; Replace() puts the copy in its place when it changed.
class ScratchDatabase {
 public:
  explicit ScratchDatabase(fs::path original) : original_(std::move(original)) {
    scratch_ = original_;
    scratch_ += kScratchSuffix;
    std::error_code error;
    // A copy (and its journal) left by a run that was killed: the journal would be rolled back into
    // the fresh copy and damage it.
    fs::remove(scratch_, error);
    for (const char* suffix : kJournalSuffixes) {
      fs::path leftover = scratch_;
      leftover += suffix;
      fs::remove(leftover, error);
    }
    {
      // A stop removes the copy as an error does: no stop between the copy's making and that cleanup.
      const platform::StopsHeld held;
      if (fs::exists(original_)) fs::copy_file(original_, scratch_, error);
      remove_on_stop_.emplace([scratch = scratch_] {
        std::error_code ignored;
        fs::remove(scratch, ignored);
      });
    }
    if (error) throw HostgenError("cannot copy " + platform::PathText(original_) + ": " + error.message());
  }
  ~ScratchDatabase() {
    remove_on_stop_.reset();
    db_.close();
    std::error_code ignored;
    fs::remove(scratch_, ignored);
  }
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;

  Connection& db() {
    if (!db_.is_open()) {
      // Its messages name the database it stands for.
      db_.open(platform::PathText(scratch_), platform::db::OpenMode::kCreate, platform::PathText(original_));
      // A scratch copy replaces nothing until it is complete: no sync, and its journal in memory, so
      // that the copy is its only file, the one a stop removes.
      db_.exec("PRAGMA synchronous=OFF");
      db_.exec("PRAGMA journal_mode=MEMORY");
    }
    return db_;
  }
  void Close() { db_.close(); }
  const fs::path& scratch() const { return scratch_; }

  void Replace() {
    db_.close();
    if (fs::exists(original_) && DatabaseContent(original_) == DatabaseContent(scratch_)) return;
    std::error_code error;
    platform::CrashPoint();
    fs::rename(scratch_, original_, error);
    if (error) throw HostgenError("cannot replace " + platform::PathText(original_) + ": " + error.message());
  }

 private:
  fs::path original_;
  fs::path scratch_;
  Connection db_;
  std::optional<platform::StopCleanup> remove_on_stop_;
};

RecalcUnit ReadUnit(const fs::path& unit_dir, int index, std::string folder, std::string name,
                    const HostRecalcOptions& options) {
  RecalcUnit unit;
  unit.index = index;
  unit.folder = std::move(folder);
  unit.name = std::move(name);
  const std::string ini = platform::PathText(unit_dir / "000.GC");
  unit.unit_ini = ini;
  // A rule given is written to 000.GC only once every database has been replaced (WriteQuotaRule).
  unit.quota_rule = options.quota_rules.empty()
                        ? IniReadString(ini, "工程档案", "定额规则", "")
                        : options.quota_rules[static_cast<std::size_t>(index) % options.quota_rules.size()];
  unit.demolition = unit.quota_rule.find("拆除") != std::string::npos;
  unit.area_text = IniReadString(ini, "工程概况", "建筑面积", "");
  unit.default_key = IniReadString(ini, "默认取费表", "专业工程取费表", "");
  std::vector<std::string> lines;
  IniReadSection(ini, "专业工程取费表", lines);
  for (const auto& line : lines) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) unit.fee_tables.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
  unit.simple_tax = IniReadString(ini, "工程档案", "计税方式", "") == "简易计税法";
  return unit;
}

// The unit's rule into its 000.GC, when the file holds another.
void WriteQuotaRule(const std::string& unit_ini, const std::string& rule) {
  if (IniReadString(unit_ini, "工程档案", "定额规则", "") != rule) IniWriteString(unit_ini, "工程档案", "定额规则", rule);
}

FeeFigures RecalculateUnit(RecalcUnit& unit) {
  unit.work->begin();
  unit.summary->begin();
  RecalculateResources(unit);
  RecalculateBills(unit);
  TotalAttendanceList(unit);
  const UnitFigures figures = SumUnitFigures(unit);
  WriteFeeSummaryTables(unit, figures);
  WriteMixAndMachineAnalysis(unit);
  WriteFeeTables(unit, figures);
  WriteIndicatorTables(unit, figures.whole);
  WriteUnitSheet(unit);
  unit.work->commit();
  unit.summary->commit();
  return figures.whole;
}

// The units of the project tree (工程项目 of the project's 工程库.DB) as (folder, 工程名称), in tree order.
std::vector<std::pair<std::string, std::string>> ListedUnits(Connection& tree_db) {
  std::vector<std::pair<std::string, std::string>> listed;
  auto tree = tree_db.prepare(
      "SELECT \"工程号\", \"工程名称\" FROM \"工程项目\" WHERE ifnull(\"工程号\",'')<>'' ORDER BY \"Sort\", rowid");
  while (tree.step()) listed.emplace_back(tree.column(0).as_text(), tree.column(1).as_text());
  return listed;
}

}  // namespace

std::vector<platform::PlannedChange> RecalculationChanges(const fs::path& project_dir,
                                                          const HostRecalcOptions& options) {
  using platform::Change;
  // The mark and the project summary's working copy; then, per unit, the copies of its databases, which
  // are renamed over them, and its 000.GC when a rule is given.
  std::vector<platform::PlannedChange> changes{{Change::kMakeEntries, project_dir},
                                               {Change::kReplaceEntry, project_dir / "汇总库.DB"}};
  std::vector<std::pair<std::string, std::string>> listed;
  try {
    Connection tree_db;
    tree_db.open(platform::PathText(project_dir / "工程库.DB"), platform::db::OpenMode::kReadOnly);
    listed = ListedUnits(tree_db);
  } catch (const std::exception&) {
    // A tree that cannot be read stops the recalculation itself, before it writes anything.
    return changes;
  }
  for (const auto& [folder, name] : listed) {
    if (!platform::IsPlainName(folder)) continue;
    const fs::path unit_dir = project_dir / folder;
    if (!fs::exists(unit_dir / "工程库.DB")) continue;
    changes.push_back({Change::kMakeEntries, unit_dir});
    for (const char* database : kDatabasesWorkedOn) changes.push_back({Change::kReplaceEntry, unit_dir / database});
    if (!options.quota_rules.empty()) changes.push_back({Change::kReplaceEntry, unit_dir / "000.GC"});
  }
  return changes;
}

bool IsRecalculationScratch(const std::string& file_name) {
  for (const char* database : kDatabasesWorkedOn) {
    const std::string scratch = database + std::string(kScratchSuffix);
    if (file_name == scratch) return true;
    for (const char* suffix : kJournalSuffixes)
      if (file_name == scratch + suffix) return true;
  }
  return false;
}

std::vector<std::string> WriteHostRecalculation(const fs::path& project_dir, const HostRecalcOptions& options) {
  if (const std::string unknown = UnknownQuotaRules(options.quota_rules); !unknown.empty())
    throw HostgenError(unknown);
  const fs::path project_work = project_dir / "工程库.DB";
  // A recalculation that was stopped is completed by this one; a half-built import is not, and is named
  // as such even when it stopped before its first database.
  if (!RecalculationMayFinish(platform::PathText(project_dir)))
    throw HostgenError(*HalfBuiltProjectMessage(platform::PathText(project_dir)));
  if (!fs::exists(project_work)) throw HostgenError("no project in " + platform::PathText(project_dir));

  std::vector<std::unique_ptr<ScratchDatabase>> scratches;
  auto scratch = [&scratches](const fs::path& file) -> ScratchDatabase& {
    scratches.push_back(std::make_unique<ScratchDatabase>(file));
    return *scratches.back();
  };

  Connection tree_db;
  tree_db.open(platform::PathText(project_work));
  const std::vector<std::pair<std::string, std::string>> listed = ListedUnits(tree_db);

  std::vector<ProjectUnitTotal> totals;
  std::vector<std::pair<std::string, std::string>> rules_to_write;  // 000.GC, rule
  for (const auto& [folder, name] : listed) {
    if (!platform::IsPlainName(folder)) throw HostgenError("unit folder name " + folder + " is not a plain name");
    const fs::path unit_dir = project_dir / folder;
    if (!fs::exists(unit_dir / "工程库.DB")) continue;
    const platform::db::DbOwner owner("单位工程 " + folder);
    RecalcUnit unit = ReadUnit(unit_dir, static_cast<int>(totals.size()), folder, name, options);
    if (!options.quota_rules.empty()) rules_to_write.emplace_back(unit.unit_ini, unit.quota_rule);
    ScratchDatabase& work = scratch(unit_dir / "工程库.DB");
    ScratchDatabase& summary = scratch(unit_dir / "汇总库.DB");
    unit.work = &work.db();
    unit.summary = &summary.db();
    const FeeFigures whole = RecalculateUnit(unit);
    work.Close();
    summary.Close();
    totals.push_back({folder, name, unit.quota_rule, whole.total, whole.safety, whole.provisional_materials,
                      FigureValue(whole, Figure::kStatutoryAndTax), platform::PathText(summary.scratch())});
  }

  ScratchDatabase& project_summary = scratch(project_dir / "汇总库.DB");
  WriteProjectTables(project_summary.db(), tree_db, totals);
  project_summary.Close();
  tree_db.close();
  // The copies replace their originals one by one: until the last is in place the project is marked,
  // and every command but a new recalculation refuses it.
  const std::string marked = platform::PathText(project_dir);
  if (!MarkRecalculationStarted(marked)) throw HostgenError("cannot mark " + marked);
  for (auto& database : scratches) database->Replace();
  for (const auto& [unit_ini, rule] : rules_to_write) WriteQuotaRule(unit_ini, rule);
  MarkImportFinished(marked);
  std::vector<std::string> folders;
  for (const auto& unit : totals) folders.push_back(unit.folder);
  return folders;
}

}  // namespace hostgen
