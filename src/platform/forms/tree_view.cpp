/*
 * Holds a tree of nodes owned by their parents, with the roots owned by the view, and finds nodes
 * by walking the whole tree in depth-first order. Nodes makes a fresh list on each call, and the
 * searches by index, address and text go through it. The selection is a plain pointer into the
 * tree, which Clear resets together with the nodes.
 */
#include "platform/forms/tree_view.h"

namespace platform::forms {

namespace {

// With a stack of its own: a tree may be nested thousands of levels deep.
void CollectDepthFirst(const std::vector<std::unique_ptr<TreeNode>>& nodes, std::vector<TreeNode*>& out) {
  std::vector<TreeNode*> pending;  // the next node last
  // Pushed in reverse so that the first node is popped first. With roots A and D, and B and C
  // under A, the stack goes from D, A to D, C, B, and the output is A, B, C, D.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) pending.push_back(it->get());
  while (!pending.empty()) {
    TreeNode* node = pending.back();
    pending.pop_back();
    out.push_back(node);
    for (auto it = node->children().rbegin(); it != node->children().rend(); ++it) pending.push_back(it->get());
  }
}

}  // namespace

TreeNode::~TreeNode() {
  std::vector<std::unique_ptr<TreeNode>> doomed = std::move(children_);
  while (!doomed.empty()) {
    std::unique_ptr<TreeNode> node = std::move(doomed.back());
    doomed.pop_back();
    // The children are moved out before the node is freed, so its own destructor finds an empty
    // list and the calls go no deeper with the tree.
    for (auto& child : node->children_) doomed.push_back(std::move(child));
    node->children_.clear();
  }
}

int TreeNode::Level() const {
  int level = 0;
  for (const TreeNode* up = parent_; up != nullptr; up = up->parent()) ++level;
  return level;
}

TreeNode& TreeNode::AddChild(std::string child_text) {
  children_.push_back(std::make_unique<TreeNode>(this, std::move(child_text)));
  // The vector holds pointers, so this reference, and the parent address kept in children, stay
  // valid when more siblings are added.
  return *children_.back();
}

TreeNode& TreeView::Add(TreeNode* parent_node, std::string text) {
  if (parent_node != nullptr) return parent_node->AddChild(std::move(text));
  roots_.push_back(std::make_unique<TreeNode>(nullptr, std::move(text)));
  return *roots_.back();
}

void TreeView::Clear() {
  // The selection is dropped before its node is freed; on_change does not run here.
  selected_ = nullptr;
  roots_.clear();
}

std::vector<TreeNode*> TreeView::Nodes() const {
  std::vector<TreeNode*> nodes;
  CollectDepthFirst(roots_, nodes);
  return nodes;
}

TreeNode* TreeView::NodeAt(std::size_t index) const {
  // Each call lists the whole tree, so a loop over many indexes is cheaper on one result of Nodes.
  const auto nodes = Nodes();
  return index < nodes.size() ? nodes[index] : nullptr;
}

int TreeView::AbsoluteIndex(const TreeNode* node) const {
  const auto nodes = Nodes();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // Only addresses are compared, so null or a node of another tree gives -1.
    if (nodes[i] == node) return static_cast<int>(i);
  }
  return -1;
}

TreeNode* TreeView::FindText(std::string_view text) const {
  for (TreeNode* node : Nodes()) {
    if (node->text == text) return node;
  }
  return nullptr;
}

void TreeView::ExpandAll() {
  for (TreeNode* node : Nodes()) node->expanded = true;
}

void TreeView::Select(TreeNode* node) {
  if (node == selected_) return;
  // Set before the event, so a handler that asks for the selected node gets the new one.
  selected_ = node;
  if (on_change) on_change();
}

bool TreeView::SetUserValue(std::string_view value) {
  TreeNode* node = FindText(value);
  if (node == nullptr) return false;
  Select(node);
  // The click follows the selection and runs even when the node was selected already, in which
  // case on_change does not.
  Click();
  return true;
}

std::optional<std::string> TreeView::ViewText() const {
  // The result always holds a text; with nothing selected it is empty, not nullopt.
  return selected_ == nullptr ? std::string() : selected_->text;
}

ItemCanvas TreeView::DrawItem(const TreeNode& node) const {
  ItemCanvas canvas;
  canvas.selected = &node == selected_;
  canvas.font = font;
  canvas.brush = color;
  if (canvas.selected) {
    canvas.font.color = colors::kHighlightText;
    canvas.brush = colors::kHighlight;
  }
  // The rule runs last, so its colours win over the highlight of a selected item.
  if (on_custom_draw) on_custom_draw(node, canvas);
  return canvas;
}

}  // namespace platform::forms
