#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "bidform/import_support.h"
#include "bidform/pblz.h"
#include "common/db_helpers.h"
#include "common/table_copy.h"
#include "common/table_defs.h"
#include "platform/db/transaction.h"
#include "platform/paths.h"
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
constexpr int kNameColumn = 2;  // 名称 in kSummaryColumns

bool NamesPreTaxPart(std::string_view name) { return name.find("税前") != std::string_view::npos; }

// A row of a bill table that begins a run of one fee standard.
struct SectionStart {
  std::optional<double> sort;
  std::string fee_code;  // 取费信息
};

// The rows of the bill table that begin a section, in Sort order. A division (部) or item (项) begins
// one when its fee code differs from the running section's, or when it changes the row kind of a
// section that an item began (a division after items); a section begun by a division takes the items
// and further divisions of its fee code.
std::vector<SectionStart> FindSectionStarts(platform::db::Connection& connection, const std::string& table) {
  auto rows = connection.prepare("SELECT \"Sort\", \"Mark\", \"取费信息\" FROM " + QuoteIdentifier(table) +
                                 " WHERE \"Mark\"='项' OR \"Mark\"='部' ORDER BY \"Sort\", rowid");
  std::vector<SectionStart> starts;
  std::string section_fee;
  std::string section_mark;
  while (rows.step()) {
    const auto sort = rows.column(0);
    std::string mark = rows.column(1).as_text();
    std::string fee = rows.column(2).as_text();
    const bool begins =
        starts.empty() || fee != section_fee || (mark != section_mark && section_mark != "部");
    if (!begins) continue;
    starts.push_back({sort.is_null() ? std::nullopt : std::optional<double>(sort.as_double()), fee});
    section_fee = std::move(fee);
    section_mark = std::move(mark);
  }
  return starts;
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
                          const std::vector<double>& start_sorts) {
  if (start_sorts.empty()) return;
  constexpr const char* kFunction = "kdxml_starts_at_or_before";
  sqlite3* db = connection.handle();
  sqlite3_create_function_v2(db, kFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                             const_cast<std::vector<double>*>(&start_sorts), RowsBefore, nullptr, nullptr,
                             nullptr);
  struct Unregister {
    sqlite3* db;
    ~Unregister() {
      sqlite3_create_function_v2(db, kFunction, 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
  } unregister{db};
  auto update = connection.prepare("UPDATE " + QuoteIdentifier(table) + " SET \"Sort\"=\"Sort\"+" +
                                   kFunction + "(\"Sort\") WHERE \"Sort\">=?");
  update.bind(1, start_sorts.front());
  update.execute();
}

}  // namespace

void TFormPbLz::EnsureWorkTables(const std::string& unit_work_db) {
  const std::string template_db = bidform::TemplateWorkDb(RootFolder);
  if (!DbOpen(SqConDw, unit_work_db)) {
    // The copies and creations still run, each on a connection of its own.
    for (const auto& copy : kTemplateCopies)
      if (!DbTableExists(unit_work_db, copy.table))
        DbCopyTableAcross(template_db, copy.template_table, unit_work_db, copy.table);
    for (const auto& tender : kTenderTables) ::CreateTableBySpec(unit_work_db, tender.table, tender.kind);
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
  if (have_template) SqConDw.attach(template_db, "工作库模板");
  {
    platform::db::Transaction transaction(SqConDw);
    for (const auto& copy : kTemplateCopies)
      if (have_template && !exists(copy.table))
        DbCopyTableBetween(SqConDw, "工作库模板", copy.template_table, "main", copy.table);
    for (const auto& tender : kTenderTables)
      DbCreateTableIn(SqConDw, "main", tender.table, TableSpecsForKind(tender.kind));
    transaction.commit();
  }
  if (have_template) SqConDw.detach("工作库模板");
}

void TFormPbLz::CopyRowsToSummary(platform::db::DataSet& target, const std::string& source_file,
                                  const std::string& source_table, int& row_counter, std::uint8_t pre_tax) {
  if (!target.is_open()) target.open();
  if (!DbTableExists(source_file, source_table)) return;
  platform::db::Connection source;
  if (!DbOpen(source, source_file)) return;

  std::string columns;
  for (const auto& column : kSummaryColumns)
    columns += (columns.empty() ? "" : ",") + QuoteIdentifier(column.source);
  const std::string quoted = QuoteIdentifier(source_table);
  // The pre-tax part is read from its first row on, not sorted and read whole to find it.
  std::string from_pre_tax_part;
  platform::db::Value first_sort, first_rowid;
  if (pre_tax != 0) {
    auto first = source.prepare("SELECT \"Sort\", rowid FROM " + quoted +
                                " WHERE instr(\"名称\", '税前') > 0 ORDER BY \"Sort\", rowid LIMIT 1");
    if (!first.step()) return;
    first_sort = first.column(0);
    first_rowid = first.column(1);
    // In Sort order rows without Sort come first, by rowid.
    from_pre_tax_part = first_sort.is_null() ? " WHERE \"Sort\" IS NOT NULL OR rowid >= ?2"
                                             : " WHERE (\"Sort\", rowid) >= (?1, ?2)";
  }
  auto rows = source.prepare("SELECT " + columns + " FROM " + quoted + from_pre_tax_part +
                             " ORDER BY \"Sort\", rowid");
  if (pre_tax != 0) {
    if (!first_sort.is_null()) rows.bind(1, first_sort);
    rows.bind(2, first_rowid);
  }
  auto sort = target.field("Sort");
  std::vector<platform::db::Field> fields;
  for (const auto& column : kSummaryColumns) fields.push_back(target.field(column.target));

  // Without the pre-tax switch the rows before the first pre-tax row are copied; with it that row
  // and every row after it.
  bool in_pre_tax_part = false;
  std::string buffer;
  while (rows.step()) {
    const bool pre_tax_row = NamesPreTaxPart(rows.column_text(kNameColumn, buffer));
    if (pre_tax == 0 && pre_tax_row) break;
    if (pre_tax_row) in_pre_tax_part = true;
    if (pre_tax != 0 && !in_pre_tax_part) continue;
    target.append();
    ++row_counter;
    sort.set_text(std::to_string(row_counter));
    for (size_t i = 0; i < fields.size(); ++i)
      fields[i].set_text(rows.column_text(static_cast<int>(i), buffer));
    target.post();
  }
}

void TFormPbLz::InsertSectionRows(const std::string& unit_work_db, const std::string& table) {
  platform::db::Connection connection;
  if (!DbOpen(connection, unit_work_db)) return;
  const IniSnapshot mapping(bidform::MappingFile(RootFolder));
  const std::string quoted = QuoteIdentifier(table);

  platform::db::Transaction transaction(connection);
  // Section rows named for the pre-tax part belong to the bill import; all others are made anew.
  connection.exec("DELETE FROM " + quoted + " WHERE \"Mark\"='段' AND \"名称\" NOT LIKE '%税前%'");
  const auto starts = FindSectionStarts(connection, table);

  std::vector<double> start_sorts;
  for (const auto& start : starts)
    if (start.sort) start_sorts.push_back(*start.sort);
  ShiftRowsBelowStarts(connection, table, start_sorts);

  // The n-th section row (counting from 0) takes its start's old Sort plus the n rows inserted before.
  auto insert =
      connection.prepare("INSERT INTO " + quoted + " (\"Sort\",\"名称\",\"Mark\") VALUES (?,?,'段')");
  int inserted = 0;
  for (const auto& start : starts) {
    platform::db::Value sort;
    if (start.sort) sort = *start.sort + inserted++;
    insert.bind(1, sort).bind(2, mapping.Read("岚拓取费对应岚拓段名", start.fee_code));
    insert.execute();
  }
  transaction.commit();
}

void TFormPbLz::CreateTableBySpec(const std::string& file, const std::string& table,
                                  const std::string& kind) {
  ::CreateTableBySpec(file, table, kind);
}
