// 五统一 of other items: amounts of the rows of codes 1 and 5, and the named rows of codes 2 and 6
// both ways, with their amounts and the names the bid holds twice.
#include <string>

#include "checks/compare/compare_frame.h"
#include "checks/compare/five_unified.h"
#include "checks/compare/other_finding.h"

namespace checks::compare {

namespace {

const std::string kTabs(9, '\t');
const std::string kTwelveTabs(12, '\t');
const OtherColumns kColumns{"序号", "合价", "取费标准ID", "费用类别", "其他项目"};
const ComparedField kAmount{"合价", true, "【金额错误】", "其他项目金额错误"};

std::string WalkText(std::string_view codes) {
  return "select a.工程ID,b.工程名称,a.序号,a.名称,a.单位,a.合价,a.费用类别,a.取费标准ID " + kTabs +
         "from 其他项目 a,工程项目 b where a.工程ID=b.工程ID and a.费用类别 in(" + std::string(codes) + ") " + kTabs +
         "and a.取费标准ID<>0 and a.取费标准ID<>'' and a.取费标准ID is not null order by a.Sort";
}

}  // namespace

void CompareOtherItems(platform::db::Connection& bid, platform::db::Connection& tender,
                       platform::forms::MemTable& qtw) {
  ComparisonWait wait("正在检查其他项目...请稍候...");

  // Amount rows, matched whatever their names; a row either file lacks is not reported.
  SectionComparison amounts;
  amounts.tender_walk = WalkText("'1','5'");
  amounts.bid_walk = amounts.tender_walk;
  amounts.key = {"工程名称", "费用类别", "取费标准ID"};
  amounts.fields = {kAmount};
  amounts.line_value = "合价";
  amounts.report_unmatched = false;
  LayOutOtherSection(amounts, qtw, kColumns);
  CompareSection(bid, tender, amounts);

  // Named rows both ways, then the names the bid holds twice in one unit project.
  SectionComparison named;
  named.tender_walk = WalkText("'2','6'");
  named.bid_walk = named.tender_walk;
  named.key = {"工程名称", "费用类别", "名称", "取费标准ID"};
  named.fields = {kAmount};
  named.line_value = "合价";
  named.shown = "名称";
  named.missing_solution = "其他项目缺项";
  named.added_solution = "其他项目多项";
  named.twice = "select a.工程ID,b.工程名称,a.序号,a.名称,a.单位,a.合价,a.费用类别,a.取费标准ID" + kTabs +
                "from (select 工程ID,序号,名称,单位,合价,费用类别,取费标准ID from 其他项目 where 费用类别 in('2','6') "
                "and 取费标准ID<>0 and 取费标准ID<>'' and 取费标准ID is not null " +
                kTwelveTabs + ") a,工程项目 b " + kTabs + "where a.工程ID=b.工程ID group by a.工程ID,a.名称 having count(*)>1";
  named.twice_solution = "其他项目重复项目";
  LayOutOtherSection(named, qtw, kColumns);
  CompareSection(bid, tender, named);
  qtw.First();
}

}  // namespace checks::compare
