// 五统一 of bill items and unit-price measure items: every tender item in the bid with the tender's
// name, unit and quantity, in the unit project of the same name; none added; none twice.
#include <string>

#include "checks/compare/compare_frame.h"
#include "checks/compare/five_unified.h"
#include "checks/compare/precheck_numbers.h"
#include "checks/compare/result_tables.h"

namespace checks::compare {

using platform::forms::MemTable;

namespace {

// Runs of tabs used as white space inside the SQL. In places they are the only separator, as
// between the last selected column and "from" in the duplicate query, so they cannot simply be
// dropped.
const std::string kTabs(9, '\t');
const std::string kTwelveTabs(12, '\t');

// A finding whose identifying fields come from `source`, row `row`.
void AppendItemFinding(MemTable& result, const StagingRows& source, std::size_t row, std::string_view place,
                       const RowFinding& finding) {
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

// Describes one table to CompareSection, which reads both files and produces the findings. The
// three queries must return the same seven columns, because AppendItemFinding may be given a row
// of any of them.
void CompareBoqItems(platform::db::Connection& bid, platform::db::Connection& tender, std::string_view table,
                     MemTable& result) {
  // Any table other than 清单表 is labelled as unit-price measures.
  const std::string place = table == "清单表" ? "分部分项" : "单价措施";
  const std::string name = platform::db::QuoteIdentifier(table);
  ComparisonWait wait("正在检查清单项目...请稍候...");

  SectionComparison section;
  section.tender_walk = "select a.工程ID,b.工程名称,a.编号,a.名称,a.单位,a.工程量,a.取费标准ID " + kTabs + "from " +
                        name + " a,工程项目 b where a.工程ID=b.工程ID and a.Mark='项' " + kTabs +
                        "and a.取费标准ID<>0 and a.取费标准ID<>'' and a.取费标准ID is not null order by a.Sort";
  section.bid_walk = "select a.工程ID,b.工程名称,a.编号,a.名称,a.单位,a.工程量,a.取费标准ID from " + name +
                     " a,工程项目 b " + kTabs +
                     "where a.工程ID=b.工程ID and a.Mark='项' and a.取费标准ID<>0 and a.取费标准ID<>'' " + kTabs +
                     "and a.取费标准ID is not null order by a.Sort";
  // Rows pair up by unit project name and item code. 工程ID is not part of the key, so the same
  // project may have different IDs in the two files.
  section.key = {"工程名称", "编号"};
  // The flag marks a numeric field: quantities are compared as parsed numbers, names and units as
  // exact text. An item with a wrong unit and a wrong quantity gives two findings.
  section.fields = {{"名称", false, "【名称错误】", "五统一名称错误"},
                    {"单位", false, "【单位错误】", "五统一单位错误"},
                    {"工程量", true, "【数量错误】", "五统一工程量错误"}};
  section.line_value = "工程量";
  section.shown = "编号";
  section.missing_solution = "五统一缺项";
  section.added_solution = "五统一多项";
  // Looks for codes repeated within one unit project of the bid. A code held three times there
  // forms one group and so gives one finding; the same code once in each of two unit projects
  // gives none.
  section.twice = "select a.工程ID,b.工程名称,a.编号,a.名称,a.单位,a.工程量,a.取费标准ID" + kTabs +
                  "from (select 工程ID,编号,名称,单位,工程量,取费标准ID from " + name +
                  " where Mark='项' and 取费标准ID<>0 and 取费标准ID<>'' and 取费标准ID is not null " + kTwelveTabs +
                  ") a,工程项目 b " + kTabs + "where a.工程ID=b.工程ID group by a.工程ID,a.编号 having count(*)>1";
  section.twice_solution = "五统一重复项目";
  // The quantity arrives already parsed from the column named in line_value. The lambdas hold
  // references to locals of this function, so the section must not be kept after it returns.
  section.tender_line = [&place](const StagingRows& rows, std::size_t row, double quantity) {
    std::vector<std::string> fields = RowTexts(rows, row, {"工程ID", "工程名称", "编号", "名称", "单位"});
    fields.push_back(TenderNumberText(quantity));
    fields.push_back(rows.Text(row, "取费标准ID"));
    fields.push_back(place);
    return TenderLine(fields);
  };
  section.append = [&](const StagingRows& rows, std::size_t row, const RowFinding& finding) {
    AppendItemFinding(result, rows, row, place, finding);
  };
  CompareSection(bid, tender, section);
  result.First();
}

}  // namespace checks::compare
