/*
 * Describes the five scratch tables and moves rows between them and plain structs. Each Append
 * function binds one struct to an INSERT, and the matching Read function selects the same columns
 * ordered by rowid, so rows come back in the order they were appended. The tables must already
 * exist in the store, because nothing here creates them. Quantities, categories and prices travel
 * as database values, so a missing number stays distinct from zero.
 */
#include "checks/scratch_store.h"

#include "platform/db/column_type.h"

namespace checks {

namespace {

using platform::db::Connection;
using platform::db::QuoteIdentifier;
using platform::db::Statement;
using platform::db::Value;

// Both zbf and tbf are made from this list, which keeps the two sides comparable column by column.
// The names must match those in the INSERT and SELECT texts below.
const std::vector<std::string> kComparisonSpecs = {
    "Sort:REAL:0",  "工程名称:TEXT:200", "序号:TEXT:8",        "编码:TEXT:50",  "名称:TEXT:200",
    "单位:TEXT:20", "工程量:REAL:0",     "费用类别:INTEGER:0", "标志:TEXT:100", "清单:TEXT:20",
};
const std::vector<std::string> kFactSpecs = {"Sort:REAL:0", "文件类型:INTEGER:0", "名称:TEXT:100",
                                             "标志:TEXT:20"};
const std::vector<std::string> kMaterialSpecs = {"Sort:REAL:0",       "编码:TEXT:20", "名称:TEXT:200",
                                                 "单位:TEXT:10",      "工程名称:TEXT:200", "单价:REAL:0",
                                                 "标志:TEXT:20"};

}  // namespace

// The list is built at the first call and copies the spec vectors above, so it must not be called
// from another file's static initialisation, when those vectors may still be empty.
const std::vector<ScratchTable>& ScratchTables() {
  static const std::vector<ScratchTable> tables = {
      {kTenderTag, kComparisonSpecs},       {kBidTag, kComparisonSpecs}, {kFactsTable, kFactSpecs},
      {kTenderMaterials, kMaterialSpecs}, {kBidMaterials, kMaterialSpecs},
  };
  return tables;
}

std::string_view MaterialTableOfTag(std::string_view tag) {
  // A tag without "zbf", the empty one included, falls to the bid's table.
  return tag.find(kTenderTag) != std::string_view::npos ? kTenderMaterials : kBidMaterials;
}

Value NumberOrNull(std::string_view text) {
  bool converted = true;
  // The flag is not looked at: the caller gets whatever value ConvertText returns, and a failed
  // conversion is not reported separately.
  return platform::db::ConvertText(platform::db::Storage::kReal, text, &converted);
}

void AppendComparisonRow(Connection& store, std::string_view table, const ComparisonRow& row) {
  // The SQL text differs only by table name, so repeated appends to one table reuse its prepared
  // statement. Sort is left out and stays NULL.
  Statement& insert = store.cached("INSERT INTO " + QuoteIdentifier(table) +
                                          " (工程名称, 序号, 编码, 名称, 单位, 工程量, 费用类别, 标志, 清单)"
                                          " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // The order here must follow the column list, as binding is by position. Quantity and category
  // are database values already and are bound unchanged.
  const Value values[] = {Value(row.project), Value(row.seq),      Value(row.code),
                          Value(row.name),    Value(row.unit),     row.quantity,
                          row.category,       Value(row.mark),     Value(row.section)};
  insert.bind_all(values);
  insert.execute();
}

void AppendMaterialRow(Connection& store, std::string_view table, const MaterialRow& row) {
  Statement& insert = store.cached("INSERT INTO " + QuoteIdentifier(table) +
                                          " (编码, 名称, 单位, 工程名称, 单价, 标志) VALUES (?, ?, ?, ?, ?, ?)");
  // The project is bound fourth, just before the price, whereas a comparison row has it first.
  const Value values[] = {Value(row.code),    Value(row.name), Value(row.unit),
                          Value(row.project), row.price,       Value(row.mark)};
  insert.bind_all(values);
  insert.execute();
}

void AppendFactRow(Connection& store, const FactRow& row) {
  Statement& insert = store.cached("INSERT INTO " + QuoteIdentifier(kFactsTable) +
                                          " (文件类型, 名称, 标志) VALUES (?, ?, ?)");
  const Value values[] = {Value(row.file_type), Value(row.name), Value(row.mark)};
  insert.bind_all(values);
  insert.execute();
}

std::vector<ComparisonRow> ReadComparisonRows(Connection& store, std::string_view table) {
  std::vector<ComparisonRow> rows;
  // Sized once: a large table's rows are not moved (and their memory touched) again and again.
  Statement count = store.prepare("SELECT count(*) FROM " + QuoteIdentifier(table));
  if (count.step()) rows.reserve(static_cast<std::size_t>(count.column(0).as_int64()));
  Statement select = store.prepare("SELECT 工程名称, 序号, 编码, 名称, 单位, 工程量, 费用类别, 标志, 清单 FROM " +
                                   QuoteIdentifier(table) + " ORDER BY rowid");
  std::string number;  // a text column holding a number is read in its text form
  // Each call copies the text out before the next call can reuse the shared buffer. The braced
  // list below evaluates its entries from left to right, so the columns are also read in order.
  auto text = [&](int index) { return std::string(select.column_text(index, number)); };
  while (select.step()) {
    // Columns 5 and 6 keep their stored value instead of becoming text, so a NULL quantity or
    // category is still NULL in the struct. The order must match the members of ComparisonRow.
    rows.push_back({text(0), text(1), text(2), text(3), text(4), select.column(5), select.column(6), text(7),
                    text(8)});
  }
  return rows;
}

std::vector<MaterialRow> ReadMaterialRows(Connection& store, std::string_view table) {
  std::vector<MaterialRow> rows;
  Statement select = store.prepare("SELECT 编码, 名称, 单位, 工程名称, 单价, 标志 FROM " + QuoteIdentifier(table) +
                                   " ORDER BY rowid");
  while (select.step()) {
    // The positions follow the SELECT list and the member order of MaterialRow; only the price
    // stays a database value.
    rows.push_back({select.column(0).as_text(), select.column(1).as_text(), select.column(2).as_text(),
                    select.column(3).as_text(), select.column(4), select.column(5).as_text()});
  }
  return rows;
}

std::vector<FactRow> ReadFactRows(Connection& store) {
  std::vector<FactRow> rows;
  Statement select = store.prepare("SELECT 文件类型, 名称, 标志 FROM " + QuoteIdentifier(kFactsTable) +
                                   " ORDER BY rowid");
  while (select.step()) {
    // The file type is read as an integer, the form in which AppendFactRow bound it.
    rows.push_back({select.column(0).as_int64(), select.column(1).as_text(),
                    select.column(2).as_text()});
  }
  return rows;
}

}  // namespace checks
