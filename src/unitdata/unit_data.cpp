/*
 * Gathers what an export has to know of one unit and gives its writers checked reads of the unit's
 * databases. An ExportContext carries the mapping table; PrepareExportUnit uses it to start a
 * UnitContext from the unit's own ini files, and the fee and formula helpers work from these two.
 * Rows are read through UnitRows, which turns a missing column or a text that is no number into an
 * ExportDataError naming the unit, so the caller stops there. A summary table that cannot be
 * opened is handled differently: it comes back as null.
 */
#include "unitdata/unit_data.h"

#include <cmath>

#include "common/db_helpers.h"
#include "common/expr.h"
#include "common/fee_section_name.h"
#include "common/number_forms.h"
#include "common/text_helpers.h"
#include "platform/db/error.h"
#include "platform/text.h"

namespace xml_export {

namespace {

constexpr std::string_view kDefaultQuotaLibraryNo = "11010105";

// The unit's 工程号: the last name of its folder text.
std::string LastName(std::string_view folder) {
  // Either separator counts, so "GP\51" and "GP/51" both give "51". The text must not end in a
  // separator, or the name comes out empty.
  const auto cut = folder.find_last_of("\\/");
  return std::string(cut == std::string_view::npos ? folder : folder.substr(cut + 1));
}

}  // namespace

ExportContext MakeExportContext(std::string root_folder, ::BidFormMode mode) {
  ExportContext job;
  job.mode = mode;
  job.root_folder = std::move(root_folder);
  // The path is appended as it stands, so root_folder must already end with a separator.
  job.mapping_ini_path = job.root_folder + "集成工具\\GxZb.QnSys";
  job.mapping = IniSnapshot(job.mapping_ini_path);
  return job;
}

// Splits a line of the form id=name|key: "3=建筑|F3" gives id 3, name 建筑 and key F3. Without a bar
// the name stays empty and the whole trimmed line serves as the key. With several bars the name
// ends at the first one after "=", and the key keeps everything behind the line's first bar.
FeeStandardLine ParseFeeStandardLine(std::string line) {
  FeeStandardLine parsed;
  const auto equals = line.find('=');
  parsed.id = LeadingInteger32(std::string_view(line).substr(0, equals));
  if (equals != std::string::npos) {
    const auto bar = line.find('|', equals + 1);
    if (bar != std::string::npos) parsed.name = line.substr(equals + 1, bar - equals - 1);
  }
  const auto first_bar = line.find('|');
  parsed.fee_table_key = platform::Trim(first_bar == std::string::npos ? std::string_view(line)
                                                                       : std::string_view(line).substr(first_bar + 1));
  // The line is moved last, because the steps above still read from it.
  parsed.line = std::move(line);
  return parsed;
}

// The first entry whose key matches wins; only ASCII letters are compared without regard to case.
// nullopt means no entry, which stays distinct from an entry with an empty table name.
std::optional<std::string> UnitContext::FeeTableOfKey(std::string_view key) const {
  for (const SpecialtyFeeTable& fee_table : specialty_fee_tables) {
    if (platform::EqualsIgnoreAsciiCase(fee_table.key, key)) return fee_table.table;
  }
  return std::nullopt;
}

// An unknown id gives the empty text, the same answer as an id listed with an empty library.
std::string UnitContext::QuotaLibraryOf(std::int32_t fee_standard_id) const {
  for (const auto& [id, library] : fee_standard_quota_libs) {
    if (id == fee_standard_id) return library;
  }
  return {};
}

void UnitContext::NoteItemLeftOut(const std::string& table, int row, std::string line) {
  // emplace reports true only for a table and row not seen before, so an item is noted once, with
  // the line of the first call, however often its row is visited.
  if (rows_left_out_.emplace(table, row).second) items_left_out.push_back(std::move(line));
}

// The unit keeps the data set and hands the same one to every caller, so its current row is
// wherever the last reader left it. A caller that needs all rows must go back to the first itself.
platform::db::DataSet* UnitContext::SummaryTableInSortOrder(std::string_view table) {
  if (const auto found = summary_tables_.find(table); found != summary_tables_.end()) return found->second.get();
  auto rows = std::make_unique<platform::db::DataSet>();
  // A missing table is shown as one that cannot be opened: the unit is written without its rows, and
  // the message says so.
  if (!DbTableExists(SummaryDbFile(), table)) {
    DbOpenFailed("打开库出错", SummaryDbFile(), table);
    rows.reset();
  } else if (!DbOpenTable(summary_db, *rows, table, "Sort")) {
    rows.reset();
  }
  // A null is stored as well: a table that failed to open is not tried again, and its message is
  // not repeated for this unit.
  return summary_tables_.emplace(std::string(table), std::move(rows)).first->second.get();
}

// Fills only the folder, the ini snapshots and the quota rule; the fee standards, the tax suffix
// and the summary database are not set here. The rule name must be read before the library number,
// which is looked up by it and falls back to kDefaultQuotaLibraryNo.
std::unique_ptr<UnitContext> PrepareExportUnit(const ExportContext& job, std::string_view unit_dir) {
  auto unit = std::make_unique<UnitContext>();
  unit->unit_dir = std::string(unit_dir);
  unit->unit_no = LastName(unit_dir);
  unit->unit_ini = IniSnapshot(unit->unit_dir + "\\000.gc");
  unit->fee_list = IniSnapshot(unit->unit_dir + "\\GxZb.Gf");
  unit->quota_rule_name = unit->unit_ini.Read("工程档案", "定额规则");
  unit->quota_library_no = job.mapping.Read("消耗量标准名称与编号对照表", unit->quota_rule_name, kDefaultQuotaLibraryNo);
  return unit;
}

// Gives one pass for the whole unit, then one per fee standard: two standards make three passes.
// With exactly one standard the whole-unit pass takes over its key; with none or several it uses
// kWholeUnitKey. The passes point into unit.fee_standards, so that list must outlive them and stay
// unchanged.
std::vector<FeeStandardPass> FeeStandardPasses(const UnitContext& unit) {
  std::vector<FeeStandardPass> passes;
  FeeStandardPass whole;
  if (unit.fee_standards.size() == 1) {
    whole.fee_table_key = unit.fee_standards.front().fee_table_key;
    whole.key_owner = &unit.fee_standards.front();
  } else {
    whole.fee_table_key = kWholeUnitKey;
  }
  passes.push_back(whole);
  for (const FeeStandardLine& line : unit.fee_standards) passes.push_back({line.id, line.fee_table_key, &line, &line});
  return passes;
}

// The cause follows "行" directly, so it has to read on from there: "单位工程 51：清单表 第 3 行" plus the
// cause.
ExportDataError::ExportDataError(const UnitContext& unit, std::string_view table, int row, std::string_view cause)
    : std::runtime_error("单位工程 " + unit.unit_no + "：" + std::string(table) + " 第 " + std::to_string(row) +
                         " 行" + std::string(cause)) {}

ExportDataError::ExportDataError(const UnitContext& unit, std::string_view cause)
    : std::runtime_error("单位工程 " + unit.unit_no + "：" + std::string(cause)) {}

ExportDataError::ExportDataError(const std::string& message) : std::runtime_error(message) {}

std::string UnitOwner(std::string_view number) { return "单位工程 " + std::string(number); }

// Returns the error without throwing it, so the throw stands at the caller, as in FailMissing.
ExportDataError MissingColumnError(std::string_view owner, std::string_view file, std::string_view table,
                                   std::string_view column) {
  return ExportDataError(platform::db::DbFailureText(
      owner, file, "表 " + std::string(table) + " 缺少列 " + std::string(column)));
}

void UnitRows::FailMissing(std::string_view column) const {
  const platform::db::Connection* connection = rows_->connection();
  throw MissingColumnError(UnitOwner(unit_->unit_no), connection ? connection->shown_file() : std::string(),
                           table_, column);
}

platform::db::Field UnitRows::FieldOf(std::string_view column) const {
  const int index = rows_->field_index(column);
  if (index < 0) FailMissing(column);
  return rows_->field(index);
}

// Remembers the index in the UnitColumn itself, so a loop over many rows looks the name up once.
// The lookup is repeated when columns_id differs from the remembered one, as when the column is
// next used on a data set with another id. A missing column is remembered too, as a negative
// index.
int UnitRows::IndexOf(const UnitColumn& column) const {
  if (column.columns_id_ != rows_->columns_id()) {
    column.index_ = rows_->field_index(column.name_);
    column.columns_id_ = rows_->columns_id();
  }
  return column.index_;
}

platform::db::Field UnitRows::FieldOf(const UnitColumn& column) const {
  const int index = IndexOf(column);
  if (index < 0) FailMissing(column.name_);
  return rows_->field(index);
}

std::string UnitRows::Text(std::string_view column) const { return FieldOf(column).as_text(); }
std::string UnitRows::Text(const UnitColumn& column) const { return FieldOf(column).as_text(); }

bool UnitRows::Flag(std::string_view column) const { return FieldOf(column).as_bool(); }

// Only doubles differ from Text: they are formatted by FloatToStr, while other values keep the
// database's text form.
std::string UnitRows::RenderedOf(const platform::db::Value& value) {
  if (value.is_double()) return FloatToStr(value.as_double());
  return value.as_text();
}

std::string UnitRows::Rendered(std::string_view column) const { return RenderedOf(FieldOf(column).value()); }
std::string UnitRows::Rendered(const UnitColumn& column) const { return RenderedOf(FieldOf(column).value()); }

double UnitRows::NumberOf(const platform::db::Field& field, std::string_view column) const {
  try {
    return field.as_double();
  } catch (const platform::db::DbError&) {
    // Fail throws, so no number is returned for a text that cannot be read as one.
    Fail("列“" + std::string(column) + "”的“" + field.as_text() + "”不是数字");
  }
}

double UnitRows::Number(std::string_view column) const { return NumberOf(FieldOf(column), column); }
double UnitRows::Number(const UnitColumn& column) const { return NumberOf(FieldOf(column), column.name_); }

void UnitRows::Fail(std::string_view cause) const { throw ExportDataError(*unit_, table_, RowNumber(), cause); }

// The table name serves only the error message; the SQL has to name the table itself. Only DbError
// is translated, other exceptions pass through.
void OpenUnitQuery(const UnitContext& unit, platform::db::Connection& connection, platform::db::DataSet& rows,
                   std::string_view table, std::string_view sql, std::vector<platform::db::Value> values) {
  try {
    rows.open(connection, sql, std::move(values));
  } catch (const platform::db::DbError& error) {
    throw ExportDataError(unit, std::string(table) + " 无法读取（" + error.what() + "）");
  }
}

// Gives SQL that trims a column as platform::Trim trims a text, so both sides of a comparison
// agree. SQLite's trim with one argument removes spaces only, hence the explicit list
// char(1,2,...,32,127).
std::string SqlTrimmed(std::string_view column) {
  // The blanks and control characters that platform::Trim removes (a NUL cannot stand in an SQL text).
  static const std::string characters = [] {
    std::string list = "char(";
    for (int c = 1; c <= 0x20; ++c) list += std::to_string(c) + ",";
    return list + "127)";
  }();
  return "trim(" + platform::db::QuoteIdentifier(column) + ", " + characters + ")";
}

namespace {

// Whether a table of the file exists: asked on the open connection to it, which has its schema read
// already (the writers ask once per fee line), else on a connection of its own.
bool TableExists(platform::db::Connection& connection, const std::string& file, std::string_view table) {
  if (!connection.is_open()) return DbTableExists(file, table);
  try {
    for (const std::string& name : connection.table_names())
      if (platform::EqualsIgnoreAsciiCase(name, table)) return true;
  } catch (const std::exception&) {
  }
  return false;
}

}  // namespace

// Finds the matching row with the lowest Sort. The condition goes into the SQL as written, so it
// must quote its own column names. On success found.row reads through found.rows, so the two must
// stay together while the row is used.
bool FindFirstRow(const UnitContext& unit, platform::db::Connection& connection, const std::string& file,
                  const std::string& table, const std::string& condition, std::vector<platform::db::Value> values,
                  FirstRow& found) {
  // Cleared first, so that a false result never leaves the row of an earlier search behind.
  found.row.reset();
  if (!TableExists(connection, file, table)) return false;
  OpenUnitQuery(unit, connection, found.rows, table,
                "SELECT * FROM " + platform::db::QuoteIdentifier(table) + " WHERE " + condition +
                    R"( ORDER BY "Sort" LIMIT 1)",
                std::move(values));
  found.rows.first();
  if (found.rows.eof()) return false;
  found.row.emplace(unit, found.rows, table);
  return true;
}

double EvaluateFormula(const UnitRows& where, std::string_view formula, std::string_view as_named) {
  std::string result;
  std::string message;
  double value = 0.0;
  // The order matters: the result is parsed only after the evaluation succeeded, and checked for
  // infinity or NaN only after it parsed. Any of the three failures ends in Fail, so the value
  // returned is finite.
  if (!ExprEvaluate(formula, result, true, message) || !platform::ParseDouble(result, value) ||
      !std::isfinite(value)) {
    where.Fail("计算式“" + std::string(as_named.empty() ? formula : as_named) + "”无法计算" + (message.empty() ? "" : "（" + message + "）"));
  }
  return value;
}

std::string SystemFormulaBase(const UnitRows& where, std::string_view formula) {
  // The base is what stands before the first "*": "(100+20)*5" evaluates "(100+20)", giving 120.
  // Without "*" the whole formula is the base. The full formula is passed along so that an error
  // shows it uncut.
  return FormatRounded(EvaluateFormula(where, formula.substr(0, formula.find('*')), formula), 2);
}

bool NamesFeeStandard(const ExportContext& job, const FeeStandardLine& fee_standard, std::string_view name) {
  const std::string wanted = platform::Trim(name);
  // A blank name must stop here, or it would match a fee standard whose key is empty.
  if (wanted.empty()) return false;
  if (wanted == fee_standard.fee_table_key) return true;
  const std::string section =
      SectionNameOfFeeTable(job.mapping, UnitPriceFeeTableOfFeeStandard(job.mapping, fee_standard.name));
  return !section.empty() && platform::Trim(section) == wanted;
}

bool SafetyFeeAtItsAmount(const UnitContext& unit, std::string_view name) {
  const std::string& rule = unit.quota_rule_name;
  // The rule must match one of the three names exactly, while the fee's name may hold the words
  // anywhere, as "其中：安全文明施工费" does.
  return (rule == "市政2007" || rule == "安装2008" || rule == "安装拆除2013") &&
         name.find("安全文明施工费") != std::string_view::npos;
}

std::string TranslateFeeVariable(const ExportContext& job, const UnitContext& unit, std::string_view text) {
  const std::string key = platform::Trim(text);
  if (key.empty()) return {};
  // The suffix is part of the section name, so unit.tax_method_suffix must be set before the first
  // call.
  return job.mapping.Read("费用变量表" + unit.tax_method_suffix, key);
}

}  // namespace xml_export
