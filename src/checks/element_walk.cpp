/*
 * Walks depth first with one pending element per open level and skips text, comments and other
 * nodes that are not elements.
 */
#include "checks/element_walk.h"

#include <vector>

namespace checks {

namespace {

pugi::xml_node FirstElement(pugi::xml_node node) {
  while (node && node.type() != pugi::node_element) node = node.next_sibling();
  return node;
}

}  // namespace

void WalkElements(platform::xml::Node parent, const std::function<void(platform::xml::Node)>& visit,
                  const std::function<bool(platform::xml::Node)>& descend) {
  if (!parent) return;
  // The next element to visit at each open level.
  std::vector<pugi::xml_node> next{FirstElement(parent.raw().first_child())};
  while (!next.empty()) {
    pugi::xml_node current = next.back();
    if (!current) {
      next.pop_back();
      continue;
    }
    // The level moves on to its sibling before the children are pushed, because afterwards the
    // back entry belongs to the child level.
    next.back() = FirstElement(current.next_sibling());
    const platform::xml::Node element(current);
    visit(element);
    if (descend(element)) next.push_back(FirstElement(current.first_child()));
  }
}

}  // namespace checks
