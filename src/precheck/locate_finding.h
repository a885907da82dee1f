// Locating a finding: a double click on a result grid (or on a tender-data grid under a comparison tab)
// shows the place of the grid's current row in the bid or the tender browse window that the pre-check
// window embeds: the unit project in the viewer's project tree, the viewer tab that the row's 记录
// names, the row's fee standard in that tab's left tree and the row itself in the tab's query.
#pragma once

#include "browse/browse_window.h"
#include "platform/forms/controls.h"
#include "platform/forms/mem_table.h"

namespace precheck {

// The grids whose findings can be located; each knows its own 记录 values. A tender-data grid locates
// like the result grid above it.
enum class FindingGrid {
  kZeroPrices,   // 清单单价为零
  kCalculation,  // 计算错误检查
  kGeneralInfo,  // 综合信息检查
  kFees,         // 五统一取费检查 and its tender data
  kBillItems,    // 清单项目符合性检查 and its tender data
  kMeasures,     // 措施项目符合性检查 and its tender data
  kOtherItems,   // 其他项目符合性检查 and its tender data
};

// Where a finding is shown: the window's page control, the page that holds the viewer, the viewer.
struct LocateTarget {
  platform::forms::PageControl& window_pages;
  platform::forms::TabSheet& viewer_page;
  browse::BrowseWindow* viewer;  // null before the window was shown
};

// Shows the current row of `findings` in the target's viewer. Nothing when the table is not open; with
// the table open the viewer's page comes to the front, and nothing more when the viewer holds no
// loaded file or no selected project node. Writes nothing, shows no message; what it cannot find it
// leaves as the earlier steps left it.
void LocateFinding(FindingGrid grid, const platform::forms::MemTable& findings, const LocateTarget& target);

}  // namespace precheck
