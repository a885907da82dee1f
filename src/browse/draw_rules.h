// The drawing rules of the browse windows' grids and trees: which rows and columns are marked by
// weight and colour, how the current cell shows, which amounts stand at the right. Pure functions of
// what they read (the drawn row's fields, the column, the draw state) that change only the canvas; the
// windows bind them to their grids and trees, and kdxml browse draws its tables with them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/forms/grid.h"
#include "platform/forms/tree_view.h"

namespace browse {

// The exchange standard of the window: a few rules differ between the two windows.
enum class WindowStandard { kRegional, kNational };

// The grids that have rules.
enum class GridRules {
  kProjectInfo,     // DBGridEhXmInfo: 项目信息
  kProjectSummary,  // DBGridEhXmfy: 工程项目 (regional window only)
  kBill,            // DBGridEhFb, DBGridEhCs, DBGridEhZyXm: 清单表, 措施表, the main items
  kFeeSummary,      // DBGridEhQf: 费用汇总
  kOtherItems,      // DBGridEhQt: 其他项目
};

// The draw state of a cell as a rule reads it.
struct CellState {
  bool selected = false;         // the row is selected (current or multi-selected)
  bool focused = false;          // the cell is the current cell
  bool current_column = false;   // the drawn column is the grid's current column
  bool multi_selection = false;  // rows are multi-selected
};

// The text of a field of the drawn row ("" for no value or no such field).
using RowField = std::function<std::string(std::string_view field)>;

// Applies the grid's rules, in order, to a canvas the grid prepared. A marked cell is drawn with its
// text at the left (the column's alignment is not used), white on the highlight colour when it is the
// current cell; an amount column stands at the right in the regular weight.
void DrawGridCell(GridRules rules, WindowStandard standard, const RowField& row, std::string_view column,
                  const CellState& state, platform::forms::CellCanvas& canvas);

// Binds a grid's cell drawing to the rules.
void AttachGridRules(platform::forms::Grid& grid, GridRules rules, WindowStandard standard);

enum class TreeRules {
  kProjectTree,  // TreeViewXm
  kSectionTree,  // the five fee-standard trees
};

// Applies the tree's rules to an item canvas the tree prepared: a selected item blue on the tree's
// background; in the project tree a root with children bold blue and a level-1 node with children bold
// navy; in the section trees every root bold.
void DrawTreeItem(TreeRules rules, int level, bool has_children, bool selected, platform::forms::Color tree_color,
                  platform::forms::ItemCanvas& canvas);

void AttachTreeRules(platform::forms::TreeView& tree, TreeRules rules);

}  // namespace browse
