// The walk of nested elements of unknown depth (divisions in divisions, fee rows in fee rows): depth
// first, each element before its children, with a stack of its own instead of recursion, so a file
// nested thousands deep walks as well as a flat one.
//
// Every level of the walk carries a state of the caller's type. The children of `parent` share the
// state `top`; for each child, visit(child, state, depth) runs with the state of the child's level
// (changes made there are seen by the later siblings of the child) and returns the state the child's
// own children start with, or std::nullopt to leave them out. `depth` is 1 for the children of
// `parent`. Exceptions thrown by visit end the walk and pass through.
//
//   struct Level { int flag; };
//   WalkElements(division, Level{0}, [&](Node child, Level& level, int depth) -> std::optional<Level> {
//     if (!child.HasAttribute("编号")) return std::nullopt;  // an item: no walk below it
//     return Level{level.flag};
//   });
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "platform/xml.h"

namespace platform::xml {

// A state for walks that need none.
struct NoState {};

namespace walker_detail {

inline pugi::xml_node ElementFrom(pugi::xml_node node) {
  while (node && node.type() != pugi::node_element) node = node.next_sibling();
  return node;
}

}  // namespace walker_detail

// The walk above with `leave(state)` run once the children of a level are all visited, with that
// level's state: for an element after its own children (their walks included), and last of all for
// the children of `parent`. Writers that put an element's rows after those of its nested elements
// use it in place of recursion.
template <typename State, typename Visit, typename Leave>
void WalkElements(Node parent, State top, Visit&& visit, Leave&& leave) {
  struct Level {
    pugi::xml_node next;  // the next element child of the level to visit, null when done
    State state;
  };
  std::vector<Level> levels;
  levels.push_back({walker_detail::ElementFrom(parent.raw().first_child()), std::move(top)});
  while (!levels.empty()) {
    Level& level = levels.back();
    if (!level.next) {
      leave(level.state);
      levels.pop_back();
      continue;
    }
    const pugi::xml_node child = level.next;
    level.next = walker_detail::ElementFrom(child.next_sibling());
    std::optional<State> inner = visit(Node(child), level.state, static_cast<int>(levels.size()));
    if (inner) levels.push_back({walker_detail::ElementFrom(child.first_child()), std::move(*inner)});
  }
}

template <typename State, typename Visit>
void WalkElements(Node parent, State top, Visit&& visit) {
  WalkElements(parent, std::move(top), std::forward<Visit>(visit), [](const State&) {});
}

}  // namespace platform::xml
