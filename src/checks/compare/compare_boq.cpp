// 五统一 of bill items and unit-price measure items: every tender item in the bid with the tender's
// name, unit and quantity, in the unit project of the same name; none added; none twice.
#include <string>

#include "common/text_helpers.h"
#include "checks/compare/compare_frame.h"
#include "checks/compare/five_unified.h"
#include "checks/compare/precheck_numbers.h"
#include "checks/compare/result_tables.h"

namespace checks::compare {

using platform::forms::MemTable;

namespace {

const std::string kTabs(9, '\t');
const std::string kTwelveTabs(12, '\t');

struct ItemFinding {
  std::string_view error;
  std::string_view wrong;
  std::string_view right;
  std::string_view tender_line;
  std::string_view solution;
};

// A finding whose identifying fields come from `source`, row `row`.
void AppendItemFinding(MemTable& result, const StagingRows& source, std::size_t row, std::string_view place,
                       const ItemFinding& finding) {
  AppendFinding(result, {{"工程ID", source.Text(row, "工程ID")},
                         {"工程名称", source.Text(row, "工程名称")},
                         {"取费标准ID", source.Text(row, "取费标准ID")},
                         {"清单编号", source.Text(row, "编号")},
                         {"清单名称", source.Text(row, "名称")},
                         {"单位", source.Text(row, "单位")},
                         {"工程量", source.Text(row, "工程量")},
                         {"错误类型", finding.error},
                         {"错误项", finding.wrong},
                         {"正确项", finding.right},
                         {"招标数据", finding.tender_line},
                         {"记录", place},
                         {"解决方案", finding.solution}});
}

}  // namespace

void CompareBoqItems(platform::db::Connection& bid, platform::db::Connection& tender, std::string_view table,
                     MemTable& result) {
  const std::string place = table == "清单表" ? "分部分项" : "单价措施";
  const std::string name = platform::db::QuoteIdentifier(table);
  ComparisonWait wait("正在检查清单项目...请稍候...");

  const StagingRows tender_items = StagingRows::Read(
      tender, "select a.工程ID,b.工程名称,a.编号,a.名称,a.单位,a.工程量,a.取费标准ID " + kTabs + "from " + name +
                  " a,工程项目 b where a.工程ID=b.工程ID and a.Mark='项' " + kTabs +
                  "and a.取费标准ID<>0 and a.取费标准ID<>'' and a.取费标准ID is not null order by a.Sort");
  const StagingRows bid_items = StagingRows::Read(
      bid, "select a.工程ID,b.工程名称,a.编号,a.名称,a.单位,a.工程量,a.取费标准ID from " + name + " a,工程项目 b " +
               kTabs + "where a.工程ID=b.工程ID and a.Mark='项' and a.取费标准ID<>0 and a.取费标准ID<>'' " + kTabs +
               "and a.取费标准ID is not null order by a.Sort");
  const std::vector<std::string_view> key = {"工程名称", "编号"};

  MatchRows(tender_items, bid_items, key, [&](std::size_t t, std::optional<std::size_t> match) {
    const double tender_quantity = LeadingNumber(tender_items.Text(t, "工程量"));
    std::vector<std::string> fields = RowTexts(tender_items, t, {"工程ID", "工程名称", "编号", "名称", "单位"});
    fields.push_back(TenderNumberText(tender_quantity));
    fields.push_back(tender_items.Text(t, "取费标准ID"));
    fields.push_back(place);
    const std::string line = TenderLine(fields);
    if (!match) {
      AppendItemFinding(result, tender_items, t, place,
                        {"【投标文件缺项】", {}, tender_items.Text(t, "编号"), line, "五统一缺项"});
      return;
    }
    const std::size_t b = *match;
    if (tender_items.Text(t, "名称") != bid_items.Text(b, "名称"))
      AppendItemFinding(result, bid_items, b, place,
                        {"【名称错误】", bid_items.Text(b, "名称"), tender_items.Text(t, "名称"), line,
                         "五统一名称错误"});
    if (tender_items.Text(t, "单位") != bid_items.Text(b, "单位"))
      AppendItemFinding(result, bid_items, b, place,
                        {"【单位错误】", bid_items.Text(b, "单位"), tender_items.Text(t, "单位"), line,
                         "五统一单位错误"});
    if (ValuesDiffer(tender_quantity, LeadingNumber(bid_items.Text(b, "工程量"))))
      AppendItemFinding(result, bid_items, b, place,
                        {"【数量错误】", bid_items.Text(b, "工程量"), TenderNumberText(tender_quantity), line,
                         "五统一工程量错误"});
  });

  MatchRows(bid_items, tender_items, key, [&](std::size_t b, std::optional<std::size_t> match) {
    if (!match)
      AppendItemFinding(result, bid_items, b, place,
                        {"【投标文件多项】", bid_items.Text(b, "编号"), {}, {}, "五统一多项"});
  });

  const StagingRows twice = StagingRows::Read(
      bid, "select a.工程ID,b.工程名称,a.编号,a.名称,a.单位,a.工程量,a.取费标准ID" + kTabs +
               "from (select 工程ID,编号,名称,单位,工程量,取费标准ID from " + name +
               " where Mark='项' and 取费标准ID<>0 and 取费标准ID<>'' and 取费标准ID is not null " + kTwelveTabs +
               ") a,工程项目 b " + kTabs + "where a.工程ID=b.工程ID group by a.工程ID,a.编号 having count(*)>1");
  for (std::size_t row = 0; row < twice.size(); ++row)
    AppendItemFinding(result, twice, row, place, {"【重复项目】", twice.Text(row, "编号"), {}, {}, "五统一重复项目"});
  result.First();
}

}  // namespace checks::compare
