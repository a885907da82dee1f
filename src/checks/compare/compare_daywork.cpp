// 五统一 of day work: every tender line in the bid under the same unit project name, kind, code and
// fee standard, with the tender's unit and quantity; none added; none twice.
#include <string>

#include "common/text_helpers.h"
#include "checks/compare/compare_frame.h"
#include "checks/compare/five_unified.h"
#include "checks/compare/other_finding.h"
#include "checks/compare/precheck_numbers.h"

namespace checks::compare {

namespace {

const std::string kTabs(9, '\t');
const std::string kTwelveTabs(12, '\t');
const OtherColumns kColumns{"编码", "工程量", "取费标准ID", "费用类别", "计日工"};

}  // namespace

void CompareDaywork(platform::db::Connection& bid, platform::db::Connection& tender, platform::forms::MemTable& qtw) {
  ComparisonWait wait("正在检查其他项目...请稍候...");
  const std::string walk = "select a.工程ID,b.工程名称,a.编码,a.名称,a.单位,a.工程量,a.费用类别,a.取费标准ID " + kTabs +
                           "from 计日工 a,工程项目 b where a.工程ID=b.工程ID " + kTabs +
                           "and a.取费标准ID<>0 and a.取费标准ID<>'' and a.取费标准ID is not null order by a.Sort";
  const StagingRows tender_rows = StagingRows::Read(tender, walk);
  const StagingRows bid_rows = StagingRows::Read(bid, walk);
  const std::vector<std::string_view> key = {"工程名称", "费用类别", "编码", "取费标准ID"};

  MatchRows(tender_rows, bid_rows, key, [&](std::size_t t, std::optional<std::size_t> match) {
    const double tender_quantity = LeadingNumber(tender_rows.Text(t, "工程量"));
    const std::string line = OtherTenderLine(tender_rows, t, kColumns, tender_quantity);
    if (!match) {
      AppendOtherFinding(qtw, tender_rows, t, kColumns,
                         {"【投标文件缺项】", {}, tender_rows.Text(t, "编码"), line, "计日工缺项"});
      return;
    }
    const std::size_t b = *match;
    if (tender_rows.Text(t, "单位") != bid_rows.Text(b, "单位"))
      AppendOtherFinding(qtw, bid_rows, b, kColumns,
                         {"【单位错误】", bid_rows.Text(b, "单位"), tender_rows.Text(t, "单位"), line,
                          "计日工单位错误"});
    if (ValuesDiffer(tender_quantity, LeadingNumber(bid_rows.Text(b, "工程量"))))
      AppendOtherFinding(qtw, bid_rows, b, kColumns,
                         {"【数量错误】", bid_rows.Text(b, "工程量"), TenderNumberText(tender_quantity), line,
                          "计日工数量错误"});
  });

  MatchRows(bid_rows, tender_rows, key, [&](std::size_t b, std::optional<std::size_t> match) {
    if (!match)
      AppendOtherFinding(qtw, bid_rows, b, kColumns,
                         {"【投标文件多项】", bid_rows.Text(b, "编码"), {}, {}, "计日工多项"});
  });

  const StagingRows twice = StagingRows::Read(
      bid, "select a.工程ID,b.工程名称,a.编码,a.名称,a.单位,a.工程量,a.费用类别,a.取费标准ID" + kTabs +
               "from (select 工程ID,编码,名称,单位,工程量,费用类别,取费标准ID from 计日工 where 取费标准ID<>0 and "
               "取费标准ID<>'' and 取费标准ID is not null " +
               kTwelveTabs + ") a,工程项目 b " + kTabs +
               "where a.工程ID=b.工程ID group by a.工程ID,a.编码,a.费用类别 having count(*)>1");
  for (std::size_t row = 0; row < twice.size(); ++row)
    AppendOtherFinding(qtw, twice, row, kColumns,
                       {"【重复项目】", twice.Text(row, "编码"), {}, {}, "计日工重复项目"});
  qtw.First();
}

}  // namespace checks::compare
