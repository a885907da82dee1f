#include "conversion/pricing.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <optional>
#include <set>

#include "common/db_helpers.h"
#include "common/import_marker.h"
#include "common/ini.h"
#include "common/keyed_rows.h"
#include "common/progress_window.h"
#include "common/text_helpers.h"
#include "conversion/conversion_error.h"
#include "conversion/private_folder.h"
#include "conversion/table_tools.h"
#include "platform/db/connection.h"
#include "platform/db/table_spec.h"
#include "platform/db/transaction.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/readable_file.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace conversion {

namespace {

namespace fs = std::filesystem;
using platform::db::Connection;
using platform::db::QuoteIdentifier;
using platform::db::Value;

// How the messages name a file of the unpacked archive: the archive and the path inside it
// ("/…/Y.V17 中的 52/工程库.DB"), never the private folder it was unpacked into, which is gone when the
// command ends.
std::string ArchiveEntryText(const PricingRequest& request, std::string_view entry) {
  return platform::ShownPath(request.archive) + " 中的 " + std::string(entry);
}

constexpr std::string_view kPricingCaption = "正在组价,请稍候...";

// The columns a quota row brings along, in order.
const std::vector<std::string> kQuotaColumns = {
    "编号",     "名称",       "单位",         "标准单位",   "工程量",   "标准工程量",
    "附注信息", "经济指标量", "经济指标分部", "取费信息",   "工作内容", "材料",
    "公式",     "调整",       "备注",         "算式工程量", "换算信息", "Mark"};

// The target's table replaced by a copy of the archive unit's (same columns and declared types,
// rows by position).
void ReplaceTable(Connection& db, const std::string& table) {
  const std::vector<LayoutColumn> layout = TableLayout(db, "src", table);
  if (layout.empty()) return;
  const std::string name = QuoteIdentifier(table);
  db.exec("DROP TABLE IF EXISTS main." + name);
  db.exec(platform::db::CreateTableSql({table, layout}, "main"));
  db.exec("INSERT INTO main." + name + " SELECT * FROM src." + name);
}

struct SourceRow {
  std::string mark;
  std::vector<Value> values;  // kQuotaColumns
};

struct TargetRow {
  std::int64_t rowid;
  double sort;     // as fetched: the insertion points are taken from these
  double current;  // as the shifts leave it
  std::string mark;
  std::string code;
};

struct InsertedRow {
  double sort;
  std::size_t source;
};

// k quota rows inserted behind `point`: every row above the point moves down by k, the new rows take
// point+1 ... point+k.
struct Insertion {
  double point;
  std::vector<std::size_t> quotas;
};

bool IsWhole(double value) { return std::floor(value) == value && std::fabs(value) < 0x1p50; }

// The insertions applied one after the other, in walk order, to the target rows (their `current`)
// and to the rows inserted before; gives the inserted rows in walk order.
std::vector<InsertedRow> ApplyInsertions(std::vector<TargetRow>& rows,
                                         const std::vector<Insertion>& insertions) {
  std::vector<InsertedRow> inserted;
  // The usual case, whole Sort values whose insertion points only fall along the walk: a row is moved
  // by exactly the insertions whose point lies below its own Sort (a tail of the walk), and a new row
  // by every insertion after its own. Sums of whole numbers are exact, so this equals the step by step
  // shifts below without walking every row for every item.
  bool falling =
      std::all_of(rows.begin(), rows.end(), [](const TargetRow& row) { return IsWhole(row.sort); });
  for (std::size_t j = 1; falling && j < insertions.size(); ++j)
    falling = insertions[j].point <= insertions[j - 1].point;
  if (falling) {
    std::vector<double> from(insertions.size() + 1, 0);  // from[j]: rows inserted by insertions j, j+1, ...
    for (std::size_t j = insertions.size(); j-- > 0;)
      from[j] = from[j + 1] + static_cast<double>(insertions[j].quotas.size());
    for (TargetRow& row : rows) {
      const auto first_below =
          std::partition_point(insertions.begin(), insertions.end(),
                               [&](const Insertion& insertion) { return insertion.point >= row.sort; });
      row.current = row.sort + from[static_cast<std::size_t>(first_below - insertions.begin())];
    }
    for (std::size_t j = 0; j < insertions.size(); ++j)
      for (std::size_t m = 0; m < insertions[j].quotas.size(); ++m)
        inserted.push_back(
            {insertions[j].point + static_cast<double>(m) + 1 + from[j + 1], insertions[j].quotas[m]});
    return inserted;
  }
  for (const Insertion& insertion : insertions) {
    const double k = static_cast<double>(insertion.quotas.size());
    for (TargetRow& other : rows)
      if (other.current > insertion.point) other.current += k;
    for (InsertedRow& other : inserted)
      if (other.sort > insertion.point) other.sort += k;
    for (std::size_t m = 0; m < insertion.quotas.size(); ++m)
      inserted.push_back({insertion.point + static_cast<double>(m) + 1, insertion.quotas[m]});
  }
  return inserted;
}

// The source rows that stand under the item at `item`: walked forward past description rows, up to
// the first row that is no quota; the last row ends the walk (a final quota is taken once).
std::vector<std::size_t> QuotasUnder(const std::vector<SourceRow>& source, std::size_t item) {
  std::vector<std::size_t> quotas;
  const std::size_t last = source.size() - 1;
  std::size_t j = item;
  bool end = false;
  while (true) {
    if (j < last) ++j;
    if (source[j].mark == "描述") {
      if (j == last)
        end = true;
      else
        continue;
    }
    if (source[j].mark != "定额" || end) break;
    quotas.push_back(j);
    if (j == last) end = true;
  }
  return quotas;
}

// The archive unit's rows of the table, in Sort order, with the first row of each code.
std::vector<SourceRow> ReadSourceRows(Connection& target, const std::string& name, KeyedRows& by_code) {
  std::vector<SourceRow> source;
  std::string columns;
  for (const std::string& column : kQuotaColumns) columns += ", " + QuoteIdentifier(column);
  platform::db::Statement rows =
      target.prepare("SELECT Mark" + columns + " FROM src." + name + " ORDER BY Sort");
  while (rows.step()) {
    SourceRow row{rows.column(0).as_text(), {}};
    row.values.reserve(kQuotaColumns.size());
    for (std::size_t i = 0; i < kQuotaColumns.size(); ++i)
      row.values.push_back(rows.column(static_cast<int>(i) + 1));
    by_code.Add(row.values[0].as_text(), source.size());
    source.push_back(std::move(row));
  }
  return source;
}

// The target's rows of the table, in Sort order, with the first row of each code.
std::vector<TargetRow> ReadTargetRows(Connection& target, const std::string& name, KeyedRows& by_code) {
  std::vector<TargetRow> rows;
  platform::db::Statement select =
      target.prepare("SELECT rowid, Sort, Mark, 编号 FROM main." + name + " ORDER BY Sort");
  while (select.step()) {
    const double sort = select.column(1).as_double();
    rows.push_back(
        {select.column(0).as_int64(), sort, sort, select.column(2).as_text(), select.column(3).as_text()});
    by_code.Add(rows.back().code, rows.size() - 1);
  }
  return rows;
}

// Walks the target's items from the last to the first and notes where each one's quota rows go:
// behind the item's description rows. An item's code is looked up once, at its last row; the walk
// goes on above the first row of that code.
std::vector<Insertion> PlanInsertions(const std::vector<TargetRow>& rows, const KeyedRows& target_by_code,
                                      const std::vector<SourceRow>& source, const KeyedRows& source_by_code) {
  std::vector<Insertion> insertions;
  int descriptions = 0;
  for (std::ptrdiff_t index = static_cast<std::ptrdiff_t>(rows.size()) - 1; index >= 0;) {
    const TargetRow& row = rows[static_cast<std::size_t>(index)];
    if (row.mark == "描述") ++descriptions;
    if (row.mark != "项") {
      --index;
      continue;
    }
    if (const std::optional<std::size_t> found = source_by_code.Find(row.code)) {
      std::vector<std::size_t> quotas = QuotasUnder(source, *found);
      if (!quotas.empty()) insertions.push_back({row.sort + descriptions, std::move(quotas)});
    }
    index = static_cast<std::ptrdiff_t>(*target_by_code.Find(row.code)) - 1;
    descriptions = 0;
  }
  return insertions;
}

// The inserted quota rows written with the archive's values, each as the target column's type.
void InsertQuotaRows(Connection& target, const std::string& table, const std::vector<SourceRow>& source,
                     const std::vector<InsertedRow>& inserted) {
  const std::vector<LayoutColumn> layout = TableLayout(target, "main", table);
  auto type_of = [&](const std::string& column) {
    for (const LayoutColumn& have : layout)
      if (platform::EqualsIgnoreAsciiCase(have.name, column)) return have.type;
    throw ConversionError("表 " + table + " 中没有列 " + column);
  };
  std::vector<std::string> types;
  std::string columns = "Sort", marks = "?";
  for (const std::string& column : kQuotaColumns) {
    types.push_back(type_of(column));
    columns += ", " + QuoteIdentifier(column);
    marks += ", ?";
  }
  platform::db::Statement insert = target.prepare("INSERT INTO main." + QuoteIdentifier(table) + " (" +
                                                  columns + ") VALUES (" + marks + ")");
  for (const InsertedRow& row : inserted) {
    insert.bind(1, Value(row.sort));
    const std::vector<Value>& values = source[row.source].values;
    for (std::size_t i = 0; i < values.size(); ++i)
      insert.bind(static_cast<int>(i) + 2, AsColumn(Value(values[i].as_text()), types[i]));
    insert.execute();
  }
}

// After a failure inside a unit's transaction: its writes rolled back (SQLite has rolled them back
// already when the failure ended the transaction); PricingNotRolledBack when the rollback fails.
void RollBack(Connection& target, const std::exception& failure) {
  if (!target.in_transaction()) return;
  try {
    target.rollback();
  } catch (const std::exception& error) {
    throw PricingNotRolledBack(std::string(failure.what()) + "；撤销时出错：" + error.what());
  }
}

}  // namespace

bool CopyQuotaRows(Connection& target, const std::string& table) {
  const std::string name = QuoteIdentifier(table);
  for (const std::string_view schema : {"main", "src"}) {
    if (TableLayout(target, schema, table).empty()) {
      DbOpenFailed("打开库出错", target.shown_file(schema), table);
      return false;
    }
  }
  KeyedRows source_by_code;
  const std::vector<SourceRow> source = ReadSourceRows(target, name, source_by_code);
  KeyedRows target_by_code;
  std::vector<TargetRow> rows = ReadTargetRows(target, name, target_by_code);
  const std::vector<InsertedRow> inserted =
      ApplyInsertions(rows, PlanInsertions(rows, target_by_code, source, source_by_code));

  platform::db::Statement move = target.prepare("UPDATE main." + name + " SET Sort = ? WHERE rowid = ?");
  for (const TargetRow& row : rows)
    if (row.current != row.sort) move.bind(1, Value(row.current)).bind(2, Value(row.rowid)).execute();
  if (!inserted.empty()) InsertQuotaRows(target, table, source, inserted);
  return true;
}

bool PriceUnitFromImport(const PricingRequest& request, const std::string& source_unit, std::string_view name,
                         std::string_view rule) {
  const std::string* unit_folder = nullptr;
  for (const auto& [folder, unit_name] : request.imported_units) {
    if (unit_name == name) {
      unit_folder = &folder;
      break;
    }
  }
  if (!unit_folder) return false;
  if (platform::Trim(IniReadString(*unit_folder + "\\000.GC", "工程档案", "定额规则", "")) !=
      platform::Trim(rule))
    return false;

  Connection target;
  try {
    target.open(*unit_folder + "\\工程库.DB", platform::db::OpenMode::kExisting);
  } catch (const std::exception& e) {
    throw ConversionError("单位工程库打开失败！" + std::string(e.what()));
  }
  try {
    const std::string number = source_unit.substr(source_unit.find_last_of("\\/") + 1);
    target.attach(source_unit + "\\工程库.DB", "src", platform::db::OpenMode::kReadOnly,
                  ArchiveEntryText(request, number + "/工程库.DB"));
  } catch (const std::exception& e) {
    throw ConversionError("单位工程汇总库打开失败！" + std::string(e.what()));
  }
  std::vector<std::string> source_tables;
  {
    platform::db::Statement names = target.prepare("SELECT name FROM src.sqlite_master WHERE type = 'table'");
    while (names.step()) source_tables.push_back(names.column(0).as_text());
  }
  {
    // A bill table either side lacks is named as the unit's; the unit is priced without its quotas.
    const DbOpenOwner owner("单位工程“" + std::string(name) + "”");
    platform::db::Transaction transaction(target);
    try {
      CopyQuotaRows(target, "清单表");
      CopyQuotaRows(target, "措施表");
      ReplaceTable(target, "工料机");
      for (const std::string& table : source_tables)
        if (table.find("专业_") != std::string::npos || table.find("单价_") != std::string::npos)
          ReplaceTable(target, table);
      transaction.commit();
    } catch (const std::exception& failure) {
      RollBack(target, failure);
      throw;
    }
  }
  target.detach("src");
  return true;
}

namespace {

// A unit of the archive's project: 工程号 (its folder), 工程名称, 工程类型 (its quota rule).
struct ArchiveUnit {
  std::string number, name, rule;
};

// The temporary folder (TMPDIR) that holds the pricing's scratch folder, as the user names it.
std::string TemporaryFolderText(const PrivateFolder& staging) {
  return platform::ShownPath(platform::PathText(staging.path().parent_path()));
}

// What the user may do about a temporary folder that took no more: make room on its disk or name
// another one.
std::string TemporaryFolderWayOn(const PrivateFolder& staging, int error_number) {
  if (error_number != ENOSPC && error_number != EDQUOT) return "";
  return "（文件夹 " + TemporaryFolderText(staging) +
         " 所在的磁盘已满：请腾出空间，或以环境变量 TMPDIR 指定另一个文件夹）";
}

// The archive unpacked into the staging folder, in a folder of its base name (its file name without
// its extension); gives the project folder. It must be a project of several units.
std::string UnpackPricingProject(const PricingRequest& request, const PrivateFolder& staging) {
  const std::string& archive = request.archive;
  const std::size_t cut = archive.find_last_of("\\/");
  std::string base = cut == std::string::npos ? archive : archive.substr(cut + 1);
  if (const std::size_t dot = base.rfind('.'); dot != std::string::npos)
    ReplaceAll(base, base.substr(dot), "");
  if (!platform::IsPlainName(base)) base = "project";
  const std::string project = staging.text() + "/" + base;
  if (const UnpackOutcome unpacked = ExtractProjectArchive(archive, project, request.archives); !unpacked) {
    // A full disk under the scratch folder is no fault of the archive: the temporary folder is named,
    // for the scratch folder in it is gone by the time the user reads this.
    if (unpacked.system_failure)
      throw ConversionError("无法解压 " + platform::ShownPath(archive) + " 到临时文件夹 " +
                            TemporaryFolderText(staging) + "：" + unpacked.reason +
                            TemporaryFolderWayOn(staging, unpacked.error_number) + "，未组价。");
    throw ConversionError("工程文件不正确！\r\n" + unpacked.reason);
  }
  const std::string kind = IniReadString(project + "\\000.GC", "工程档案", "定额规则", "");
  if (kind != "工程项目")
    throw ConversionError("工程组价文件不是多个单位工程的工程项目（定额规则为“" + kind + "”），未组价。");
  return project;
}

std::vector<ArchiveUnit> ReadArchiveUnits(const PricingRequest& request, const std::string& project) {
  std::vector<ArchiveUnit> units;
  try {
    Connection summary;
    summary.open(project + "\\汇总库.DB", platform::db::OpenMode::kReadOnly,
                 ArchiveEntryText(request, "汇总库.DB"));
    platform::db::Statement rows =
        summary.prepare("SELECT 工程号, 工程名称, 工程类型 FROM \"项目_工程项目\" ORDER BY Sort");
    while (rows.step())
      units.push_back({platform::Trim(rows.column(0).as_text()), platform::Trim(rows.column(1).as_text()),
                       platform::Trim(rows.column(2).as_text())});
  } catch (const std::exception& e) {
    throw ConversionError("导入汇总库打开失败！" + std::string(e.what()));
  }
  return units;
}

// The project folders of the imported units.
std::set<std::string> ImportedProjects(const PricingRequest& request) {
  std::set<std::string> projects;
  for (const auto& [unit_folder, unit_name] : request.imported_units) {
    const std::size_t cut = unit_folder.find_last_of("\\/");
    if (cut != std::string::npos) projects.insert(unit_folder.substr(0, cut));
  }
  return projects;
}

// Prices the imported units from the archive's units one by one; a unit that cannot be priced is
// told and rolled back, and the walk goes on. Gives the number of units whose pricing failed.
int PriceUnits(const PricingRequest& request, const std::string& project,
                const std::vector<ArchiveUnit>& units, PricingOutcome& outcome) {
  // A process stopped between two units would leave the project half priced, so it carries the mark
  // of an unfinished import until the last unit is done; a mark that cannot be written prices nothing.
  // A unit whose pricing failed was rolled back, so the project loses its mark at the end all the
  // same, unless a unit's writes could not be rolled back.
  const std::set<std::string> projects = ImportedProjects(request);
  for (const std::string& folder : projects)
    if (!MarkImportStarted(folder)) throw ConversionError(MarkNotWrittenMessage(folder, errno) + "未组价。");
  const DbOpenFailuresKept tables_passed;
  int failed = 0;
  const int total = static_cast<int>(units.size());
  ShowProgress(kPricingCaption, "", 1, total, 1, kProgressOpen);
  int position = 0;
  for (const ArchiveUnit& unit : units) {
    ShowProgress(kPricingCaption, unit.name, 1, total, ++position, kProgressStep);
    if (unit.rule.empty()) continue;
    const std::string source = project + "\\" + unit.number;
    // The number names a folder of the archive: one plain name holding a work database.
    if (!platform::IsPlainName(unit.number) || !platform::FileExists(source + "\\工程库.DB")) {
      platform::ui::ShowMessage("工程组价文件中单位工程“" + unit.name + "”的工程号“" + unit.number +
                                "”不是其中的单位工程文件夹，已跳过。");
      outcome.units_left.push_back(unit.name);
      continue;
    }
    try {
      if (PriceUnitFromImport(request, source, unit.name, unit.rule)) ++outcome.priced;
    } catch (const PricingNotRolledBack& e) {
      platform::ui::ShowMessage("单位工程“" + unit.name + "”组价失败，改动未能撤销：" +
                                std::string(e.what()));
      outcome.units_left.push_back(unit.name);
      outcome.left_marked = true;
      ++failed;
    } catch (const std::exception& e) {
      platform::ui::ShowMessage("单位工程“" + unit.name + "”组价失败，未做改动：" + std::string(e.what()));
      outcome.units_left.push_back(unit.name);
      ++failed;
    }
  }
  ShowProgress("", "", 0, 0, 0, kProgressClose);
  outcome.tables_passed = tables_passed.messages();
  if (!outcome.left_marked)
    for (const std::string& folder : projects) MarkImportFinished(folder);
  return failed;
}

}  // namespace

PricingOutcome ImportProjectPricing(const PricingRequest& request) {
  PricingOutcome outcome;
  try {
    if (request.imported_units.empty()) throw ConversionError("招标文件导入后没有单位工程，无法组价。");
    if (const platform::FileCheck readable = platform::CheckReadableFile(request.archive); !readable)
      throw ConversionError(readable.message + "，未组价。");
    PrivateFolder staging("kdxml-pricing-");
    if (staging.path().empty()) {
      const int error = errno;
      std::error_code unknown;
      throw ConversionError(
          "无法在临时文件夹 " +
          platform::ShownPath(platform::PathText(std::filesystem::temp_directory_path(unknown))) +
          " 中建立文件夹：" + platform::SystemReasonText(error) + "，未组价。");
    }
    const std::string project = UnpackPricingProject(request, staging);
    // Units that matched but failed were each told: no unit matched is not the reason then.
    if (PriceUnits(request, project, ReadArchiveUnits(request, project), outcome) == 0 && outcome.priced == 0)
      throw ConversionError("没有与工程组价文件中单位工程同名且定额规则相同的单位工程，未组价。");
  } catch (const std::exception& error) {
    outcome.error = platform::FailureText(error);
    platform::ui::ShowMessage(outcome.error);
    return outcome;
  }
  platform::ui::ShowMessage("组价完成!");
  return outcome;
}

}  // namespace conversion
