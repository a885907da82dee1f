// 五统一 of other items: amounts of the rows of codes 1 and 5, and the named rows of codes 2 and 6
// both ways, with their amounts and the names the bid holds twice.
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
const OtherColumns kColumns{"序号", "合价", "取费标准ID", "费用类别", "其他项目"};

std::string WalkText(std::string_view codes) {
  return "select a.工程ID,b.工程名称,a.序号,a.名称,a.单位,a.合价,a.费用类别,a.取费标准ID " + kTabs +
         "from 其他项目 a,工程项目 b where a.工程ID=b.工程ID and a.费用类别 in(" + std::string(codes) + ") " + kTabs +
         "and a.取费标准ID<>0 and a.取费标准ID<>'' and a.取费标准ID is not null order by a.Sort";
}

}  // namespace

void CompareOtherItems(platform::db::Connection& bid, platform::db::Connection& tender,
                       platform::forms::MemTable& qtw) {
  ComparisonWait wait("正在检查其他项目...请稍候...");

  // A differing amount: the finding shows the bid row, the tender's amount and its line.
  const auto compare_amounts = [&](const StagingRows& tender_rows, std::size_t t, const StagingRows& bid_rows,
                                   std::size_t b, const std::string& line) {
    const double tender_amount = LeadingNumber(tender_rows.Text(t, "合价"));
    if (!ValuesDiffer(tender_amount, LeadingNumber(bid_rows.Text(b, "合价")))) return;
    AppendOtherFinding(qtw, bid_rows, b, kColumns,
                       {"【金额错误】", bid_rows.Text(b, "合价"), TenderNumberText(tender_amount), line,
                        "其他项目金额错误"});
  };
  const auto line_of = [](const StagingRows& rows, std::size_t row) {
    return OtherTenderLine(rows, row, kColumns, LeadingNumber(rows.Text(row, "合价")));
  };

  // Pass 1: amount rows, matched whatever their names; a row the bid lacks is not reported.
  const StagingRows tender_amounts = StagingRows::Read(tender, WalkText("'1','5'"));
  const StagingRows bid_amounts = StagingRows::Read(bid, WalkText("'1','5'"));
  MatchRows(tender_amounts, bid_amounts, {"工程名称", "费用类别", "取费标准ID"},
            [&](std::size_t t, std::optional<std::size_t> match) {
              if (match) compare_amounts(tender_amounts, t, bid_amounts, *match, line_of(tender_amounts, t));
            });

  // Passes 2 and 3: named rows both ways.
  const StagingRows tender_named = StagingRows::Read(tender, WalkText("'2','6'"));
  const StagingRows bid_named = StagingRows::Read(bid, WalkText("'2','6'"));
  const std::vector<std::string_view> name_key = {"工程名称", "费用类别", "名称", "取费标准ID"};
  MatchRows(tender_named, bid_named, name_key, [&](std::size_t t, std::optional<std::size_t> match) {
    const std::string line = line_of(tender_named, t);
    if (match)
      compare_amounts(tender_named, t, bid_named, *match, line);
    else
      AppendOtherFinding(qtw, tender_named, t, kColumns,
                         {"【投标文件缺项】", {}, tender_named.Text(t, "名称"), line, "其他项目缺项"});
  });
  MatchRows(bid_named, tender_named, name_key, [&](std::size_t b, std::optional<std::size_t> match) {
    if (!match)
      AppendOtherFinding(qtw, bid_named, b, kColumns,
                         {"【投标文件多项】", bid_named.Text(b, "名称"), {}, {}, "其他项目多项"});
  });

  // Pass 4: names the bid holds twice in one unit project.
  const StagingRows twice = StagingRows::Read(
      bid, "select a.工程ID,b.工程名称,a.序号,a.名称,a.单位,a.合价,a.费用类别,a.取费标准ID" + kTabs +
               "from (select 工程ID,序号,名称,单位,合价,费用类别,取费标准ID from 其他项目 where 费用类别 in('2','6') "
               "and 取费标准ID<>0 and 取费标准ID<>'' and 取费标准ID is not null " +
               kTwelveTabs + ") a,工程项目 b " + kTabs +
               "where a.工程ID=b.工程ID group by a.工程ID,a.名称 having count(*)>1");
  for (std::size_t row = 0; row < twice.size(); ++row)
    AppendOtherFinding(qtw, twice, row, kColumns,
                       {"【重复项目】", twice.Text(row, "名称"), {}, {}, "其他项目重复项目"});
  qtw.First();
}

}  // namespace checks::compare
