// 五统一 of day work: every tender line in the bid under the same unit project name, kind, code and
// fee standard, with the tender's unit and quantity; none added; none twice.
#include <string>

#include "checks/compare/compare_frame.h"
#include "checks/compare/five_unified.h"
#include "checks/compare/other_finding.h"

namespace checks::compare {

namespace {

const std::string kTabs(9, '\t');
const std::string kTwelveTabs(12, '\t');
const OtherColumns kColumns{"编码", "工程量", "取费标准ID", "费用类别", "计日工"};

}  // namespace

void CompareDaywork(platform::db::Connection& bid, platform::db::Connection& tender, platform::forms::MemTable& qtw) {
  ComparisonWait wait("正在检查其他项目...请稍候...");
  SectionComparison section;
  section.tender_walk = "select a.工程ID,b.工程名称,a.编码,a.名称,a.单位,a.工程量,a.费用类别,a.取费标准ID " + kTabs +
                        "from 计日工 a,工程项目 b where a.工程ID=b.工程ID " + kTabs +
                        "and a.取费标准ID<>0 and a.取费标准ID<>'' and a.取费标准ID is not null order by a.Sort";
  section.bid_walk = section.tender_walk;
  section.key = {"工程名称", "费用类别", "编码", "取费标准ID"};
  section.fields = {{"单位", false, "【单位错误】", "计日工单位错误"}, {"工程量", true, "【数量错误】", "计日工数量错误"}};
  section.line_value = "工程量";
  section.shown = "编码";
  section.missing_solution = "计日工缺项";
  section.added_solution = "计日工多项";
  section.twice = "select a.工程ID,b.工程名称,a.编码,a.名称,a.单位,a.工程量,a.费用类别,a.取费标准ID" + kTabs +
                  "from (select 工程ID,编码,名称,单位,工程量,费用类别,取费标准ID from 计日工 where 取费标准ID<>0 and "
                  "取费标准ID<>'' and 取费标准ID is not null " +
                  kTwelveTabs + ") a,工程项目 b " + kTabs +
                  "where a.工程ID=b.工程ID group by a.工程ID,a.编码,a.费用类别 having count(*)>1";
  section.twice_solution = "计日工重复项目";
  LayOutOtherSection(section, qtw, kColumns);
  CompareSection(bid, tender, section);
  qtw.First();
}

}  // namespace checks::compare
