#include "platform/forms/sort_order.h"

#include <algorithm>

#include "platform/text.h"

namespace platform::forms {

std::vector<std::string> SortFieldNames(std::string_view sort_order) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= sort_order.size()) {
    const std::size_t end = std::min(sort_order.find(';', start), sort_order.size());
    std::string name = Trim(sort_order.substr(start, end - start));
    if (!name.empty()) names.push_back(std::move(name));
    start = end + 1;
  }
  return names;
}

}  // namespace platform::forms
