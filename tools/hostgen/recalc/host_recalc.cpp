// The driver of the host's recalculation: every database is worked on in a working copy of its own
// (recalc_working_copy.h), and at the end each copy replaces its original only when the content
// differs, so a second run changes no byte and a failure leaves the project as it was.
#include "hostgen/recalc/host_recalc.h"

#include <cctype>
#include <cerrno>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/db_journal.h"
#include "common/import_marker.h"
#include "common/ini.h"
#include "hostgen/common/catalog.h"
#include "hostgen/common/hostgen_error.h"
#include "hostgen/recalc/host_recalc_indicators.h"
#include "hostgen/recalc/host_recalc_project.h"
#include "hostgen/recalc/host_recalc_rows.h"
#include "hostgen/recalc/host_recalc_unit.h"
#include "hostgen/recalc/recalc_working_copy.h"
#include "hostgen/recalc/unit_sheets.h"
#include "hostgen/samples/sample_builder.h"
#include "platform/shared_folders/name_in_any_case.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"
#include "unitdata/listed_units.h"

namespace hostgen {

namespace {

namespace fs = std::filesystem;
using platform::db::Connection;
using platform::db::QuoteIdentifier;

// The databases the recalculation works on through a copy, in the project's folder and its units'.
constexpr const char* kDatabasesWorkedOn[] = {"工程库.DB", "汇总库.DB"};

// A database error met while the recalculation worked on its copies, told by the databases the user
// has: each copy named as its original, and a full disk as the full disk of the copy's folder.
std::string TellAsOriginals(const platform::db::DbError& error,
                            const std::vector<std::unique_ptr<RecalcWorkingCopy>>& copies) {
  std::string message = error.what();
  const RecalcWorkingCopy* failed = nullptr;
  for (const auto& copy : copies) {
    std::string told = conversion::TellAsOriginal(message, copy->copy(), copy->original());
    if (told != message && !failed) failed = copy.get();
    message = std::move(told);
  }
  if (!error.disk_full() || !failed) return message;
  const fs::path folder = failed->original().parent_path();
  return "cannot write " + platform::PathText(failed->original()) + ": " + platform::SystemReasonText(ENOSPC) +
         " (the disk of " + platform::PathText(folder) + " is full)";
}

RecalcUnit ReadUnit(const fs::path& unit_dir, int index, std::string folder, std::string name,
                    const HostRecalcOptions& options) {
  RecalcUnit unit;
  unit.index = index;
  unit.folder = std::move(folder);
  unit.name = std::move(name);
  const std::string ini = platform::PathText(platform::EntryInAnyCase(unit_dir, "000.GC"));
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

// The databases the recalculation works on: the project's own and each listed unit's.
std::vector<fs::path> DatabasesOf(const fs::path& project_dir,
                                  const std::vector<std::pair<std::string, std::string>>& listed) {
  std::vector<fs::path> databases;
  for (const char* database : kDatabasesWorkedOn)
    databases.push_back(platform::EntryInAnyCase(project_dir, database));
  for (const auto& [folder, name] : listed) {
    const fs::path unit_dir = platform::EntryInAnyCase(project_dir, folder);
    for (const char* database : kDatabasesWorkedOn)
      databases.push_back(platform::EntryInAnyCase(unit_dir, database));
  }
  return databases;
}

// The refusal of a recalculation stopped before its first change by `why`.
HostgenError RefusedUnchanged(const fs::path& project_dir, const std::string& why) {
  return HostgenError("cannot recalculate the project " + platform::PathText(project_dir) + ": " + why +
                      "; nothing was changed");
}

// The units of the tree, read without writing the project's work database.
std::vector<std::pair<std::string, std::string>> UnitsListed(const fs::path& project_dir) {
  Connection tree_db;
  tree_db.open(platform::PathText(platform::EntryInAnyCase(project_dir, "工程库.DB")),
               platform::db::OpenMode::kReadOnly);
  return ListedUnits(tree_db);
}

// What stops the recalculation before its first change, thrown as a HostgenError naming it: a journal
// beside one of the databases it works on that is not used (another user's, or no file), and a unit of
// the tree whose folder lost its work database (emptied or moved away), which a recalculation without it
// would leave out of the project's totals.
void RefuseWhatStopsTheRecalculation(const fs::path& project_dir) {
  if (const auto journal = FirstUnusedJournal(DatabasesOf(project_dir, {})))
    throw RefusedUnchanged(project_dir, *journal);
  const std::vector<std::pair<std::string, std::string>> listed = UnitsListed(project_dir);
  for (const auto& [folder, name] : listed) {
    if (const std::optional<std::string> fault = xml_export::UnitFolderNameFault({folder, name}))
      throw HostgenError(*fault);
    const fs::path work =
        platform::EntryInAnyCase(platform::EntryInAnyCase(project_dir, folder), "工程库.DB");
    if (!fs::exists(work))
      throw RefusedUnchanged(project_dir, "单位工程 " + folder + " (" + name + ") has no work database " +
                                              platform::PathText(work) +
                                              ": its folder was emptied or moved away; put the unit's files "
                                              "back, or import the project's exchange file over it again");
  }
  if (const auto journal = FirstUnusedJournal(DatabasesOf(project_dir, listed)))
    throw RefusedUnchanged(project_dir, *journal);
}

// A journal that is not used, put beside one of the databases after RefuseWhatStopsTheRecalculation
// looked: the project's own databases, then those of each unit the tree lists while it can be read.
std::optional<std::string> UnusedJournalPutSince(const fs::path& project_dir) {
  if (auto journal = FirstUnusedJournal(DatabasesOf(project_dir, {}))) return journal;
  std::vector<std::pair<std::string, std::string>> listed;
  try {
    listed = UnitsListed(project_dir);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  std::erase_if(listed, [](const auto& unit) { return !platform::IsPlainName(unit.first); });
  return FirstUnusedJournal(DatabasesOf(project_dir, listed));
}

// What the work on the copies gave: the unit folders in tree order, and the rules for their 000.GC.
struct RecalculatedCopies {
  std::vector<std::string> folders;
  std::vector<std::pair<std::string, std::string>> rules_to_write;  // 000.GC, rule
};

// The recalculation itself, each database worked on through a copy kept in `copies`, which the
// caller removes; each copy is then compared with its original. Nothing of the project is changed.
RecalculatedCopies RecalculateThroughCopies(const fs::path& project_dir, const HostRecalcOptions& options,
                                            std::vector<std::unique_ptr<RecalcWorkingCopy>>& copies) {
  const fs::path project_work = platform::EntryInAnyCase(project_dir, "工程库.DB");
  auto working_copy = [&copies](const fs::path& file) -> RecalcWorkingCopy& {
    copies.push_back(std::make_unique<RecalcWorkingCopy>(file));
    return *copies.back();
  };

  Connection tree_db;
  tree_db.open(platform::PathText(project_work));
  const std::vector<std::pair<std::string, std::string>> listed = ListedUnits(tree_db);

  RecalculatedCopies done;
  std::vector<ProjectUnitTotal> totals;
  // A unit's place in the tree decides its rule and its variant of the bill columns, whatever units
  // come before it.
  for (std::size_t place = 0; place < listed.size(); ++place) {
    const auto& [folder, name] = listed[place];
    const fs::path unit_dir = platform::EntryInAnyCase(project_dir, folder);
    const platform::db::DbOwner owner("单位工程 " + folder);
    RecalcUnit unit = ReadUnit(unit_dir, static_cast<int>(place), folder, name, options);
    if (!options.quota_rules.empty()) done.rules_to_write.emplace_back(unit.unit_ini, unit.quota_rule);
    RecalcWorkingCopy& work = working_copy(platform::EntryInAnyCase(unit_dir, "工程库.DB"));
    RecalcWorkingCopy& summary = working_copy(platform::EntryInAnyCase(unit_dir, "汇总库.DB"));
    unit.work = &work.db();
    unit.summary = &summary.db();
    const FeeFigures whole = RecalculateUnit(unit);
    work.Close();
    summary.Close();
    totals.push_back({folder, name, unit.quota_rule, whole.total, whole.safety, whole.provisional_materials,
                      FigureValue(whole, Figure::kStatutoryAndTax), platform::PathText(summary.copy())});
    done.folders.push_back(folder);
  }

  RecalcWorkingCopy& project_summary = working_copy(platform::EntryInAnyCase(project_dir, "汇总库.DB"));
  WriteProjectTables(project_summary.db(), tree_db, totals);
  project_summary.Close();
  tree_db.close();
  // The originals are read here, before the project is marked: one that cannot be read (a journal put
  // beside it meanwhile) stops the recalculation with the project as it was.
  for (auto& copy : copies) copy->CompareWithOriginal();
  return done;
}

// The copies renamed over their originals one by one, and the rules written: until the last is in place
// the project is marked, and every command but a new recalculation refuses it. Only renames and the
// units' 000.GC: no database, nor a journal beside one, is read once the project is marked.
void PutCopiesInPlace(const fs::path& project_dir, const std::vector<std::unique_ptr<RecalcWorkingCopy>>& copies,
                      const RecalculatedCopies& done) {
  const std::string marked = platform::PathText(project_dir);
  if (!MarkRecalculationStarted(marked)) throw HostgenError(MarkNotWrittenMessage(marked, errno));
  for (const auto& copy : copies) copy->Replace();
  for (const auto& [unit_ini, rule] : done.rules_to_write) WriteQuotaRule(unit_ini, rule);
  MarkImportFinished(marked);
}

}  // namespace

std::vector<platform::PlannedChange> RecalculationChanges(const fs::path& project_dir,
                                                          const HostRecalcOptions& options) {
  using platform::Change;
  // The mark and the project summary's working copy; then, per unit, the copies of its databases, which
  // are renamed over them, and its 000.GC when a rule is given.
  std::vector<platform::PlannedChange> changes{
      {Change::kMakeEntries, project_dir},
      {Change::kReplaceEntry, platform::EntryInAnyCase(project_dir, "汇总库.DB")}};
  std::vector<std::pair<std::string, std::string>> listed;
  try {
    Connection tree_db;
    tree_db.open(platform::PathText(platform::EntryInAnyCase(project_dir, "工程库.DB")),
                 platform::db::OpenMode::kReadOnly);
    listed = ListedUnits(tree_db);
  } catch (const std::exception&) {
    // A tree that cannot be read stops the recalculation itself, before it writes anything.
    return changes;
  }
  for (const auto& [folder, name] : listed) {
    if (!platform::IsPlainName(folder)) continue;
    const fs::path unit_dir = platform::EntryInAnyCase(project_dir, folder);
    if (!fs::exists(platform::EntryInAnyCase(unit_dir, "工程库.DB"))) continue;
    changes.push_back({Change::kMakeEntries, unit_dir});
    for (const char* database : kDatabasesWorkedOn)
      changes.push_back({Change::kReplaceEntry, platform::EntryInAnyCase(unit_dir, database)});
    if (!options.quota_rules.empty())
      changes.push_back({Change::kReplaceEntry, platform::EntryInAnyCase(unit_dir, "000.GC")});
  }
  return changes;
}

bool IsRecalculationScratch(const std::string& name) {
  const std::string_view prefix = kRecalcFolderPrefix;
  return name.starts_with(prefix) && name.size() > prefix.size() &&
         std::isdigit(static_cast<unsigned char>(name[prefix.size()]));
}

std::vector<std::string> WriteHostRecalculation(const fs::path& project_dir, const HostRecalcOptions& options) {
  if (const std::string unknown = UnknownQuotaRules(options.quota_rules); !unknown.empty())
    throw HostgenError(unknown);
  const fs::path project_work = platform::EntryInAnyCase(project_dir, "工程库.DB");
  // A recalculation that was stopped is completed by this one; a half-built import is not, and is named
  // as such even when it stopped before its first database.
  if (!RecalculationMayFinish(platform::PathText(project_dir)))
    throw HostgenError(*HalfBuiltProjectMessage(platform::PathText(project_dir)));
  if (!fs::exists(project_work)) throw HostgenError("no project in " + platform::PathText(project_dir));

  RefuseWhatStopsTheRecalculation(project_dir);
  std::vector<std::unique_ptr<RecalcWorkingCopy>> copies;
  RecalculatedCopies done;
  try {
    done = RecalculateThroughCopies(project_dir, options, copies);
  } catch (const platform::db::DbError& error) {
    // An original that could not be read for a journal put beside it after the check is told as the check
    // tells it.
    if (const auto journal = UnusedJournalPutSince(project_dir)) throw RefusedUnchanged(project_dir, *journal);
    const std::string told = TellAsOriginals(error, copies);
    if (error.disk_full()) throw HostgenError(told);
    throw platform::db::DbError(told, error.code(), error.statement());
  }
  PutCopiesInPlace(project_dir, copies, done);
  return done.folders;
}

}  // namespace hostgen
