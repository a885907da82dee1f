// The project summary database as the host recalculates it: the project tree with its amounts and the
// bills of all units in two tables, each unit's rows under a 工程 row naming it.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "hostgen/host_recalc_project.h"
#include "hostgen/host_recalc_tables.h"

namespace hostgen {

namespace {

using platform::db::Connection;
using platform::db::QuoteIdentifier;

void Recreate(Connection& db, const TableDef& table) {
  db.exec("DROP TABLE IF EXISTS " + QuoteIdentifier(table.name));
  db.exec(CreateTableSql(table));
}

// 项目_工程项目: the rows of the project tree, 金额 the unit's total, a group's the sum of its
// children.
void WriteProjectTree(Connection& summary, Connection& work, const std::vector<ProjectUnitTotal>& units) {
  const TableDef layout = ProjectTreeLayout();
  Recreate(summary, layout);
  struct Row {
    std::vector<platform::db::Value> values;
    std::int64_t key = 0, parent = 0;
    std::string folder;
  };
  std::vector<Row> rows;
  std::string columns;
  for (const auto& column : layout.columns) columns += (columns.empty() ? "" : ", ") + QuoteIdentifier(column.name);
  auto tree = work.prepare("SELECT " + columns + " FROM \"工程项目\" ORDER BY \"Sort\", rowid");
  while (tree.step()) {
    Row row;
    for (int i = 0; i < tree.column_count(); ++i) row.values.push_back(tree.column(i));
    row.key = tree.column(0).as_int64();
    row.parent = tree.column(7).as_int64();
    row.folder = tree.column(2).as_text();
    rows.push_back(std::move(row));
  }
  // Amounts bottom up: a unit's from its figures, every ancestor adds it.
  std::map<std::int64_t, double> amounts;
  std::map<std::int64_t, std::int64_t> parents;
  for (const auto& row : rows) parents[row.key] = row.parent;
  for (const auto& row : rows)
    for (const auto& unit : units)
      if (!row.folder.empty() && row.folder == unit.folder)
        for (std::int64_t key = row.key; key != 0 && parents.count(key); key = parents[key])
          amounts[key] += unit.total;

  std::string placeholders;
  for (size_t i = 0; i < layout.columns.size(); ++i) placeholders += i ? ", ?" : "?";
  auto insert = summary.prepare("INSERT INTO \"项目_工程项目\" (" + columns + ") VALUES (" + placeholders + ")");
  for (auto& row : rows) {
    row.values[5] = std::round(amounts[row.key] * 100.0) / 100.0;  // 金额
    insert.bind_all(row.values).execute();
  }
}

std::vector<std::string> ColumnsOf(Connection& db, const std::string& schema, const std::string& table) {
  std::vector<std::string> columns;
  auto info = db.prepare("SELECT name FROM pragma_table_info(?, ?)");
  info.bind(1, table).bind(2, schema);
  while (info.step()) columns.push_back(info.column(0).as_text());
  return columns;
}

// One bill table of all units: a 工程 row with the unit's name, then its rows, Sort running on.
void WriteProjectBill(Connection& summary, const std::string& table, const std::vector<ProjectUnitTotal>& units) {
  const TableDef layout = BillSummaryLayout(table);
  Recreate(summary, layout);
  const std::string quoted = QuoteIdentifier(table);
  auto header = summary.prepare("INSERT INTO " + quoted + " (\"Sort\", \"编号\", \"名称\", \"Mark\") VALUES (?,?,?,'工程')");
  double sort = 0;
  for (const auto& unit : units) {
    header.bind(1, ++sort).bind(2, unit.folder).bind(3, unit.name).execute();
    if (unit.summary_file.empty()) continue;
    summary.attach(unit.summary_file, "单位");
    const auto unit_columns = ColumnsOf(summary, "单位", table);
    std::string columns;
    for (const auto& column : layout.columns)
      if (column.name != "Sort" && std::find(unit_columns.begin(), unit_columns.end(), column.name) != unit_columns.end())
        columns += ", " + QuoteIdentifier(column.name);
    if (!unit_columns.empty()) {
      summary.exec("INSERT INTO " + quoted + " (\"Sort\"" + columns + ") SELECT " + std::to_string(sort) +
                   " + row_number() OVER (ORDER BY \"Sort\", rowid)" + columns + " FROM \"单位\"." + quoted +
                   " ORDER BY \"Sort\", rowid");
      auto last = summary.prepare("SELECT max(\"Sort\") FROM " + quoted);
      if (last.step()) sort = last.column(0).as_double();
    }
    summary.detach("单位");
  }
}

}  // namespace

void WriteProjectTables(Connection& summary, Connection& work, const std::vector<ProjectUnitTotal>& units) {
  WriteProjectTree(summary, work, units);
  WriteProjectBill(summary, "预算_分部和措施表", units);
  WriteProjectBill(summary, "预算_税前表", units);
}

}  // namespace hostgen
