// The unit summary database's fee tables (费用_...) and the composition of its mixes and machines.
#include <string>

#include "common/text_helpers.h"
#include "hostgen/common/catalog.h"
#include "hostgen/recalc/host_recalc_tables.h"
#include "hostgen/recalc/host_recalc_unit.h"
#include "hostgen/samples/sample_builder.h"
#include "platform/text.h"

namespace hostgen {

namespace {

using platform::db::Connection;
using platform::db::QuoteIdentifier;

// The rate is already a percent, so 0.11 becomes "0.11%", with no scaling by 100.
std::string RateText(double rate) { return platform::db::FormatNumber(rate) + "%"; }

// A row of the 取费表 layout.
struct FeeRow {
  // The text columns of one row. InsertFeeRows writes code and name twice each, and fee_key goes
  // to 取费信息, empty for rows of the unit as a whole.
  std::string code, name, basis, formula, rate, group, fee_key, mark;
  double amount = 0;
  std::string list_formula;  // 清单计算式: a rate line's basis and "费率:" with its rate
};

// Appends the rows in vector order, numbering Sort from 1 on every call. A table that gathers rows
// of several fee tables must therefore get them in a single call, or its Sort values would repeat.
// The table must exist already and have the 清单计算式 column.
void InsertFeeRows(Connection& db, const std::string& table, const std::vector<FeeRow>& rows) {
  auto insert = db.prepare("INSERT INTO " + QuoteIdentifier(table) +
                           " (\"Sort\", \"顺号\", \"编号\", \"项目输出\", \"项目\", \"计算基础\", \"系统计算式\", "
                           "\"费率\", \"费用\", \"清单\", \"取费信息\", \"Mark\", \"清单计算式\") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
  double sort = 0;
  // One prepared statement serves all rows. All thirteen parameters are bound afresh for each row,
  // so nothing carries over from the row before.
  for (const auto& row : rows)
    insert.bind(1, ++sort)
        .bind(2, row.code)
        .bind(3, row.code)
        .bind(4, row.name)
        .bind(5, row.name)
        .bind(6, row.basis)
        .bind(7, row.formula)
        .bind(8, row.rate)
        .bind(9, row.amount)
        .bind(10, row.group)
        .bind(11, row.fee_key)
        .bind(12, row.mark)
        .bind(13, row.list_formula)
        .execute();
}

// Shared by the fee-table and whole-unit lists, which differ only in formula, amount and key. The
// caller works out both formula and amount, so it must keep the two in agreement.
FeeRow LumpSumRow(const LumpSumMeasure& measure, const std::string& formula, double amount,
                  const std::string& fee_key) {
  return {measure.code, measure.name, measure.basis, formula, measure.rate_text, "措施", fee_key, "", amount, ""};
}

// Closes a list of measures. 合计 as both group and Mark sets it apart from the measures, whose
// group is 措施 and whose Mark is empty.
FeeRow LumpSumTotalRow(double total, const std::string& fee_key) {
  return {"", "总价措施项目费", "总价措施项目费", "", "", "合计", fee_key, "合计", total, ""};
}

// A fee table's measures: each its rate of the table's 分部分项, then the table's total.
std::vector<FeeRow> FeeTableLumpSumRows(const FeeFigures& scope, const std::vector<LumpSumMeasure>& measures,
                                        const std::string& fee_key) {
  std::vector<FeeRow> rows;
  // The formula shows the scope's 分部分项 and the measure's own rate text, as in "10000.00*0.11%",
  // while the amount comes from LumpSumAmount.
  for (const LumpSumMeasure& measure : measures)
    rows.push_back(LumpSumRow(measure, platform::FormatFixed(scope.boq, 2) + "*" + measure.rate_text,
                              LumpSumAmount(scope, measure), fee_key));
  // The total is the figure already held in the scope, not a sum of the rows above, so it matches
  // the 总价措施项目费 line that InsertFeeLines writes from the same figures.
  rows.push_back(LumpSumTotalRow(scope.lump_sums, fee_key));
  return rows;
}

// The unit's measures as a whole: each the total of the fee tables' measures of its name.
std::vector<FeeRow> WholeUnitLumpSumRows(const UnitFigures& figures) {
  std::vector<FeeRow> rows;
  for (const LumpSumMeasure& measure : figures.lump_sum_measures.whole) {
    // The formula is the amount itself: it is a total over fee tables, so no single base times
    // rate is written for it. The rate text still fills the 费率 column.
    const double amount = WholeUnitLumpSumAmount(figures, measure);
    rows.push_back(LumpSumRow(measure, platform::FormatFixed(amount, 2), amount, ""));
  }
  rows.push_back(LumpSumTotalRow(figures.whole.lump_sums, ""));
  return rows;
}

// Turns the fixed list of other items into rows for one scope. Lines with a zero figure are kept,
// so both tables list the same names whatever the unit contains.
std::vector<FeeRow> OtherItemRows(const FeeFigures& figures, const std::string& fee_key) {
  std::vector<FeeRow> rows;
  for (const auto& line : OtherItemLines())
    rows.push_back({"", std::string(line.name), std::string(line.name), "", "", std::string(line.group), fee_key,
                    std::string(line.mark), FigureValue(figures, line.figure), ""});
  return rows;
}

// Any earlier table of that name goes with its rows, so a repeated run starts from an empty table
// with the current columns.
void RecreateTable(Connection& db, const TableSpec& table) {
  db.exec("DROP TABLE IF EXISTS " + QuoteIdentifier(table.name));
  db.exec(CreateTableSql(table));
}

// 预算_系统值: per fee table (段名 its key) and for the unit as a whole (工程总价汇总表) the values the
// export's fee-value check tests, one "name=value" line each.
void WriteSystemValues(Connection& db, const RecalcUnit& unit, const UnitFigures& figures) {
  RecreateTable(db, SystemValuesLayout());
  auto insert = db.prepare("INSERT INTO \"预算_系统值\" (\"Sort\", \"段名\", \"系统值\") VALUES (?,?,?)");
  // The three values are parted by "\r\n" with no line break after the last, each with two
  // decimals.
  auto values = [](const FeeFigures& f) {
    return "安全文明施工费=" + platform::FormatFixed(f.safety, 2) + "\r\n规费=" +
           platform::FormatFixed(f.statutory, 2) + "\r\n工程总造价=" + platform::FormatFixed(f.total, 2);
  };
  double sort = 0;
  for (const auto& [key, table] : unit.fee_tables) {
    const auto found = figures.by_key.find(key);
    // Sort advances only when a row is written, so a fee table without figures leaves no gap in
    // the numbering.
    if (found != figures.by_key.end()) insert.bind(1, ++sort).bind(2, key).bind(3, values(found->second)).execute();
  }
  insert.bind(1, ++sort).bind(2, "工程总价汇总表").bind(3, values(figures.whole)).execute();
}

}  // namespace

// Writes the fee summary of one scope, the unit or a single fee table, into an existing table. The
// figures must have been through ComputeFeeFigures, since lines such as 规费 and 工程总造价 read the
// derived ones. Lines of another tax scope are skipped: a simple-tax unit that is not demolition
// gets 税金 at 3% and no 增值税.
void InsertFeeLines(Connection& db, const std::string& table, const FeeFigures& figures, const std::string& fee_key) {
  std::vector<FeeRow> rows;
  for (const auto& line : FeeSummaryLines()) {
    if (!CarriesLine(line, figures)) continue;
    const double figure = FigureValue(figures, line.figure);
    FeeRow row{std::string(line.code), std::string(line.name), std::string(line.basis), "", "",
               std::string(line.group), fee_key, "", figure, ""};
    // For a rate line the figure is the base, not the amount. With 分部分项 10000 and rate 0.11 the
    // amount is 11.00, 系统计算式 is "10000.00*0.11%" and 清单计算式 is "计算基础:分部分项工程费;费率:0.11%".
    if (line.rate != 0) {
      row.amount = line.amount ? FigureValue(figures, *line.amount) : RateAmount(figure, line.rate);
      row.rate = RateText(line.rate);
      row.list_formula = "计算基础:" + row.basis + ";费率:" + row.rate;
      // The rate is shown only if it reproduces the amount. A safety fee held by the measures that
      // differs from base times rate is written as a plain amount, so the formula never
      // contradicts 费用.
      row.formula = line.formula_with_rate && row.amount == RateAmount(figure, line.rate)
                        ? platform::FormatFixed(figure, 2) + "*" + row.rate
                        : platform::FormatFixed(row.amount, 2);
    } else {
      row.formula = platform::FormatFixed(row.amount, 2);
    }
    rows.push_back(std::move(row));
  }
  InsertFeeRows(db, table, rows);
}

// Rebuilds the five fee tables and then 预算_系统值 from figures computed beforehand. Whole-unit tables
// carry an empty fee key; the two 专业 tables hold the rows of the fee tables one after another, in
// the order of unit.fee_tables.
void WriteFeeSummaryTables(RecalcUnit& unit, const UnitFigures& figures) {
  Connection& db = *unit.summary;
  for (const char* name : {"费用_专业汇总表", "费用_总价措施表", "费用_总价措施表专业", "费用_其他项目表",
                           "费用_其他项目表专业"})
    RecreateTable(db, FeeTableLayout(name));
  InsertFeeLines(db, "费用_专业汇总表", figures.whole, "");
  InsertFeeRows(db, "费用_总价措施表", WholeUnitLumpSumRows(figures));
  InsertFeeRows(db, "费用_其他项目表", OtherItemRows(figures.whole, ""));
  // Collected across all fee tables and inserted once after the loop, so that Sort runs on through
  // the whole table.
  std::vector<FeeRow> lump_sums, other_items;
  for (const auto& [key, table] : unit.fee_tables) {
    const auto found = figures.by_key.find(key);
    if (found == figures.by_key.end()) continue;
    // A lasting empty list lets the reference below bind without copying. A fee table with figures
    // but no measures still gets its total row.
    static const std::vector<LumpSumMeasure> none;
    const auto measures = figures.lump_sum_measures.by_key.find(key);
    const auto& listed = measures != figures.lump_sum_measures.by_key.end() ? measures->second : none;
    for (auto& row : FeeTableLumpSumRows(found->second, listed, key)) lump_sums.push_back(std::move(row));
    // The other items are charged under the default fee table only.
    if (key == unit.default_key)
      for (auto& row : OtherItemRows(found->second, key)) other_items.push_back(std::move(row));
  }
  InsertFeeRows(db, "费用_总价措施表专业", lump_sums);
  InsertFeeRows(db, "费用_其他项目表专业", other_items);
  WriteSystemValues(db, unit, figures);
}

// Lists each mix and machine of the unit's 工料机 as a header row, directly followed by its
// components. Nothing but this order ties a component to its header, so Sort runs on through both
// kinds of row.
void WriteMixAndMachineAnalysis(RecalcUnit& unit) {
  Connection& db = *unit.summary;
  RecreateTable(db, MixAnalysisLayout());
  auto resources = unit.work->prepare(
      "SELECT \"编号\", \"名称\", \"单位\", \"Mark\", \"数量\" FROM \"工料机\" WHERE \"Mark\" IN "
      "('配比', '普通砼', '泵送砼', '机械') ORDER BY \"Sort\", rowid");
  auto insert = db.prepare(
      "INSERT INTO \"预算_配比机械分析\" (\"Sort\", \"编号\", \"名称\", \"单位\", \"Mark\", \"数量\") "
      "VALUES (?,?,?,?,?,?)");
  double sort = 0;
  while (resources.step()) {
    const std::string code = resources.column(0).as_text();
    insert.bind(1, ++sort).bind(2, code).bind(3, resources.column(1)).bind(4, resources.column(2));
    insert.bind(5, resources.column(3)).bind(6, resources.column(4)).execute();
    // Components: the catalog's "code=quantity" lines, per unit of the header, with an empty Mark.
    const CatalogResource* resource = FindResource(code);
    // A resource the catalog does not know stays a header without components.
    if (!resource) continue;
    for (const std::string& line : SplitText(resource->components, "\r\n")) {
      const auto equals = line.find('=');
      if (equals == std::string::npos) continue;
      const std::string component = line.substr(0, equals);
      const CatalogResource* part = FindResource(component);
      // A component missing from the catalog keeps its code and quantity but gets an empty name
      // and unit.
      insert.bind(1, ++sort).bind(2, component).bind(3, part ? std::string(part->name) : std::string());
      insert.bind(4, part ? std::string(part->unit) : std::string()).bind(5, "");
      // The text after "=" must start with a number, because std::stod throws otherwise.
      insert.bind(6, std::stod(line.substr(equals + 1))).execute();
    }
  }
}

}  // namespace hostgen
