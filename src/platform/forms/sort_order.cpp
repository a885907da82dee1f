/*
 * Splits a sort order text into trimmed field names and, for callers that want directions, takes a
 * trailing " desc" off each name.
 */
#include "platform/forms/sort_order.h"

#include <algorithm>

#include "platform/text.h"

namespace platform::forms {

std::vector<std::string> SortFieldNames(std::string_view sort_order) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= sort_order.size()) {
    // Without a further ";" the end is the text's size, so start becomes size + 1 and the loop
    // stops. For "A;" a last pass at start 2 finds an empty name and skips it.
    const std::size_t end = std::min(sort_order.find(';', start), sort_order.size());
    std::string name = Trim(sort_order.substr(start, end - start));
    if (!name.empty()) names.push_back(std::move(name));
    start = end + 1;
  }
  return names;
}

std::vector<SortKey> SortKeys(std::string_view sort_order) {
  std::vector<SortKey> keys;
  for (std::string name : SortFieldNames(sort_order)) {
    SortKey key;
    // The length test keeps a field named just "desc" as a name. "qty desc" has 8 bytes, so the
    // first 3 remain as "qty".
    if (name.size() > 5 && EqualsIgnoreAsciiCase(std::string_view(name).substr(name.size() - 5), " desc")) {
      key.descending = true;
      name = Trim(std::string_view(name).substr(0, name.size() - 5));
    }
    key.name = std::move(name);
    keys.push_back(std::move(key));
  }
  return keys;
}

}  // namespace platform::forms
