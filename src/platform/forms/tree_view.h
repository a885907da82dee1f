// A tree view: nodes with a text, a data text and children, one selected node, and an item-drawing
// rule that may change the font and background of each item.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/form.h"

namespace platform::forms {

class TreeNode {
 public:
  TreeNode(TreeNode* parent, std::string text) : text(std::move(text)), parent_(parent) {}
  TreeNode(const TreeNode&) = delete;
  TreeNode& operator=(const TreeNode&) = delete;
  // Frees the nodes below without recursion, so a tree thousands of levels deep is freed as well.
  ~TreeNode();

  std::string text;
  std::string data;  // what the program keeps with the node (an id)
  bool expanded = false;

  TreeNode* parent() const { return parent_; }
  const std::vector<std::unique_ptr<TreeNode>>& children() const { return children_; }
  bool HasChildren() const { return !children_.empty(); }
  // 0 for a root node.
  int Level() const;
  TreeNode& AddChild(std::string child_text);

 private:
  TreeNode* parent_;
  std::vector<std::unique_ptr<TreeNode>> children_;
};

// What the item-drawing rule sees and may change.
struct ItemCanvas {
  bool selected = false;
  Font font;
  Color brush = colors::kWindow;
};

class TreeView : public Component {
 public:
  using Component::Component;

  Color color = colors::kWindow;  // the tree's background

  // Adds a node under `parent` (null: a root node, after the others).
  TreeNode& Add(TreeNode* parent, std::string text);
  // Removes every node; no node is selected afterwards.
  void Clear();
  const std::vector<std::unique_ptr<TreeNode>>& roots() const { return roots_; }
  // The nodes in absolute order (depth first, a node before its children).
  std::vector<TreeNode*> Nodes() const;
  std::size_t Count() const { return Nodes().size(); }
  // The node at an absolute index, or null.
  TreeNode* NodeAt(std::size_t index) const;
  // The absolute index of a node of this tree, or -1.
  int AbsoluteIndex(const TreeNode* node) const;
  // The first node in absolute order whose text is `text`, or null.
  TreeNode* FindText(std::string_view text) const;
  void ExpandAll();

  TreeNode* selected() const { return selected_; }
  // Selects a node from code (null clears the selection); the change event runs when it changes.
  void Select(TreeNode* node);
  // The user clicks the first node with that text: it is selected and the click event runs.
  bool SetUserValue(std::string_view value) override;
  std::optional<std::string> ViewText() const override;

  // The item-drawing rule. The canvas comes prepared with the tree's font and background, and for a
  // selected item with the highlight colours.
  std::function<void(const TreeNode& node, ItemCanvas& canvas)> on_custom_draw;
  ItemCanvas DrawItem(const TreeNode& node) const;

 private:
  std::vector<std::unique_ptr<TreeNode>> roots_;
  TreeNode* selected_ = nullptr;
};

}  // namespace platform::forms
