// Pre-order walks over the elements below one element, with their own stack: nesting thousands deep
// costs memory, never the call stack.
#pragma once

#include <functional>

#include "platform/xml.h"

namespace checks {

// Visits every element child of `parent` in document order; after an element has been visited, its
// children are visited before its next sibling when `descend` says so for it.
void WalkElements(platform::xml::Node parent, const std::function<void(platform::xml::Node)>& visit,
                  const std::function<bool(platform::xml::Node)>& descend);

}  // namespace checks
