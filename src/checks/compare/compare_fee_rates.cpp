// 五统一 of rates: the fee-summary lines of the rated categories, and the lump-sum measures (present
// both ways by 序号, their rates by category).
#include <set>
#include <string>
#include <utility>

#include "common/number_forms.h"
#include "common/text_helpers.h"
#include "checks/compare/compare_frame.h"
#include "checks/compare/fee_finding.h"
#include "checks/compare/precheck_numbers.h"

namespace checks::compare {

using platform::db::Connection;
using platform::forms::MemTable;

namespace {

const std::string kTabs(9, '\t');
const std::string kValidFeeId = "and a.取费标准ID<>0 and a.取费标准ID<>'' and a.取费标准ID is not null";

// The rows of a fee line as one finding or tender line take them.
struct FeeLineColumns {
  std::string_view name;  // 费用名称 or 名称
  std::string_view place;
};

// The long tender line: 工程ID, 工程名称, 序号, 名称, the tender's rate as written, 取费标准ID, 费用类别, 记录.
std::string LongTenderLine(const StagingRows& rows, std::size_t row, const FeeLineColumns& columns) {
  return TenderLine({rows.Text(row, "工程ID"), rows.Text(row, "工程名称"), rows.Text(row, "序号"),
                     rows.Text(row, columns.name), PrecheckRateText(LeadingNumber(rows.Text(row, "费率"))),
                     rows.Text(row, "取费标准ID"), rows.Text(row, "费用类别"), std::string(columns.place)});
}

// A finding that shows the line `row` of `rows` with all its columns.
FeeFinding LineFinding(const StagingRows& rows, std::size_t row, const FeeLineColumns& columns) {
  FeeFinding f;
  f.unit_id = rows.Text(row, "工程ID");
  f.unit_name = rows.Text(row, "工程名称");
  f.fee_id = rows.Text(row, "取费标准ID");
  f.category = rows.Text(row, "费用类别");
  f.code = rows.Text(row, "序号");
  f.name = rows.Text(row, columns.name);
  f.rate = rows.Text(row, "费率");
  f.place = std::string(columns.place);
  return f;
}

// Compares the tender line's rate with the bid line's and appends a 【费率错误】 finding on a change.
void CompareRate(MemTable& qfw, const StagingRows& tender_rows, std::size_t t, const StagingRows& bid_rows,
                 std::size_t b, const FeeLineColumns& columns, std::string_view solution) {
  const double tender_rate = LeadingNumber(tender_rows.Text(t, "费率"));
  if (!ValuesDiffer(tender_rate, LeadingNumber(bid_rows.Text(b, "费率")))) return;
  FeeFinding f = LineFinding(bid_rows, b, columns);
  f.error = "【费率错误】";
  f.wrong = f.rate;
  f.right = PrecheckRateText(tender_rate);
  f.tender_line = LongTenderLine(tender_rows, t, columns);
  f.solution = std::string(solution);
  AppendFeeFinding(qfw, f);
}

}  // namespace

void CompareFeeSummaryRates(Connection& bid, Connection& tender, MemTable& qfw) {
  const FeeLineColumns columns{"费用名称", "费用汇总"};
  const std::string select = "select a.工程ID,b.工程名称,a.序号,a.费用名称,a.费率,a.费用类别,a.取费标准ID " + kTabs +
                             "from 费用汇总 a,工程项目 b where a.工程ID=b.工程ID";
  const StagingRows tender_rows = StagingRows::Read(
      tender, select +
                  " and a.费用类别 in('22','23','24','25','26','27','9','10','11','12','13','14','15','16','17','18',"
                  "'19')" +
                  kTabs + kValidFeeId + " order by a.Sort");
  const StagingRows bid_rows = StagingRows::Read(bid, select + " order by a.Sort");
  MatchRows(tender_rows, bid_rows, {"工程名称", "费用类别", "取费标准ID"},
            [&](std::size_t t, std::optional<std::size_t> match) {
              if (match) CompareRate(qfw, tender_rows, t, bid_rows, *match, columns, "费用汇总费率错误");
            });
}

void CompareLumpSumMeasures(Connection& bid, Connection& tender, MemTable& qfw) {
  const FeeLineColumns columns{"名称", "其他措施"};
  const std::string list = "select a.工程ID,b.工程名称,a.序号,a.名称,a.费率,a.费用类别,a.取费标准ID " + kTabs +
                           "from 其他措施 a,工程项目 b where a.工程ID=b.工程ID " + kTabs + kValidFeeId +
                           " order by a.Sort";
  const StagingRows tender_rows = StagingRows::Read(tender, list);
  const StagingRows bid_rows = StagingRows::Read(bid, list);
  const std::vector<std::string_view> presence_key = {"工程名称", "序号", "取费标准ID"};

  MatchRows(tender_rows, bid_rows, presence_key, [&](std::size_t t, std::optional<std::size_t> match) {
    if (match) return;
    FeeFinding f = LineFinding(tender_rows, t, columns);
    f.error = "【总价措施缺项】";
    f.right = f.code;
    f.tender_line = LongTenderLine(tender_rows, t, columns);
    f.solution = "总价措施缺项";
    AppendFeeFinding(qfw, f);
  });
  MatchRows(bid_rows, tender_rows, presence_key, [&](std::size_t b, std::optional<std::size_t> match) {
    if (match) return;
    FeeFinding f = LineFinding(bid_rows, b, columns);
    f.error = "【总价措施多项】";
    f.wrong = f.code;
    f.solution = "总价措施多项";
    AppendFeeFinding(qfw, f);
  });

  // Rates of the categories 1 to 5; a category-5 line only where the tender has no line of 1 to 4 in
  // the same unit project and fee standard.
  const StagingRows rated = StagingRows::Read(
      tender, "select a.工程ID,b.工程名称,a.序号,a.名称,a.费率,a.费用类别,a.取费标准ID " + kTabs +
                  "from 其他措施 a,工程项目 b where a.工程ID=b.工程ID and a.费用类别 in('1','2','3','4','5')" + kTabs +
                  kValidFeeId + " order by a.Sort");
  std::set<std::pair<std::string, std::string>> with_categories_1_to_4;
  for (std::size_t row = 0; row < rated.size(); ++row)
    if (rated.Text(row, "费用类别") != "5")
      with_categories_1_to_4.emplace(rated.Text(row, "工程名称"), rated.Text(row, "取费标准ID"));
  MatchRows(rated, bid_rows, {"工程名称", "费用类别", "取费标准ID"},
            [&](std::size_t t, std::optional<std::size_t> match) {
              if (rated.Text(t, "费用类别") == "5" &&
                  with_categories_1_to_4.count({rated.Text(t, "工程名称"), rated.Text(t, "取费标准ID")}) > 0)
                return;
              if (match) CompareRate(qfw, rated, t, bid_rows, *match, columns, "总价措施费率错误");
            });
}

}  // namespace checks::compare
