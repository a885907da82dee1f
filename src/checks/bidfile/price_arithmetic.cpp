// 计算错误检查, row by row: prices against their own parts.
#include <string>

#include "checks/bidfile/calc_finding.h"
#include "checks/compare/precheck_numbers.h"
#include "checks/compare/staging_rows.h"
#include "common/text_helpers.h"

namespace checks::bidfile {

namespace {

// A number of a row: no value and a text that is no number read 0.
double NumberAt(const StagingRows& rows, std::size_t row, std::string_view column) {
  return LeadingNumber(rows.Text(row, column));
}

// One row's test: declared and computed are rounded before they are compared.
struct RowTest {
  // Holds references and views, not copies, so a test has to stay within the loop pass that built
  // it, while the rows and the unit's strings are alive.
  const StagingRows& rows;
  std::size_t row;
  const std::string& unit_id;
  const std::string& unit_name;
  std::string_view code_column;
  std::string_view category_column;  // empty: the finding has no category

  void Compare(MemTable& js, double declared, double computed, std::string_view error, std::string_view place,
               std::string_view solution) const {
    // Both sides go through the same rounding, so the finding shows exactly the figures that were
    // compared, and callers may pass raw products and sums.
    declared = CheckAmount(declared);
    computed = CheckAmount(computed);
    if (!AmountsDiffer(declared, computed)) return;
    AppendCalcFinding(
        js, CalcFinding{unit_id, unit_name, rows.Text(row, "取费标准ID"), rows.Text(row, code_column),
                        rows.Text(row, "名称"),
                        category_column.empty() ? std::string() : rows.Text(row, category_column), declared,
                        computed, error, place, solution});
  }
};

}  // namespace

// Serves 清单表 and 措施表 alike, since both have the columns named below. Each item gets two
// independent tests, so one row can give two findings.
void CheckItemPriceArithmetic(Connection& bid, MemTable& js, const std::string& table,
                              const std::string& unit_id, const std::string& unit_name) {
  // Labels the findings only; the rows come from `table` itself, and any name other than 清单表 is
  // labelled as a unit-price measure. The table name cannot be bound as a parameter, which is why
  // the statement quotes it as an identifier.
  const std::string_view place = table == "清单表" ? "分部分项" : "单价措施";
  // Only the columns the tests read: the rows also hold long texts (项目特征, 工料机分析表) that reading
  // every column would copy for nothing.
  const StagingRows rows = StagingRows::Read(bid,
                                             "select "
                                             "取费标准ID,编号,名称,工程量,综合单价,综合合价,人工单价,"
                                             "材料单价,机械单价,主材单价,设备单价,管理费,利润 "
                                             "from " +
                                                 platform::db::QuoteIdentifier(table) +
                                                 " where 工程ID=? and Mark='项' order by Sort",
                                             {Value(unit_id)});
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // The empty last member leaves the finding without a category, because the statement does not
    // select 费用类别.
    const RowTest test{rows, row, unit_id, unit_name, "编号", {}};
    const double price = NumberAt(rows, row, "综合单价");
    // The product is built from the declared unit price, not from its components, so an error in
    // the components does not show up here. A price of 12.35 and a quantity of 3 give 37.05; a
    // declared 37.00 is reported.
    test.Compare(js, NumberAt(rows, row, "综合合价"), price * NumberAt(rows, row, "工程量"),
                 "【综合合价!=综合单价×工程量】", place, "清单综合合价");
    double components = 0;
    // Sums the seven parts unrounded and leaves the rounding to Compare, so small fractions are
    // not lost part by part. A part without a value counts as 0.
    for (std::string_view column :
         {"人工单价", "材料单价", "机械单价", "主材单价", "设备单价", "管理费", "利润"})
      components += NumberAt(rows, row, column);
    test.Compare(js, price, components,
                 "【综合单价!=人工单价+材料单价+主材单价+设备单价+机械单价+管理费+利润】", place,
                 "清单综合单价");
  }
}

// Tests every row of the unit whatever its category or fee standard, unlike the total in
// CheckLumpSumMeasureTotals, which filters by both.
void CheckLumpSumMeasureArithmetic(Connection& bid, MemTable& js, const std::string& unit_id,
                                   const std::string& unit_name) {
  const StagingRows rows =
      StagingRows::Read(bid, "select * from 其他措施 where 工程ID=? order by Sort", {Value(unit_id)});
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const RowTest test{rows, row, unit_id, unit_name, "序号", "费用类别"};
    // The rate is stored as a percentage, hence the factor 0.01: a base of 10000 at a rate of 2.5
    // gives 250.
    test.Compare(js, NumberAt(rows, row, "合价"),
                 NumberAt(rows, row, "计算基数") * NumberAt(rows, row, "费率") * 0.01,
                 "【总价措施合价!=计算基数*费率】", "其他措施", "总价措施");
  }
}

// Every daywork row is tested on its own. A row with neither price, quantity nor amount compares 0
// with 0.
void CheckDayworkArithmetic(Connection& bid, MemTable& js, const std::string& unit_id,
                            const std::string& unit_name) {
  const StagingRows rows =
      StagingRows::Read(bid, "select * from 计日工 where 工程ID=? order by Sort", {Value(unit_id)});
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // Daywork rows carry their code in 编码, where the lump-sum measures use 序号.
    const RowTest test{rows, row, unit_id, unit_name, "编码", "费用类别"};
    test.Compare(js, NumberAt(rows, row, "合价"), NumberAt(rows, row, "单价") * NumberAt(rows, row, "工程量"),
                 "【计日工合价!=单价*工程量】", "计日工", "计日工");
  }
}

}  // namespace checks::bidfile
