// 清单单价为零: items priced at nothing.
#include <string>

#include "checks/compare/result_tables.h"
#include "checks/bidfile/single_file_checks.h"
#include "checks/compare/staging_rows.h"

namespace checks::bidfile {

using checks::compare::AppendFinding;
using checks::compare::StagingRows;


namespace {

// Appends one finding to dj for each row whose stored price equals 0. The table name goes into the
// SQL text as it stands, so callers pass fixed names; the table must have the columns selected
// here. The place only labels the findings in 记录.
void ListZeroPricedItems(platform::db::Connection& bid, platform::forms::MemTable& dj, const std::string& table,
                         std::string_view place) {
  // Equality with 0 in SQL: an item without a stored price (NULL) is not listed.
  const StagingRows rows = StagingRows::Read(
      bid, "select a.工程ID,b.工程名称,a.取费标准ID,a.编号,a.名称,a.单位,a.工程量,a.综合单价 from " + table +
               " a,工程项目 b where a.工程ID=b.工程ID and a.综合单价=0 and a.Mark='项' order by a.Sort");
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // Numbering starts again at 1 on each call: three items from one table and two from the next
    // carry Sort 1, 2, 3, 1, 2.
    const std::string sort = std::to_string(row + 1);
    AppendFinding(dj, {{"Sort", sort},
                       {"工程ID", rows.Text(row, "工程ID")},
                       {"工程名称", rows.Text(row, "工程名称")},
                       {"取费标准ID", rows.Text(row, "取费标准ID")},
                       {"清单编号", rows.Text(row, "编号")},
                       {"清单名称", rows.Text(row, "名称")},
                       {"单位", rows.Text(row, "单位")},
                       {"工程量", rows.Text(row, "工程量")},
                       {"综合单价", rows.Text(row, "综合单价")},
                       {"记录", place},
                       {"解决方案", "清单综合单价为零"}});
  }
}

}  // namespace

// Bill items are listed before measure items, and nothing here empties dj first.
void CheckZeroUnitPrices(platform::db::Connection& bid, platform::forms::MemTable& dj) {
  ListZeroPricedItems(bid, dj, "清单表", "分部分项");
  ListZeroPricedItems(bid, dj, "措施表", "单价措施");
  dj.First();
}

}  // namespace checks::bidfile
