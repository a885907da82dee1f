// The project summary database as the host recalculates it: the project tree with its amounts and the
// bills of all units in two tables, each unit's rows under a 工程 row naming it.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "hostgen/recalc/host_recalc_project.h"
#include "hostgen/recalc/host_recalc_tables.h"

namespace hostgen {

namespace {

using platform::db::Connection;
using platform::db::QuoteIdentifier;

void Recreate(Connection& db, const TableSpec& table) {
  db.exec("DROP TABLE IF EXISTS " + QuoteIdentifier(table.name));
  db.exec(CreateTableSql(table));
}

// The amounts 项目_工程汇总 carries for a unit, and for a group the sums over its units.
struct SummaryAmounts {
  double total = 0;
  double safety = 0;
  double provisional = 0;
  double statutory_and_tax = 0;

  void Add(const ProjectUnitTotal& unit) {
    total += unit.total;
    safety += unit.safety;
    provisional += unit.provisional;
    statutory_and_tax += unit.statutory_and_tax;
  }
  void RoundToCents() {
    for (double* amount : {&total, &safety, &provisional, &statutory_and_tax})
      *amount = std::round(*amount * 100.0) / 100.0;
  }
};

// A row of the project tree 工程项目, with the columns of 项目_工程项目 in layout order.
struct TreeRow {
  std::vector<platform::db::Value> values;
  std::int64_t key = 0, parent = 0, level = 0;
  std::string folder, name, seq, kind;
  SummaryAmounts amounts;  // the unit's own, a group's the sums over its units
  const ProjectUnitTotal* unit = nullptr;
};

std::string ColumnList(const TableSpec& layout) {
  std::string columns;
  for (const auto& column : layout.columns) columns += (columns.empty() ? "" : ", ") + QuoteIdentifier(column.name);
  return columns;
}

std::vector<TreeRow> ReadTree(Connection& work, const std::vector<ProjectUnitTotal>& units) {
  std::vector<TreeRow> rows;
  auto tree = work.prepare("SELECT " + ColumnList(ProjectTreeLayout()) + " FROM \"工程项目\" ORDER BY \"Sort\", rowid");
  while (tree.step()) {
    TreeRow row;
    for (int i = 0; i < tree.column_count(); ++i) row.values.push_back(tree.column(i));
    row.key = tree.column(0).as_int64();
    row.folder = tree.column(2).as_text();
    row.name = tree.column(3).as_text();
    row.kind = tree.column(4).as_text();
    row.level = tree.column(6).as_int64();
    row.parent = tree.column(7).as_int64();
    row.seq = tree.column(8).as_text();
    for (const auto& unit : units)
      if (!row.folder.empty() && row.folder == unit.folder) row.unit = &unit;
    // A unit's kind is the quota standard it follows now (the host changes both together).
    if (row.unit && !row.unit->quota_rule.empty()) {
      row.kind = row.unit->quota_rule;
      row.values[4] = row.kind;
    }
    rows.push_back(std::move(row));
  }
  // Amounts bottom up: every ancestor of a unit adds its total.
  std::map<std::int64_t, TreeRow*> by_key;
  for (auto& row : rows) by_key[row.key] = &row;
  for (const auto& row : rows) {
    if (!row.unit) continue;
    for (TreeRow* at = by_key[row.key]; at; at = at->parent != at->key && by_key.count(at->parent) ? by_key[at->parent] : nullptr)
      at->amounts.Add(*row.unit);
  }
  for (auto& row : rows) row.amounts.RoundToCents();
  return rows;
}

// 项目_工程项目: the rows of the project tree, 金额 the unit's total, a group's the sum of its units.
void WriteProjectTree(Connection& summary, std::vector<TreeRow>& rows) {
  const TableSpec layout = ProjectTreeLayout();
  Recreate(summary, layout);
  std::string placeholders;
  for (size_t i = 0; i < layout.columns.size(); ++i) placeholders += i ? ", ?" : "?";
  auto insert = summary.prepare("INSERT INTO \"项目_工程项目\" (" + ColumnList(layout) + ") VALUES (" + placeholders + ")");
  for (auto& row : rows) {
    row.values[5] = row.amounts.total;  // 金额
    insert.bind_all(row.values).execute();
  }
}

// 项目_工程汇总: the project row (Mark 1), the single projects (Mark 2, 备注 工程项目) and the units
// (Mark 定额, 备注 their quota rule) with their amounts, a group's summed over its units as the export
// reads them from the project row (投标报价 leaves out its safety fee and statutory fees and taxes).
// A table the import wrote keeps its rows and gets the recalculated amounts.
void WriteProjectSummary(Connection& summary, const std::vector<TreeRow>& rows) {
  const std::string table = "项目_工程汇总";
  const auto names = summary.table_names();
  if (std::find(names.begin(), names.end(), table) == names.end()) {
    summary.exec(CreateTableSql(ProjectSummaryLayout()));
    auto insert = summary.prepare(
        "INSERT INTO \"项目_工程汇总\" (\"Sort\", \"序号\", \"工程号\", \"名称\", \"备注\", \"Mark\") VALUES (?,?,?,?,?,?)");
    double sort = 0;
    for (const auto& row : rows) {
      insert.bind(1, ++sort).bind(2, row.seq).bind(3, row.folder).bind(4, row.name);
      insert.bind(5, row.unit ? row.kind : std::string("工程项目"));
      insert.bind(6, row.unit ? "定额" : row.level <= 1 ? "1" : "2").execute();
    }
  }
  const std::string amounts = "SET \"工程造价\"=?2, \"安全文明施工费\"=?3, \"暂估价\"=?4, \"规费、税金计价合计\"=?5 ";
  auto unit_update = summary.prepare("UPDATE \"项目_工程汇总\" " + amounts + "WHERE trim(\"工程号\")=?1");
  auto group_update =
      summary.prepare("UPDATE \"项目_工程汇总\" " + amounts + "WHERE ifnull(\"工程号\",'')='' AND \"序号\"=?1");
  auto update = [](platform::db::Statement& statement, const std::string& key, const SummaryAmounts& row) {
    statement.bind(1, key).bind(2, row.total).bind(3, row.safety).bind(4, row.provisional)
        .bind(5, row.statutory_and_tax).execute();
  };
  for (const auto& row : rows) {
    if (row.unit) {
      SummaryAmounts own;
      own.Add(*row.unit);
      update(unit_update, row.folder, own);
    } else if (!row.folder.empty() || !row.seq.empty()) {
      update(group_update, row.seq, row.amounts);
    }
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
  const TableSpec layout = BillSummaryLayout(table);
  Recreate(summary, layout);
  const std::string quoted = QuoteIdentifier(table);
  auto header = summary.prepare("INSERT INTO " + quoted + " (\"Sort\", \"编号\", \"名称\", \"Mark\") VALUES (?,?,?,'工程')");
  double sort = 0;
  for (const auto& unit : units) {
    header.bind(1, ++sort).bind(2, unit.folder).bind(3, unit.name).execute();
    if (unit.summary_file.empty()) continue;
    summary.attach(unit.summary_file, "单位", platform::db::OpenMode::kReadOnly);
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

// 费用_工程总价表: per unit a 工程 row naming it and the lines of its 费用_专业汇总表; then the block
// 工程项目汇总 with every line summed over the units, in the order of first appearance.
void WriteProjectFeeTotals(Connection& summary, const std::vector<ProjectUnitTotal>& units) {
  const TableSpec layout = FeeTableLayout("费用_工程总价表");
  Recreate(summary, layout);
  auto insert = summary.prepare(
      "INSERT INTO \"费用_工程总价表\" (\"Sort\", \"顺号\", \"项目输出\", \"项目\", \"计算基础\", \"费率\", \"费用\", "
      "\"清单\", \"Mark\") VALUES (?,?,?,?,?,?,?,?,?)");
  struct Line {
    std::vector<platform::db::Value> values;  // 顺号, 项目输出, 项目, 计算基础, 费率, 费用, 清单
  };
  std::vector<Line> block;
  std::map<std::string, size_t> block_index;
  double sort = 0;
  auto header = [&](const std::string& name) {
    insert.bind(1, ++sort).bind(2, "").bind(3, name).bind(4, name).bind(5, "").bind(6, "").bind(7, 0.0);
    insert.bind(8, "").bind(9, "工程").execute();
  };
  for (const auto& unit : units) {
    header(unit.name);
    if (unit.summary_file.empty()) continue;
    Connection unit_summary;
    unit_summary.open(unit.summary_file);
    auto lines = unit_summary.prepare(
        "SELECT \"顺号\", \"项目输出\", \"项目\", \"计算基础\", \"费率\", \"费用\", \"清单\" FROM \"费用_专业汇总表\" "
        "ORDER BY \"Sort\", rowid");
    while (lines.step()) {
      Line line;
      for (int i = 0; i < 7; ++i) line.values.push_back(lines.column(i));
      insert.bind(1, ++sort);
      for (int i = 0; i < 7; ++i) insert.bind(i + 2, line.values[i]);
      insert.bind(9, "").execute();
      const std::string name = line.values[1].as_text();
      const auto found = block_index.find(name);
      if (found == block_index.end()) {
        block_index.emplace(name, block.size());
        block.push_back(std::move(line));
      } else {
        auto& amount = block[found->second].values[5];
        amount = std::round((amount.as_double() + line.values[5].as_double()) * 100.0) / 100.0;
      }
    }
  }
  header("工程项目汇总");
  for (const auto& line : block) {
    insert.bind(1, ++sort);
    for (int i = 0; i < 7; ++i) insert.bind(i + 2, line.values[i]);
    insert.bind(9, "").execute();
  }
}

}  // namespace

void WriteProjectTables(Connection& summary, Connection& work, const std::vector<ProjectUnitTotal>& units) {
  auto tree = ReadTree(work, units);
  WriteProjectTree(summary, tree);
  WriteProjectSummary(summary, tree);
  WriteProjectBill(summary, "预算_分部和措施表", units);
  WriteProjectBill(summary, "预算_税前表", units);
  WriteProjectFeeTotals(summary, units);
}

}  // namespace hostgen
