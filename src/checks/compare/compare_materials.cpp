// 五统一 of the provisional materials: matched by name across the whole project; the tender's unit
// price and unit kept, none added, none twice in one unit project.
#include <string>

#include "common/text_helpers.h"
#include "checks/compare/compare_frame.h"
#include "checks/compare/five_unified.h"
#include "checks/compare/other_finding.h"
#include "checks/compare/precheck_numbers.h"

namespace checks::compare {

namespace {

const std::string kTabs(9, '\t');
const OtherColumns kColumns{"编码", "单价", {}, {}, "甲方指定暂估价材料"};

}  // namespace

void CompareProvisionalMaterials(platform::db::Connection& bid, platform::db::Connection& tender,
                                 platform::forms::MemTable& qtw) {
  ComparisonWait wait("正在检查其他项目...请稍候...");
  const std::string walk = "select a.工程ID,b.工程名称,a.编码,a.名称,a.单位,a.单价" + kTabs +
                           "from 甲方指定暂估价材料 a,工程项目 b where a.工程ID=b.工程ID order by a.Sort";
  const StagingRows tender_rows = StagingRows::Read(tender, walk);
  const StagingRows bid_rows = StagingRows::Read(bid, walk);

  MatchRows(tender_rows, bid_rows, {"名称"}, [&](std::size_t t, std::optional<std::size_t> match) {
    const double tender_price = LeadingNumber(tender_rows.Text(t, "单价"));
    const std::string line = OtherTenderLine(tender_rows, t, kColumns, tender_price);
    if (!match) {
      AppendOtherFinding(qtw, tender_rows, t, kColumns,
                         {"【投标文件缺项】", {}, tender_rows.Text(t, "名称"), line, "暂估材料缺项"});
      return;
    }
    const std::size_t b = *match;
    if (ValuesDiffer(tender_price, LeadingNumber(bid_rows.Text(b, "单价"))))
      AppendOtherFinding(qtw, bid_rows, b, kColumns,
                         {"【单价错误】", bid_rows.Text(b, "单价"), TenderNumberText(tender_price), line,
                          "暂估材料单价错误"});
    if (tender_rows.Text(t, "单位") != bid_rows.Text(b, "单位"))
      AppendOtherFinding(qtw, bid_rows, b, kColumns,
                         {"【单位错误】", bid_rows.Text(b, "单位"), tender_rows.Text(t, "单位"), line,
                          "暂估材料单位错误"});
  });

  MatchRows(bid_rows, tender_rows, {"名称"}, [&](std::size_t b, std::optional<std::size_t> match) {
    if (!match)
      AppendOtherFinding(qtw, bid_rows, b, kColumns,
                         {"【投标文件多项】", bid_rows.Text(b, "名称"), {}, {}, "暂估材料多项"});
  });

  const StagingRows twice = StagingRows::Read(
      bid, "select a.工程ID,b.工程名称,a.编码,a.名称,a.单位,a.单价" + kTabs + "from 甲方指定暂估价材料 a,工程项目 b" +
               kTabs + "where a.工程ID=b.工程ID group by a.工程ID,a.名称 having count(*)>1");
  for (std::size_t row = 0; row < twice.size(); ++row)
    AppendOtherFinding(qtw, twice, row, kColumns,
                       {"【重复项目】", twice.Text(row, "名称"), {}, {}, "暂估材料重复项目"});
  qtw.First();
}

}  // namespace checks::compare
