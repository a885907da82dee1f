// 计算错误检查 over the whole construction project: its declared total, the 单项工程 totals and the
// declared 投标报价.
#include <string>

#include "platform/text.h"
#include "checks/bidfile/calc_finding.h"
#include "checks/compare/precheck_numbers.h"
#include "checks/compare/staging_rows.h"

namespace checks::bidfile {

namespace {

// Fills the id and name columns of findings that concern the project as a whole.
constexpr std::string_view kWholeProject = "工程项目";

// The trimmed 属性值 of the first 项目信息 row of that name; empty without one.
std::string InfoValue(Connection& bid, const std::string& name) {
  const StagingRows rows = StagingRows::Read(bid, "select 属性值 from 项目信息 where 属性名称=?", {Value(name)});
  return rows.empty() ? std::string() : platform::Trim(rows.At(0, 0).text);
}

// A finding about the whole project, declared against computed.
CalcFinding ProjectFinding(const std::string& label, double declared, double computed, std::string_view error,
                           std::string_view solution) {
  // The label serves as both code and name. Fee standard and category stay empty, and a caller
  // that needs them sets them on the returned finding, as step D does.
  return CalcFinding{std::string(kWholeProject), std::string(kWholeProject), {}, label, label, {}, declared,
                     computed, error, "建设项目信息", solution};
}

// Node total against the sum of its children's totals (E).
void CheckChildTotals(Connection& bid, MemTable& js, const std::string& key) {
  // The node is read again by its KEY, because the caller passes on the key alone. Without a
  // matching row its total counts as 0 and the texts of the finding stay empty.
  const StagingRows node =
      StagingRows::Read(bid, "select 序号,工程ID,工程名称,总造价 from 工程项目 where KEY=?", {Value(key)});
  const double total = node.empty() ? 0.0 : CheckAmount(node.Text(0, "总造价"));
  // Adds up the direct children only; deeper levels are covered when the child is tested as a node
  // itself. Children of 100 and 50 require a total of 150.
  const double children = QueryAmount(bid, "select sum(总造价) from 工程项目 where PARENT=?", {Value(key)});
  if (!AmountsDiffer(total, children)) return;
  const auto text = [&](std::string_view column) { return node.empty() ? std::string() : node.Text(0, column); };
  AppendCalcFinding(js, CalcFinding{text("工程ID"), std::string(kWholeProject), {}, text("序号"), text("工程名称"),
                                    {}, total, children, "【总造价!=下级总造价汇总计算】", "单项工程汇总",
                                    "工程总造价"});
}

}  // namespace

// Works through six independent tests, A to F. None stops the others, so one wrong amount can show
// up in several findings; only F depends on the file kind.
void CheckProjectWideTotals(Connection& bid, MemTable& js) {
  const std::string file_kind = InfoValue(bid, "文件类型");
  // The file kind decides under which 项目信息 name the declared total is looked up, and the same
  // label then appears in the texts of A, B and D.
  const std::string label = file_kind == "1" ? "投标总价" : file_kind == "2" ? "招标控制价" : "";
  const double declared = CheckAmount(InfoValue(bid, label));
  const std::string error_a = "【" + label + "=0】";
  const std::string error_b = "【" + label + "!=各单项工程总造价之和】";
  const std::string error_d = "【" + label + "=取费标准为0的单位工程总造价之和】";

  if (declared == 0) {  // A
    // Both amounts are 0 here, and so is the difference: the finding reports the absent total
    // itself, not a mismatch.
    CalcFinding finding = ProjectFinding(label, 0, 0, error_a, "投标报价");
    finding.zero_difference = true;
    AppendCalcFinding(js, finding);
  }

  const StagingRows root = StagingRows::Read(bid, "select KEY from 工程项目 where PARENT=0");
  if (!root.empty()) {  // B
    // Takes the children of the root that are not unit projects. The null test is needed because
    // Mark<>'定额' is not true for a null Mark, so such rows would otherwise drop out of the sum.
    const double singles = QueryAmount(
        bid, "select sum(总造价) from 工程项目 where PARENT=? and (Mark is null or Mark<>'定额')",
        {Value(root.At(0, 0).text)});
    if (AmountsDiffer(declared, singles))
      AppendCalcFinding(js, ProjectFinding(label, declared, singles, error_b, "工程总造价"));
  }

  const StagingRows nodes = StagingRows::Read(bid, "select * from 工程项目 where PARENT!=0 order by Sort");
  for (std::size_t row = 0; row < nodes.size(); ++row) {  // C
    // Looks at every node below the root, and the amount is rounded before the test, so a total
    // that rounds to zero is listed as well.
    if (CheckAmount(nodes.Text(row, "总造价")) != 0) continue;
    // Changes the wording only: a unit project and a 单项工程 go through the same test.
    const bool unit = nodes.Text(row, "Mark") == "定额";
    CalcFinding finding{nodes.Text(row, "工程ID"), nodes.Text(row, "工程名称"), {}, nodes.Text(row, "序号"),
                        nodes.Text(row, "工程名称"), {}, 0, 0,
                        unit ? "【单位工程总造价=0】" : "【单项工程总造价=0】", "单项工程汇总", "工程总造价"};
    finding.zero_difference = true;
    AppendCalcFinding(js, finding);
  }

  // Adds the 工程总造价 lines (category 21) under fee standard 0 over all units, the same lines that
  // CheckProjectCostTotal compares with their parts unit by unit.
  const double unit_totals =  // D
      QueryAmount(bid, "select sum(金额) as 金额1 from 费用汇总 where 取费标准ID='0' and 费用类别='21'");
  if (AmountsDiffer(declared, unit_totals)) {
    CalcFinding finding = ProjectFinding(label, declared, unit_totals, error_d, "工程总造价");
    // Names the fee standard and category of the summed lines, so the finding shows where the
    // computed amount comes from.
    finding.fee_id = "0";
    finding.category = "21";
    AppendCalcFinding(js, finding);
  }

  // Leaves out the root and the unit projects, so the test falls on the nodes between them, each
  // against the totals one level down.
  const StagingRows tree = StagingRows::Read(bid, "select * from 工程项目 order by Sort");
  for (std::size_t row = 0; row < tree.size(); ++row)  // E
    if (tree.Text(row, "PARENT") != "0" && tree.Text(row, "Mark") != "定额")
      CheckChildTotals(bid, js, tree.Text(row, "KEY"));

  // 投标报价 is tested for file kind 1 alone, so this has to stay the last test or the return would
  // cut off others.
  if (file_kind != "1") return;  // F
  const double offer = CheckAmount(InfoValue(bid, "投标报价"));
  // Builds the offer from bill items, unit-price measures, lump-sum measures and other items
  // across all units. Rows under fee standard 0 or without one are left out of all four sums. Each
  // sum is rounded before it is added, and dotted 序号 such as 1.1 are skipped so that details do
  // not count beside their parent.
  const double bills =
      QueryAmount(bid,
                  "select sum(综合合价) as 金额 from 清单表 where 取费标准ID<>'0' and 取费标准ID<>'' and 取费标准ID "
                  "is not null and Mark='项'") +
      QueryAmount(bid,
                  "select sum(综合合价) as 金额 from 措施表 where 取费标准ID<>'0' and 取费标准ID<>'' and 取费标准ID "
                  "is not null and Mark='项'") +
      QueryAmount(bid,
                  "select sum(合价) as 金额 from 其他措施 where 取费标准ID<>'0' and 取费标准ID<>'' and 取费标准ID is "
                  "not null and 费用类别 not in('1','2','3','4','5')") +
      QueryAmount(bid,
                  "select sum(合价) as 金额 from 其他项目 where 取费标准ID<>'0' and 取费标准ID<>'' and 取费标准ID is "
                  "not null and 费用类别<>'4' and 序号 not like '%.%'");
  if (AmountsDiffer(offer, bills))
    AppendCalcFinding(js, ProjectFinding("投标报价", offer, bills, "【投标报价!=工程量清单报价】", "投标报价"));
}

}  // namespace checks::bidfile
