// The unit's bills as the host recalculates them: the fee table of every item, the summary bill
// tables' 段 rows, rates and formulas, and the sums the fee lines are made from.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/material_memo.h"
#include "hostgen/common/catalog.h"
#include "hostgen/recalc/host_recalc_tables.h"
#include "hostgen/recalc/host_recalc_unit.h"
#include "hostgen/samples/sample_builder.h"
#include "platform/text.h"

namespace hostgen {

namespace {

using platform::db::Connection;
using platform::db::QuoteIdentifier;
using platform::db::Value;

constexpr const char* kBillTables[] = {"预算_分部和措施表", "预算_税前表"};

// What the work tables say of a bill item: its specialty fee table and its material unit price.
struct ItemFacts {
  std::string key;
  double material = 0;
  double equipment = 0;  // 设备费 per unit of the item
};

// The items of 清单表 and 措施表 by 编号 (the first row of a code wins). An item without a fee table of
// its own (a tender import leaves the measure items without one) is charged under the fee table of
// the 段 row above it.
std::unordered_map<std::string, ItemFacts> ReadItemFacts(const RecalcUnit& unit) {
  std::unordered_map<std::string, ItemFacts> facts;
  for (const char* table : {"清单表", "措施表"}) {
    if (!HasTable(*unit.work, table)) continue;
    auto rows = unit.work->prepare("SELECT \"编号\", \"取费信息\", \"汇总_材料费\", \"设备费\", \"Mark\" FROM " +
                                   QuoteIdentifier(table) + " WHERE \"Mark\" IN ('项','段') ORDER BY \"Sort\", rowid");
    std::string section_fee_table;
    while (rows.step()) {
      const std::string fee_table = rows.column(1).as_text();
      if (rows.column(4).as_text() == "段") {
        section_fee_table = fee_table;
        continue;
      }
      facts.emplace(rows.column(0).as_text(),
                    ItemFacts{SpecialtyKeyOf(unit, fee_table.empty() ? section_fee_table : fee_table),
                              rows.column(2).as_double(), rows.column(3).as_double()});
    }
  }
  return facts;
}

// A quota's fee formulas as the host keeps them: one line per fee, seven fields (number, fee name,
// code, formula "base*rate%", rate, amount, remark).
std::string QuotaFormulaMemo(double overhead_rate, double overhead, double profit_rate, double profit) {
  auto line = [](const char* number, const char* name, const char* code, double rate, double amount) {
    const std::string rate_text = platform::FormatFixed(rate, 2);
    const std::vector<std::string> fields = {number, name, code, "(人工费+机械费)*" + rate_text + "%", rate_text,
                                             platform::FormatFixed(amount, 2), ""};
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i) text += (i ? std::string(FieldSeparator) : "") + fields[i];
    return text;
  };
  return line("1", "管理费", "GLF", overhead_rate, overhead) + "\r\n" + line("2", "利润", "LR", profit_rate, profit);
}

double RateOf(double amount, double base) { return base > 0 ? Round2(amount / base * 100.0) : 0; }

// Quota rows: 公式, and 管理费率/利润率 where the table keeps them.
void WriteQuotaRates(Connection& db, const std::string& table, bool rate_columns) {
  auto quotas = db.prepare("SELECT rowid, \"人工费\", \"机械费\", \"管理费\", \"利润\" FROM " + QuoteIdentifier(table) +
                           " WHERE \"Mark\"='定额'");
  std::string sql = "UPDATE " + QuoteIdentifier(table) + " SET \"公式\"=?2";
  if (rate_columns) sql += ", \"管理费率\"=?3, \"利润率\"=?4";
  auto update = db.prepare(sql + " WHERE rowid=?1");
  while (quotas.step()) {
    const double base = quotas.column(1).as_double() + quotas.column(2).as_double();
    const double overhead = quotas.column(3).as_double(), profit = quotas.column(4).as_double();
    const double overhead_rate = RateOf(overhead, base), profit_rate = RateOf(profit, base);
    update.bind(1, quotas.column(0)).bind(2, QuotaFormulaMemo(overhead_rate, overhead, profit_rate, profit));
    if (rate_columns)
      update.bind(3, platform::FormatFixed(overhead_rate, 2)).bind(4, platform::FormatFixed(profit_rate, 2));
    update.execute();
  }
}

// Sort 1, 2, 3 ... in the rows' order.
void RenumberSort(Connection& db, const std::string& table) {
  const std::string quoted = QuoteIdentifier(table);
  db.exec("DROP TABLE IF EXISTS temp.\"行序\"");
  db.exec("CREATE TEMP TABLE \"行序\" (r INTEGER PRIMARY KEY, n INTEGER)");
  db.exec("INSERT INTO temp.\"行序\" SELECT rowid, row_number() OVER (ORDER BY \"Sort\", rowid) FROM " + quoted);
  db.exec("UPDATE " + quoted + " SET \"Sort\"=(SELECT n FROM temp.\"行序\" WHERE r=" + quoted + ".rowid)");
  db.exec("DROP TABLE temp.\"行序\"");
}

// The host numbers every bill item of a unit: the measure items, which the import leaves without
// 序号, go on from the last number of the bill items (the item-code check reads an item without
// 序号 as no item of its unit).
void NumberUnnumberedItems(Connection& db, const std::string& table) {
  const std::string quoted = QuoteIdentifier(table);
  auto last = db.prepare("SELECT ifnull(max(CAST(\"序号\" AS REAL)), 0) FROM " + quoted +
                         " WHERE \"Mark\"='项' AND ifnull(\"序号\",'')<>''");
  double next = last.step() ? last.column(0).as_double() : 0;
  std::vector<Value> unnumbered;
  auto rows = db.prepare("SELECT rowid FROM " + quoted + " WHERE \"Mark\"='项' AND ifnull(\"序号\",'')='' ORDER BY \"Sort\", rowid");
  while (rows.step()) unnumbered.push_back(rows.column(0));
  auto update = db.prepare("UPDATE " + quoted + " SET \"序号\"=?2 WHERE rowid=?1");
  for (const Value& rowid : unnumbered) update.bind(1, rowid).bind(2, ++next).execute();
}

// The host totals each measure group: a 部 row after the class row 单价措施项目 carries the sum of
// 综合合价 of the items that follow it, up to the next 部, 段 or 类 row (an export leaves out a group
// whose total is 0).
void TotalMeasureGroups(Connection& db, const std::string& table) {
  const std::string quoted = QuoteIdentifier(table);
  auto rows = db.prepare("SELECT rowid, \"Mark\", \"名称\", \"综合合价\" FROM " + quoted + " ORDER BY \"Sort\", rowid");
  std::vector<std::pair<Value, double>> groups;
  bool in_measures = false, in_group = false;
  while (rows.step()) {
    const std::string mark = rows.column(1).as_text();
    if (mark == "类") in_measures = rows.column(2).as_text() == "单价措施项目";
    if (mark == "部" && in_measures) groups.emplace_back(rows.column(0), 0.0);
    if (mark == "部" || mark == "段" || mark == "类") in_group = mark == "部" && in_measures;
    if (mark == "项" && in_group) groups.back().second += rows.column(3).as_double();
  }
  auto update = db.prepare("UPDATE " + quoted + " SET \"综合合价\"=?2 WHERE rowid=?1");
  for (const auto& [rowid, total] : groups) update.bind(1, rowid).bind(2, Round2(total)).execute();
}

// One bill table: the host's own 段 rows replace the import's (a division row the import marked 段
// is a 部 here), and each run of items of one fee table starts with a 段 row naming it, placed above
// the divisions that open the run; or, in the unit that keeps 汇总_专业取费, the fee table on every item
// and 段 rows only among the unit-price measures, whose fee table a reader takes from 段 rows alone.
void RecalculateBill(RecalcUnit& unit, const std::string& table,
                     const std::unordered_map<std::string, ItemFacts>& facts) {
  Connection& db = *unit.summary;
  const std::string quoted = QuoteIdentifier(table);
  const bool fee_table_column = unit.index == kUnitWithFeeTableColumn;
  const bool rate_columns = unit.index != kUnitWithoutRateColumns;
  if (fee_table_column && !HasColumn(db, table, "汇总_专业取费"))
    db.exec("ALTER TABLE " + quoted + " ADD COLUMN \"汇总_专业取费\" TEXT(30)");
  if (!rate_columns)
    for (const char* column : {"管理费率", "利润率"})
      if (HasColumn(db, table, column)) db.exec("ALTER TABLE " + quoted + " DROP COLUMN " + QuoteIdentifier(column));

  db.exec("DELETE FROM " + quoted + " WHERE \"Mark\"='段' AND ifnull(\"编号\",'')=''");
  db.exec("UPDATE " + quoted + " SET \"Mark\"='部' WHERE \"Mark\"='段'");

  struct Block {
    double sort;
    std::string key;
  };
  std::vector<Block> blocks;
  auto rows =
      db.prepare("SELECT rowid, \"Sort\", \"Mark\", \"编号\", \"名称\" FROM " + quoted + " ORDER BY \"Sort\", rowid");
  // The import's summary bills carry no 设备费; the host's have it.
  auto item_update = db.prepare(std::string("UPDATE ") + quoted + " SET \"附材费\"=?2, \"设备费\"=?4" +
                                (fee_table_column ? ", \"汇总_专业取费\"=?3" : "") + " WHERE rowid=?1");
  std::string current_key;
  bool measures_part = false;
  double opening_division = -1;  // Sort of the first 部 row since the last item or class row
  while (rows.step()) {
    const std::string mark = rows.column(2).as_text();
    const double sort = rows.column(1).as_double();
    if (mark == "部") {
      if (opening_division < 0) opening_division = sort;
      continue;
    }
    if (mark == "类") {
      opening_division = -1;
      current_key.clear();  // each part of the bill opens with its own 段 row
      measures_part = rows.column(4).as_text() == "单价措施项目";
    }
    if (mark != "项") continue;
    const auto found = facts.find(rows.column(3).as_text());
    const std::string key = found != facts.end() ? found->second.key : unit.default_key;
    item_update.bind(1, rows.column(0)).bind(2, found != facts.end() ? found->second.material : 0.0);
    item_update.bind(4, found != facts.end() ? found->second.equipment : 0.0);
    if (fee_table_column) item_update.bind(3, key);
    item_update.execute();
    if ((!fee_table_column || measures_part) && key != current_key) {
      blocks.push_back({(opening_division >= 0 ? opening_division : sort) - 0.5, key});
      current_key = key;
    }
    opening_division = -1;
  }
  auto insert = db.prepare("INSERT INTO " + quoted + " (\"Sort\", \"名称\", \"Mark\") VALUES (?, ?, '段')");
  for (const auto& block : blocks) insert.bind(1, block.sort).bind(2, block.key).execute();

  WriteQuotaRates(db, table, rate_columns);
  NumberUnnumberedItems(db, table);
  TotalMeasureGroups(db, table);
  RenumberSort(db, table);
}

}  // namespace

bool HasTable(Connection& db, const std::string& table) {
  auto names = db.table_names();
  return std::find(names.begin(), names.end(), table) != names.end();
}

bool HasColumn(Connection& db, const std::string& table, const std::string& column) {
  auto info = db.prepare("SELECT 1 FROM pragma_table_info(?) WHERE name=?");
  info.bind(1, table).bind(2, column);
  return info.step();
}

std::string SpecialtyKeyOf(const RecalcUnit& unit, const std::string& unit_price_fee_table) {
  for (const auto& standard : FeeStandards()) {
    if (standard.unit_price_fee_table != unit_price_fee_table) continue;
    for (const auto& [key, table] : unit.fee_tables)
      if (key == standard.specialty_fee_table) return key;
  }
  return unit.default_key;
}

namespace {

// How a row of 清单表 or 措施表 becomes a row of a summary bill: target column, source column.
constexpr std::pair<const char*, const char*> kBillColumns[] = {
    {"序号", "OO"},         {"编号", "编号"},           {"名称", "名称"},           {"单位", "单位"},
    {"工程量", "工程量"},   {"Mark", "Mark"},           {"附注信息", "附注信息"},   {"材料", "材料"},
    {"综合单价", "汇总_综合单价"}, {"综合合价", "汇总_综合合价"}, {"人工费", "汇总_人工费"},
    {"附材费", "材料费"},   {"主材费", "主材费"},       {"设备费", "设备费"},       {"机械费", "汇总_机械费"},
    {"管理费", "汇总_管理费"}, {"利润", "汇总_利润"},   {"暂估价", "汇总_暂估价"},  {"合价_暂估价", "汇总_暂估价"},
};

// Copies the rows of a work bill into a summary bill, Sort running on from `sort`: before the pre-tax
// part (the first row whose name holds 税前) or from it on.
void CopyBillRows(RecalcUnit& unit, const std::string& source, const std::string& target, bool pre_tax_part,
                  double& sort) {
  if (!HasTable(*unit.work, source)) return;
  std::string columns, targets, placeholders;
  for (const auto& [to, from] : kBillColumns) {
    columns += ", " + QuoteIdentifier(from);
    targets += ", " + QuoteIdentifier(to);
    placeholders += ", ?";
  }
  auto rows = unit.work->prepare("SELECT \"名称\"" + columns + " FROM " + QuoteIdentifier(source) +
                                 " ORDER BY \"Sort\", rowid");
  auto insert = unit.summary->prepare("INSERT INTO " + QuoteIdentifier(target) + " (\"Sort\"" + targets +
                                      ") VALUES (?" + placeholders + ")");
  bool in_pre_tax = false;
  while (rows.step()) {
    if (rows.column(0).as_text().find("税前") != std::string::npos) in_pre_tax = true;
    if (in_pre_tax != pre_tax_part) continue;
    insert.bind(1, ++sort);
    for (int i = 1; i < rows.column_count(); ++i) insert.bind(i + 1, rows.column(i));
    insert.execute();
  }
}

// A unit the import left without summary bills (a tender) gets them from its work bills: the class
// row 分部分项工程 and the items of 清单表, the class row 单价措施项目 and 措施表; the pre-tax part of
// 清单表 in 预算_税前表.
void BuildBillsFromWork(RecalcUnit& unit) {
  Connection& db = *unit.summary;
  db.exec(CreateTableSql(BillSummaryLayout(kBillTables[0])));
  db.exec(CreateTableSql(BillSummaryLayout(kBillTables[1])));
  auto class_row = db.prepare(std::string("INSERT INTO ") + QuoteIdentifier(kBillTables[0]) +
                              " (\"Sort\", \"名称\", \"Mark\") VALUES (?, ?, '类')");
  double sort = 0;
  class_row.bind(1, ++sort).bind(2, "分部分项工程").execute();
  CopyBillRows(unit, "清单表", kBillTables[0], false, sort);
  class_row.bind(1, ++sort).bind(2, "单价措施项目").execute();
  CopyBillRows(unit, "措施表", kBillTables[0], false, sort);
  sort = 0;
  CopyBillRows(unit, "清单表", kBillTables[1], true, sort);
}

}  // namespace

void RecalculateBills(RecalcUnit& unit) {
  if (!unit.summary) return;
  if (!HasTable(*unit.summary, kBillTables[0]) && !HasTable(*unit.summary, kBillTables[1])) BuildBillsFromWork(unit);
  const auto facts = ReadItemFacts(unit);
  for (const char* table : kBillTables)
    if (HasTable(*unit.summary, table)) RecalculateBill(unit, table, facts);
}

namespace {

double SumColumn(Connection& db, const std::string& sql) {
  auto sum = db.prepare(sql);
  return sum.step() ? Round2(sum.column(0).as_double()) : 0;
}

double SumIfTable(Connection& db, const std::string& table, const std::string& column, const std::string& where) {
  if (!HasTable(db, table)) return 0;
  return SumColumn(db, "SELECT total(" + QuoteIdentifier(column) + ") FROM " + QuoteIdentifier(table) + " WHERE " + where);
}

// Adds the items of a work bill to the figures of their fee tables: before the pre-tax part to
// `ordinary`, from the row naming it on (清单表 only) to the pre-tax figure.
void SumBill(RecalcUnit& unit, const std::string& table, UnitFigures& figures, double FeeFigures::*ordinary) {
  if (!HasTable(*unit.work, table)) return;
  auto rows = unit.work->prepare("SELECT \"Mark\", \"名称\", \"取费信息\", \"汇总_综合合价\" FROM " +
                                 QuoteIdentifier(table) + " ORDER BY \"Sort\", rowid");
  bool pre_tax = false;
  while (rows.step()) {
    const std::string mark = rows.column(0).as_text();
    if ((mark == "段" || mark == "部") && rows.column(1).as_text().find("税前") != std::string::npos) pre_tax = true;
    if (mark != "项") continue;
    FeeFigures& scope = figures.by_key[SpecialtyKeyOf(unit, rows.column(2).as_text())];
    (pre_tax ? scope.pre_tax : scope.*ordinary) += rows.column(3).as_double();
  }
}

// Whether a fee table of the figures lists a measure of the name.
bool ListedByAFeeTable(const UnitFigures& figures, const std::string& name) {
  for (const auto& [key, measures] : figures.lump_sum_measures.by_key)
    for (const LumpSumMeasure& measure : measures)
      if (measure.name == name && figures.by_key.contains(key)) return true;
  return false;
}

}  // namespace

double LumpSumAmount(const FeeFigures& scope, const LumpSumMeasure& measure) {
  return RateAmount(scope.boq, measure.rate);
}

double WholeUnitLumpSumAmount(const UnitFigures& figures, const LumpSumMeasure& measure) {
  if (!ListedByAFeeTable(figures, measure.name)) return LumpSumAmount(figures.whole, measure);
  double amount = 0;
  for (const auto& [key, measures] : figures.lump_sum_measures.by_key)
    for (const LumpSumMeasure& listed : measures)
      if (listed.name == measure.name) amount += LumpSumAmount(figures.by_key.at(key), listed);
  return Round2(amount);
}

UnitFigures SumUnitFigures(RecalcUnit& unit) {
  UnitFigures figures;
  figures.lump_sum_measures = ReadLumpSumMeasures(unit);
  for (const auto& [key, table] : unit.fee_tables) figures.by_key[key];
  SumBill(unit, "清单表", figures, &FeeFigures::boq);
  SumBill(unit, "措施表", figures, &FeeFigures::unit_price_measures);

  // The other items and the provisional materials are charged under the default fee table.
  Connection& work = *unit.work;
  FeeFigures& charged = figures.by_key[unit.default_key];
  charged.provisional_sums = SumIfTable(work, "其他_暂列表", "综合合价", "ifnull(\"Mark\",'')=''");
  charged.specialty_works = SumIfTable(work, "其他_专业表", "综合合价", "ifnull(\"Mark\",'')=''");
  charged.day_work = SumIfTable(work, "其他_计日工", "综合合价", "ifnull(\"Mark\",'')=''");
  charged.attendance = SumIfTable(work, "其他_承包表", "综合合价", "\"Mark\"='项'");
  charged.provisional_materials = SumIfTable(work, "工料机", "合价", "instr(\"供应方\", '暂估') > 0");

  for (auto& [key, scope] : figures.by_key) {
    for (double FeeFigures::*input :
         {&FeeFigures::boq, &FeeFigures::unit_price_measures, &FeeFigures::pre_tax, &FeeFigures::provisional_sums,
          &FeeFigures::specialty_works, &FeeFigures::day_work, &FeeFigures::attendance,
          &FeeFigures::provisional_materials}) {
      scope.*input = Round2(scope.*input);
      figures.whole.*input = Round2(figures.whole.*input + scope.*input);
    }
    scope.simple_tax = unit.simple_tax;
    scope.demolition = unit.demolition;
    const auto measures = figures.lump_sum_measures.by_key.find(key);
    if (measures != figures.lump_sum_measures.by_key.end())
      for (const LumpSumMeasure& measure : measures->second) {
        const double amount = LumpSumAmount(scope, measure);
        scope.lump_sums += amount;
        if (IsSafetyMeasure(measure.name)) scope.safety += amount;
      }
    scope.lump_sums = Round2(scope.lump_sums);
    scope.safety = Round2(scope.safety);
    figures.whole.lump_sums = Round2(figures.whole.lump_sums + scope.lump_sums);
    figures.whole.safety = Round2(figures.whole.safety + scope.safety);
    ComputeFeeFigures(scope);
  }
  // Measures of the unit as a whole that no fee table lists add to the fee tables' lump sums.
  for (const LumpSumMeasure& measure : figures.lump_sum_measures.whole)
    if (!ListedByAFeeTable(figures, measure.name)) {
      const double amount = LumpSumAmount(figures.whole, measure);
      figures.whole.lump_sums = Round2(figures.whole.lump_sums + amount);
      if (IsSafetyMeasure(measure.name)) figures.whole.safety = Round2(figures.whole.safety + amount);
    }
  figures.whole.simple_tax = unit.simple_tax;
  figures.whole.demolition = unit.demolition;
  ComputeFeeFigures(figures.whole);
  return figures;
}

}  // namespace hostgen
