#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "bidform/bill_rows.h"
#include "bidform/import_context.h"
#include "bidform/import_support.h"
#include "common/db_helpers.h"
#include "common/number_forms.h"
#include "common/table_copy.h"
#include "common/table_defs.h"
#include "platform/db/transaction.h"
#include "platform/shared_folders/paths.h"
#include "platform/text.h"
#include "platform/xml.h"

using platform::db::QuoteIdentifier;

namespace {

// The work tables a unit gets from the template, and the template table each is a copy of.
struct TemplateCopy {
  const char* table;
  const char* template_table;
};
constexpr TemplateCopy kTemplateCopies[] = {
    {"清单表", "清单表"},           {"措施表", "清单表"},           {"其他_暂列表", "其他_暂列表"},
    {"其他_承包表", "其他_暂列表"}, {"其他_计日工", "其他_暂列表"}, {"其他_专业表", "其他_暂列表"},
    {"工料机", "工料机"},           {"招标_承包人材料", "工料机"},  {"招标_发包人材料", "工料机"},
    {"招标_甲评材料", "工料机"},    {"招标_暂估材料", "工料机"},
};

// The tender tables every unit import starts empty, with their column lists.
struct TenderTable {
  const char* table;
  const char* kind;
};
constexpr TenderTable kTenderTables[] = {
    {"招标费率表", "招标费率表"},       {"招标_费用汇总", "费用汇总"},  {"招标_总价措施", "总价措施"},
    {"招标_其他项目", "招标_其他项目"}, {"招标_计日工", "招标_计日工"},
};

// How a bill row becomes a row of a unit summary table: target column, source column.
struct SummaryColumn {
  const char* target;
  const char* source;
};
constexpr SummaryColumn kSummaryColumns[] = {
    {"序号", "OO"},
    {"编号", "编号"},
    {"名称", "名称"},
    {"单位", "单位"},
    {"工程量", "工程量"},
    {"Mark", "Mark"},
    {"附注信息", "附注信息"},
    {"综合单价", "汇总_综合单价"},
    {"综合合价", "汇总_综合合价"},
    {"合价_暂估价", "汇总_暂估价"},
    {"材料", "材料"},
    {"人工费", "汇总_人工费"},
    {"附材费", "材料费"},  // the plain column, not 汇总_材料费
    {"主材费", "主材费"},
    {"机械费", "汇总_机械费"},
    {"管理费", "汇总_管理费"},
    {"利润", "汇总_利润"},
    {"暂估价", "汇总_暂估价"},
};
// The summary column that keeps a text that is no number as written ("12 m3", "abc"), as the host's
// own summary keeps it: the export then names the item or quota it leaves out, where no value would be
// an item without a quantity, left out without a word. The import has named it in 清单表 or 措施表.
constexpr std::string_view kQuantityColumn = "工程量";

bool NamesPreTaxPart(std::string_view name) { return name.find("税前") != std::string_view::npos; }

// A row of a bill table that begins a run of one fee standard.
struct SectionStart {
  std::optional<double> sort;
  std::string fee_code;  // 取费信息
};

// The rows of the bill table that begin a section (bidform::SectionStartRule), in Sort order.
std::vector<SectionStart> FindSectionStarts(platform::db::Connection& connection, const std::string& table) {
  auto rows = connection.prepare("SELECT \"Sort\", \"Mark\", \"取费信息\" FROM " + QuoteIdentifier(table) +
                                 " WHERE \"Mark\"='项' OR \"Mark\"='部' ORDER BY \"Sort\", rowid");
  std::vector<SectionStart> starts;
  bidform::SectionStartRule rule;
  while (rows.step()) {
    const auto sort = rows.column(0);
    std::string fee = rows.column(2).as_text();
    if (!rule.Begins(rows.column(1).as_text(), fee)) continue;
    starts.push_back({sort.is_null() ? std::nullopt : std::optional<double>(sort.as_double()), std::move(fee)});
  }
  return starts;
}

// The rows of a bill table in Sort order (rows without Sort first, ties by rowid) as rowids, and the
// position of the first row named for the pre-tax part (the end when there is none).
struct BillRowOrder {
  std::vector<std::int64_t> rowids;
  size_t first_pre_tax = 0;
};

// Collects the rows of a bill table, given in the order they are to be copied: their rowids and the
// position of the first row named for the pre-tax part.
class BillRowOrderReader {
 public:
  void Add(const platform::db::Statement& rows, int rowid_column, int name_column) {
    if (!pre_tax_found_ && NamesPreTaxPart(rows.column_text(name_column, buffer_))) {
      pre_tax_found_ = true;
      order_.first_pre_tax = order_.rowids.size();
    }
    order_.rowids.push_back(rows.column(rowid_column).as_int64());
  }
  BillRowOrder Take() {
    if (!pre_tax_found_) order_.first_pre_tax = order_.rowids.size();
    return std::move(order_);
  }

 private:
  BillRowOrder order_;
  std::string buffer_;
  bool pre_tax_found_ = false;
};

// A stored Sort value where ORDER BY "Sort" places it: NULL before every number, numbers by their
// value, an integer and a real compared exactly. Texts and blobs are not placed here.
struct NumericSort {
  bool is_null = true;
  bool is_integer = false;
  std::int64_t integer = 0;
  double real = 0;

  long double value() const { return is_integer ? static_cast<long double>(integer) : real; }
  // True when this value comes after `next` in that order.
  bool After(const NumericSort& next) const {
    if (is_null || next.is_null) return !is_null && next.is_null;
    if (is_integer && next.is_integer) return integer > next.integer;
    return value() > next.value();  // long double holds every 64-bit integer and every double exactly
  }
};

// The rows in rowid order when that is their Sort order as well (as the import writes them): one pass,
// no sorting. nullopt when a row comes before its predecessor in Sort order, or a Sort is a text or a
// blob, whose order this pass does not judge.
std::optional<BillRowOrder> ReadBillRowsInRowidOrder(platform::db::Connection& source,
                                                     const std::string& quoted_table) {
  auto rows = source.prepare("SELECT rowid, \"Sort\", \"名称\" FROM " + quoted_table + " ORDER BY rowid");
  BillRowOrderReader reader;
  NumericSort previous;
  while (rows.step()) {
    const platform::db::Value stored = rows.column(1);
    NumericSort sort;
    if (stored.is_int())
      sort = {false, true, stored.as_int64(), 0};
    else if (stored.is_double())
      sort = {false, false, 0, stored.as_double()};
    else if (!stored.is_null())
      return std::nullopt;
    if (previous.After(sort)) return std::nullopt;
    previous = sort;
    reader.Add(rows, 0, 2);
  }
  return reader.Take();
}

BillRowOrder ReadBillRowOrder(platform::db::Connection& source, const std::string& quoted_table) {
  if (std::optional<BillRowOrder> in_rowid_order = ReadBillRowsInRowidOrder(source, quoted_table))
    return std::move(*in_rowid_order);
  auto rows = source.prepare("SELECT rowid, \"名称\" FROM " + quoted_table + " ORDER BY \"Sort\", rowid");
  BillRowOrderReader reader;
  while (rows.step()) reader.Add(rows, 0, 1);
  return reader.Take();
}

// Opens the summary targets given that are not open yet, so that a copy that finds no rows still
// leaves them open for appending.
void OpenSummaryTargets(bidform::SummaryTarget before_pre_tax, bidform::SummaryTarget from_pre_tax) {
  for (const bidform::SummaryTarget& target : {before_pre_tax, from_pre_tax})
    if (target.rows != nullptr && !target.rows->is_open()) target.rows->open();
}

// Appends summary rows to one target: Sort from its counter, the other columns from a row read with
// the source columns of kSummaryColumns in order.
class SummaryWriter {
 public:
  explicit SummaryWriter(bidform::SummaryTarget target) : target_(target) {
    if (target_.rows == nullptr) return;
    sort_.emplace(target_.rows->field("Sort"));
    for (const auto& column : kSummaryColumns) fields_.push_back(target_.rows->field(column.target));
  }

  void Write(const platform::db::Statement& row, std::string& buffer) {
    target_.rows->append();
    sort_->set_text(std::to_string(++*target_.row_counter));
    for (size_t i = 0; i < fields_.size(); ++i) {
      const std::string_view text = row.column_text(static_cast<int>(i), buffer);
      if (kSummaryColumns[i].target == kQuantityColumn && IsNoNumber(text))
        fields_[i].set_value(platform::db::Value(std::string(text)));
      else
        fields_[i].set_text(text);
    }
    target_.rows->post();
  }

 private:
  bidform::SummaryTarget target_;
  std::optional<platform::db::Field> sort_;
  std::vector<platform::db::Field> fields_;
};

// An SQL function of this file registered on a connection for as long as the scope lives, with its
// data; the connection forgets it afterwards.
class SqlFunctionScope {
 public:
  SqlFunctionScope(platform::db::Connection& connection, const char* name, int arguments, int flags, void* data,
                   void (*function)(sqlite3_context*, int, sqlite3_value**))
      : db_(connection.handle()), name_(name), arguments_(arguments) {
    sqlite3_create_function_v2(db_, name_, arguments_, SQLITE_UTF8 | flags, data, function, nullptr, nullptr,
                               nullptr);
  }
  ~SqlFunctionScope() {
    sqlite3_create_function_v2(db_, name_, arguments_, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  SqlFunctionScope(const SqlFunctionScope&) = delete;
  SqlFunctionScope& operator=(const SqlFunctionScope&) = delete;

 private:
  sqlite3* db_;
  const char* name_;
  int arguments_;
};

// ---- A summary part copied by one INSERT ... SELECT ----

// How the cells of a summary part are converted, as set_text converts the text a statement reads: the
// storage and name of each target column (by the index the SQL passes), and the texts a column could
// not take.
struct SummaryCellConversion {
  std::vector<platform::db::Storage> storages;
  std::vector<std::string> names;
  std::vector<platform::db::ConversionIssue> issues;
};

// True when a number comes back unchanged from its text form (fifteen significant digits, read back
// with correct rounding): its shortest form has at most fifteen digits and reads back without a range
// error. The copy then skips writing and reading that text.
bool SurvivesGeneralText(double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude > 1e-300 && magnitude < 1e300)) return false;
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (result.ec != std::errc()) return false;
  int digits = 0;
  for (const char* c = buffer; c < result.ptr && *c != 'e'; ++c)
    if (*c >= '0' && *c <= '9') ++digits;
  return digits <= 15;
}

// kdxml_summary_cell(index, value): the value as the target column `index` takes the value's text.
// Numbers into a real column and texts into a text column give what that round trip gives without
// making the text.
void SummaryCell(sqlite3_context* context, int, sqlite3_value** arguments) {
  using platform::db::Storage;
  auto& cells = *static_cast<SummaryCellConversion*>(sqlite3_user_data(context));
  const auto index = static_cast<size_t>(sqlite3_value_int(arguments[0]));
  sqlite3_value* source = arguments[1];
  const Storage storage = cells.storages.at(index);
  const int type = sqlite3_value_type(source);
  if (storage == Storage::kReal && type == SQLITE_INTEGER)
    return sqlite3_result_double(context, static_cast<double>(sqlite3_value_int64(source)));
  if (storage == Storage::kReal && type == SQLITE_FLOAT) {
    const double value = sqlite3_value_double(source);
    if (value == 0.0) return sqlite3_result_double(context, 0.0);  // the text "0" reads as +0
    if (SurvivesGeneralText(value)) return sqlite3_result_double(context, value);
  }
  if ((storage == Storage::kText || storage == Storage::kAsGiven) && type == SQLITE_TEXT)
    return sqlite3_result_value(context, source);
  std::string buffer;
  const std::string_view text = platform::db::SqlValueText(source, buffer);
  if (type == SQLITE_TEXT && cells.names.at(index) == kQuantityColumn && IsNoNumber(text))
    return sqlite3_result_value(context, source);
  bool converted = true;
  platform::db::Value value = platform::db::ConvertText(storage, text, &converted);
  if (!converted) cells.issues.push_back({cells.names[index], std::string(text)});
  platform::db::SetSqlResult(context, value);
}

// kdxml_next_sort(): the summary target's row counter, counted on by one. Not deterministic, so that
// SQLite calls it once for every row, in the order the rows are read.
void NextSort(sqlite3_context* context, int, sqlite3_value**) {
  sqlite3_result_int64(context, ++*static_cast<int*>(sqlite3_user_data(context)));
}

// Appends the bill table's rows with rowids from `first_rowid` to `last_rowid`, in rowid order, to a
// summary table on the same connection, Sort numbered on from the target's counter: the same rows,
// values and conversion issues as writing them row by row through the data set.
void InsertSummaryRows(platform::db::Connection& connection, const std::string& qualified_source,
                       bidform::SummaryTarget target, std::int64_t first_rowid, std::int64_t last_rowid) {
  platform::db::DataSet& rows = *target.rows;
  SummaryCellConversion cells;
  std::string targets = QuoteIdentifier("Sort");
  std::string cell_sql = "kdxml_summary_cell(0, kdxml_next_sort())";
  cells.storages.push_back(rows.field("Sort").def().type.storage);
  cells.names.push_back("Sort");
  for (const auto& column : kSummaryColumns) {
    targets += "," + QuoteIdentifier(column.target);
    cell_sql +=
        ",kdxml_summary_cell(" + std::to_string(cells.names.size()) + "," + QuoteIdentifier(column.source) + ")";
    cells.storages.push_back(rows.field(column.target).def().type.storage);
    cells.names.push_back(column.target);
  }
  const SqlFunctionScope function(connection, "kdxml_summary_cell", 2, 0, &cells, SummaryCell);
  const SqlFunctionScope sort(connection, "kdxml_next_sort", 0, 0, target.row_counter, NextSort);
  // Read in rowid order, the rows need no sorting, and the counter numbers them as they come.
  auto insert = connection.prepare("INSERT INTO " + QuoteIdentifier(rows.table()) + " (" + targets + ") SELECT " +
                                   cell_sql + " FROM " + qualified_source +
                                   " WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid");
  insert.bind(1, first_rowid);
  insert.bind(2, last_rowid);
  insert.execute();
  for (auto& issue : cells.issues) rows.note_conversion_issue(std::move(issue));
}

// The number of starts at or before a Sort, as an SQL function over the sorted starts: one UPDATE
// then moves every row, instead of one UPDATE per row. A Sort that is no number stops the UPDATE.
void RowsBefore(sqlite3_context* context, int, sqlite3_value** arguments) {
  const auto& start_sorts = *static_cast<const std::vector<double>*>(sqlite3_user_data(context));
  const int type = sqlite3_value_numeric_type(arguments[0]);
  if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
    sqlite3_result_error(context, "a Sort that is no number", -1);
    return;
  }
  const double sort = sqlite3_value_double(arguments[0]);
  sqlite3_result_int64(context,
                       std::upper_bound(start_sorts.begin(), start_sorts.end(), sort) - start_sorts.begin());
}

// Makes room for one section row before each start: every row moves down by the number of starts at
// or before its Sort, the same result as shifting "Sort>=s" by one per section, in one pass over the
// table instead of one pass per section.
void ShiftRowsBelowStarts(platform::db::Connection& connection, const std::string& table,
                          const std::vector<SectionStart>& starts) {
  std::vector<double> start_sorts;
  for (const auto& start : starts)
    if (start.sort) start_sorts.push_back(*start.sort);
  if (start_sorts.empty()) return;
  constexpr const char* kFunction = "kdxml_starts_at_or_before";
  const SqlFunctionScope function(connection, kFunction, 1, SQLITE_DETERMINISTIC, &start_sorts, RowsBefore);
  auto update = connection.prepare("UPDATE " + QuoteIdentifier(table) + " SET \"Sort\"=\"Sort\"+" +
                                   kFunction + "(\"Sort\") WHERE \"Sort\">=?");
  update.bind(1, start_sorts.front());
  update.execute();
}

}  // namespace

void bidform::EnsureWorkTables(bidform::ImportContext& import, const std::string& unit_work_db) {
  const std::string template_db = bidform::TemplateWorkDb(import.RootFolder);
  if (!DbOpen(import.SqConDw, unit_work_db)) {
    // The copies and creations still run, each on a connection of its own.
    for (const auto& copy : kTemplateCopies)
      if (!DbTableExists(unit_work_db, copy.table))
        DbCopyTableAcross(template_db, copy.template_table, unit_work_db, copy.table);
    for (const auto& tender : kTenderTables)
      bidform::RequireTableMade(CreateTableBySpec(unit_work_db, tender.table, tender.kind), unit_work_db,
                                tender.table);
    return;
  }
  // The sixteen tables of a new unit are made in one transaction on the unit connection, with the
  // template attached: one write of the file instead of one per statement.
  std::vector<std::string> existing;
  DbTableNames(unit_work_db, existing);
  auto exists = [&existing](std::string_view table) {
    return std::any_of(existing.begin(), existing.end(),
                       [&](const std::string& name) { return platform::EqualsIgnoreAsciiCase(name, table); });
  };
  const bool have_template = platform::FileExists(template_db);
  if (have_template) import.SqConDw.attach(template_db, "工作库模板");
  {
    platform::db::Transaction transaction(import.SqConDw);
    for (const auto& copy : kTemplateCopies)
      if (have_template && !exists(copy.table))
        DbCopyTableBetween(import.SqConDw, "工作库模板", copy.template_table, "main", copy.table);
    for (const auto& tender : kTenderTables)
      bidform::RequireTableMade(
          DbCreateTableIn(import.SqConDw, "main", tender.table, TableSpecsForKind(tender.kind)), unit_work_db,
          tender.table);
    transaction.commit();
  }
  if (have_template) import.SqConDw.detach("工作库模板");
}

void bidform::CopyRowsToSummary(platform::db::DataSet& target, const std::string& source_file,
                                const std::string& source_table, int& row_counter, std::uint8_t pre_tax) {
  const SummaryTarget summary{&target, &row_counter};
  if (pre_tax == 0)
    CopyRowsToSummaries(source_file, source_table, summary, {});
  else
    CopyRowsToSummaries(source_file, source_table, {}, summary);
}

void bidform::CopyRowsToSummaries(const std::string& source_file, const std::string& source_table,
                                  SummaryTarget before_pre_tax, SummaryTarget from_pre_tax) {
  OpenSummaryTargets(before_pre_tax, from_pre_tax);
  if (!DbTableExists(source_file, source_table)) return;
  platform::db::Connection source;
  if (!DbOpen(source, source_file)) return;
  CopyRowsToSummaries(source, source_table, before_pre_tax, from_pre_tax);
}

void bidform::CopyRowsToSummaries(platform::db::Connection& source, const std::string& source_table,
                                  SummaryTarget before_pre_tax, SummaryTarget from_pre_tax) {
  OpenSummaryTargets(before_pre_tax, from_pre_tax);
  const std::vector<std::string> tables = source.table_names();
  if (std::none_of(tables.begin(), tables.end(),
                   [&](const std::string& name) { return platform::EqualsIgnoreAsciiCase(name, source_table); }))
    return;

  const std::string quoted = QuoteIdentifier(source_table);
  const BillRowOrder order = ReadBillRowOrder(source, quoted);
  // Without a target before the pre-tax part the copy starts at its first row; without one for the
  // pre-tax part it ends before it.
  const size_t first = before_pre_tax.rows ? 0 : order.first_pre_tax;
  const size_t end = from_pre_tax.rows ? order.rowids.size() : order.first_pre_tax;
  if (first >= end) return;

  std::string columns;
  for (const auto& column : kSummaryColumns)
    columns += (columns.empty() ? "" : ",") + QuoteIdentifier(column.source);
  // Rows whose rowids run in Sort order (as the import writes them) are read in one pass from the
  // first one on; others are fetched one by one by rowid.
  const bool in_rowid_order = std::is_sorted(order.rowids.begin(), order.rowids.end());
  auto rows = source.prepare("SELECT " + columns + " FROM " + quoted +
                             (in_rowid_order ? " WHERE rowid>=? ORDER BY rowid" : " WHERE rowid=?"));
  if (in_rowid_order) rows.bind(1, order.rowids[first]);

  SummaryWriter before(before_pre_tax);
  SummaryWriter from(from_pre_tax);
  std::string buffer;
  for (size_t position = first; position < end; ++position) {
    if (!in_rowid_order) {
      rows.reset();
      rows.bind(1, order.rowids[position]);
    }
    if (!rows.step()) break;
    (position < order.first_pre_tax ? before : from).Write(rows, buffer);
  }
}

bool bidform::CopyRowsToSummariesIn(platform::db::Connection& connection, const std::string& source_schema,
                                    const std::string& source_table, SummaryTarget before_pre_tax,
                                    SummaryTarget from_pre_tax) {
  OpenSummaryTargets(before_pre_tax, from_pre_tax);
  auto stored = connection.prepare("SELECT name FROM " + QuoteIdentifier(source_schema) +
                                   ".sqlite_master WHERE type='table' AND name=? COLLATE NOCASE LIMIT 1");
  stored.bind(1, source_table);
  if (!stored.step()) return true;
  const std::string qualified = QuoteIdentifier(source_schema) + "." + QuoteIdentifier(stored.column(0).as_text());
  stored.reset();

  const BillRowOrder order = ReadBillRowOrder(connection, qualified);
  if (!std::is_sorted(order.rowids.begin(), order.rowids.end())) return false;
  // Rows in Sort order run in rowid order (as the import writes them), so a part is a range of rowids.
  // Without a target before the pre-tax part the copy starts at its first row; without one for the
  // pre-tax part it ends before it.
  const auto copy_part = [&](SummaryTarget target, size_t first, size_t end) {
    if (target.rows && first < end)
      InsertSummaryRows(connection, qualified, target, order.rowids[first], order.rowids[end - 1]);
  };
  copy_part(before_pre_tax, 0, order.first_pre_tax);
  copy_part(from_pre_tax, order.first_pre_tax, order.rowids.size());
  return true;
}

void bidform::LeaveRoomForSectionRows(platform::db::Connection& connection, const std::string& table) {
  ShiftRowsBelowStarts(connection, table, FindSectionStarts(connection, table));
}

void bidform::InsertSectionRows(bidform::ImportContext& import, const std::string& unit_work_db,
                                const std::string& table, SectionRoom room) {
  platform::db::Connection connection;
  if (!DbOpen(connection, unit_work_db)) return;
  InsertSectionRows(import, connection, table, room);
}

void bidform::InsertSectionRows(bidform::ImportContext& import, platform::db::Connection& connection,
                                const std::string& table, SectionRoom room) {
  const IniSnapshot mapping(bidform::MappingFile(import.RootFolder));
  const std::string quoted = QuoteIdentifier(table);

  platform::db::Transaction transaction(connection);
  // Section rows named for the pre-tax part belong to the bill import; all others are made anew.
  connection.exec("DELETE FROM " + quoted + " WHERE \"Mark\"='段' AND \"名称\" NOT LIKE '%税前%'");
  const auto starts = FindSectionStarts(connection, table);

  const bool room_left = room == SectionRoom::kLeftByTheImport;
  if (!room_left) ShiftRowsBelowStarts(connection, table, starts);

  // The n-th section row (counting from 0) takes its start's old Sort plus the n rows inserted before,
  // which is the place left free just before the start once the rows have moved.
  auto insert =
      connection.prepare("INSERT INTO " + quoted + " (\"Sort\",\"名称\",\"Mark\") VALUES (?,?,'段')");
  int inserted = 0;
  for (const auto& start : starts) {
    platform::db::Value sort;
    if (start.sort) sort = room_left ? *start.sort - 1 : *start.sort + inserted++;
    insert.bind(1, sort).bind(2, mapping.Read("岚拓取费对应岚拓段名", start.fee_code));
    insert.execute();
  }
  transaction.commit();
}
