// Bringing a row of a viewer into view: the node of a unit, a fee standard in a sheet's tree, a row of
// a sheet's query. The pre-check window steers its embedded viewers to a finding through these.
#include "browse/browse_window.h"

namespace browse {

std::optional<std::size_t> BrowseWindow::NodeIndexOf(std::string_view project_id) const {
  for (std::size_t i = 0; i < NodeProjectIds.size(); ++i) {
    if (NodeProjectIds[i] == project_id) return i;
  }
  return std::nullopt;
}

void BrowseWindow::ChooseNodeAt(std::size_t index) {
  platform::forms::TreeNode* node = TreeViewXm.NodeAt(index);
  if (node == nullptr) return;
  TreeViewXm.Select(node);
  TreeViewXmClick();
}

void BrowseWindow::ChooseFeeStandard(Sheet sheet, std::string_view text) {
  platform::forms::TreeView* tree = FeeTreeOf(sheet).tree;
  if (tree == nullptr) return;
  if (platform::forms::TreeNode* node = tree->FindText(text)) tree->Select(node);
  if (sheet == Sheet::kCs) {
    TreeViewCsClick();
  } else {
    FeeTreeClick(sheet);
  }
}

bool BrowseWindow::LocateRow(Sheet sheet, std::string_view column, std::string_view text) {
  platform::forms::QueryRowSource* query = SheetQuery(sheet);
  if (query == nullptr || !query->Active()) return false;
  const std::size_t current = query->CurrentRow();
  for (std::size_t row = 0; row < query->RecordCount(); ++row) {
    query->MoveTo(row);
    if (query->FieldText(column) == text) return true;
  }
  if (current < query->RecordCount()) query->MoveTo(current);
  return false;
}

}  // namespace browse
