// The project tree of both browse windows: built from the staging database's tree table after a load,
// and the start of every click on it.
#include <map>
#include <set>
#include <vector>

#include "browse/browse_window.h"
#include "staging/staging_folder.h"
#include "common/db_helpers.h"
#include "platform/text.h"

namespace browse {

namespace {

// A row of the tree table as the tree needs it.
struct TreeRow {
  std::int64_t key = 0;
  std::string caption;
  std::string id;  // what its node records
};

}  // namespace

void BrowseWindow::BuildTreeFrom(const std::string& folder, std::string_view table, NodeIdOf id_of,
                                 const std::function<void()>& choose) {
  if (folder.empty()) return;
  ClearProjectTree();
  if (!DbOpen(SqConXm, staging::StagingDbPath(folder))) {
    platform::ui::ShowMessage("导入工程库打开失败！");
    return;
  }
  platform::db::DataSet rows;
  if (!DbOpenTable(SqConXm, rows, table, "Sort")) return;

  // Children by the KEY of their parent, each list in Sort order.
  std::vector<TreeRow> top;
  std::map<std::int64_t, std::vector<TreeRow>> children;
  for (rows.first(); !rows.eof(); rows.next()) {
    const std::int64_t parent = rows.field("PARENT").as_int64();
    const bool is_top = parent == 0 || rows.field("LEVEL").as_int64() == 1;
    TreeRow row{rows.field("KEY").as_int64(), rows.field("工程名称").as_text(), id_of(rows, is_top)};
    (is_top ? top : children[parent]).push_back(std::move(row));
  }

  // Depth first with a stack of its own: a node before its children, siblings in Sort order, so entry i
  // of NodeProjectIds belongs to the node of absolute index i. A key is expanded once only.
  std::set<std::int64_t> expanded;
  struct Pending {
    platform::forms::TreeNode* parent;
    const TreeRow* row;
  };
  std::vector<Pending> stack;
  for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back({nullptr, &*it});
  while (!stack.empty()) {
    const Pending pending = stack.back();
    stack.pop_back();
    NodeProjectIds.push_back(pending.row->id);
    platform::forms::TreeNode& node = TreeViewXm.Add(pending.parent, pending.row->caption);
    if (!expanded.insert(pending.row->key).second) continue;
    const auto found = children.find(pending.row->key);
    if (found == children.end()) continue;
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) stack.push_back({&node, &*it});
  }

  if (TreeViewXm.Count() > 0) {
    TreeViewXm.Select(TreeViewXm.NodeAt(0));
    TreeViewXm.ExpandAll();
  }
  choose();
}

std::optional<std::string> BrowseWindow::ChooseSelectedNode(std::string_view table) {
  const platform::forms::TreeNode* node = TreeViewXm.selected();
  if (node == nullptr || platform::TrimView(node->text).empty()) return std::nullopt;
  const int index = TreeViewXm.AbsoluteIndex(node);
  if (index < 0 || static_cast<std::size_t>(index) >= NodeProjectIds.size()) return std::nullopt;
  CloseQueries(0);
  SelectedProjectId = NodeProjectIds[static_cast<std::size_t>(index)];
  platform::db::DataSet kind;
  kind.open(SqConXm, "select Mark from " + platform::db::QuoteIdentifier(table) + " where 工程ID=?",
            {platform::db::Value(SelectedProjectId)});
  kind.first();
  return kind.eof() ? std::string() : kind.field("Mark").as_text();
}

}  // namespace browse
