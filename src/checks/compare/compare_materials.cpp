// 五统一 of the provisional materials: matched by name across the whole project; the tender's unit
// price and unit kept, none added, none twice in one unit project.
#include <string>

#include "checks/compare/compare_frame.h"
#include "checks/compare/five_unified.h"
#include "checks/compare/other_finding.h"

namespace checks::compare {

namespace {

const std::string kTabs(9, '\t');
const OtherColumns kColumns{"编码", "单价", {}, {}, "甲方指定暂估价材料"};

}  // namespace

void CompareProvisionalMaterials(platform::db::Connection& bid, platform::db::Connection& tender,
                                 platform::forms::MemTable& qtw) {
  ComparisonWait wait("正在检查其他项目...请稍候...");
  SectionComparison section;
  section.tender_walk = "select a.工程ID,b.工程名称,a.编码,a.名称,a.单位,a.单价" + kTabs +
                        "from 甲方指定暂估价材料 a,工程项目 b where a.工程ID=b.工程ID order by a.Sort";
  section.bid_walk = section.tender_walk;
  section.key = {"名称"};
  section.fields = {{"单价", true, "【单价错误】", "暂估材料单价错误"}, {"单位", false, "【单位错误】", "暂估材料单位错误"}};
  section.line_value = "单价";
  section.shown = "名称";
  section.missing_solution = "暂估材料缺项";
  section.added_solution = "暂估材料多项";
  section.twice = "select a.工程ID,b.工程名称,a.编码,a.名称,a.单位,a.单价" + kTabs + "from 甲方指定暂估价材料 a,工程项目 b" +
                  kTabs + "where a.工程ID=b.工程ID group by a.工程ID,a.名称 having count(*)>1";
  section.twice_solution = "暂估材料重复项目";
  LayOutOtherSection(section, qtw, kColumns);
  CompareSection(bid, tender, section);
  qtw.First();
}

}  // namespace checks::compare
