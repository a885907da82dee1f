// What a browse window shows, as data: the project tree, the node a name stands for, a sheet's drawn
// rows or the memo. The command line prints these; the window's own clicks produce them.
#include "browse/browse_window.h"

namespace browse {

namespace {

// Joins the captions from the root down with slashes: a node C under B under A gives "A/B/C", and
// a top node gives its bare caption.
std::string CaptionPath(const platform::forms::TreeNode& node) {
  return node.parent() == nullptr ? node.text : CaptionPath(*node.parent()) + "/" + node.text;
}

// The cells of a grid as drawn, the current cell left unmarked.
std::vector<std::vector<SheetCell>> DrawnRows(platform::forms::Grid& grid) {
  std::vector<std::vector<SheetCell>> rows;
  if (grid.source == nullptr || !grid.source->Active()) return rows;
  const std::size_t current_column = grid.selected_index;
  // The number of columns is one past the last index, so no drawn cell is the current one. The old
  // index is put back before returning, or the window would lose its current column.
  grid.selected_index = grid.columns.size();
  for (std::size_t r = 0; r < grid.source->RecordCount(); ++r) {
    std::vector<SheetCell> cells;
    for (std::size_t c = 0; c < grid.columns.size(); ++c) {
      const platform::forms::CellCanvas canvas = grid.DrawCell(r, c);
      SheetCell cell{canvas.text, canvas.alignment, canvas.font.bold, {}, {}};
      // A colour is recorded only where it differs from the grid's own; an unset one means the
      // default.
      if (canvas.font.color != grid.font.color) cell.color = canvas.font.color;
      if (canvas.brush != grid.color) cell.background = canvas.brush;
      cells.push_back(std::move(cell));
    }
    rows.push_back(std::move(cells));
  }
  grid.selected_index = current_column;
  return rows;
}

}  // namespace

std::vector<TreeEntry> BrowseWindow::ProjectTree() const {
  const std::vector<platform::forms::TreeNode*> nodes = TreeViewXm.Nodes();
  std::vector<TreeEntry> tree;
  tree.reserve(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // The id is looked up by position, so a node beyond the end of NodeProjectIds gets none. That
    // happens after FormClose, which clears the ids but not the tree.
    TreeEntry entry{nodes[i]->text, CaptionPath(*nodes[i]), i < NodeProjectIds.size() ? std::optional(NodeProjectIds[i]) : std::nullopt,
                    nodes[i]->Level(), {}};
    for (const auto& child : nodes[i]->children()) {
      const int index = TreeViewXm.AbsoluteIndex(child.get());
      if (index >= 0) entry.children.push_back(static_cast<std::size_t>(index));
    }
    tree.push_back(std::move(entry));
  }
  return tree;
}

// Takes the first node whose caption path or serial equals the name. Node 2 matching by serial
// wins over node 5 matching by path.
std::optional<std::size_t> BrowseWindow::NodeIndexByName(std::string_view name) {
  const std::vector<platform::forms::TreeNode*> nodes = TreeViewXm.Nodes();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (CaptionPath(*nodes[i]) == name) return i;
    const std::string serial = NodeSerial(i);
    if (!serial.empty() && serial == name) return i;
  }
  return std::nullopt;
}

bool BrowseWindow::ChooseNodeShowing(std::size_t index, Sheet sheet) {
  ChooseNodeAt(index);
  // Read after the click, because the click calls ShowView for the kind of the chosen node.
  return SheetPage(sheet).tab_visible;
}

SheetView BrowseWindow::ShowSheet(Sheet sheet) {
  RzPageControl1.SetActivePage(SheetPage(sheet));
  RzPageControl1Change();
  SheetView view;
  platform::forms::Grid* grid = SheetGrid(sheet);
  // SheetQuery returns null for kSm, so no grid is found and the memo is the content.
  if (grid == nullptr) {
    view.memo = true;
    view.text = RzMemo1.Text();
    return view;
  }
  if (sheet == Sheet::kCbrCl) view.caption = RzPanel13.caption;
  for (const auto& column : grid->columns) {
    view.titles.push_back(column.title.empty() ? column.field : column.title);
    view.fields.push_back(column.field);
  }
  view.rows = DrawnRows(*grid);
  return view;
}

}  // namespace browse
