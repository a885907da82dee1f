// JSON output of the host's commands: a text quoted as a JSON string, and an array written item by item.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kdxml_host {

// The text as a JSON string: quotes and backslashes escaped, control characters as \u00XX; the UTF-8
// bytes of other characters as they are.
std::string Json(std::string_view text);

template <class T, class Write>
void JsonArray(std::ostream& out, const std::vector<T>& items, Write write) {
  out << '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out << ',';
    write(items[i]);
  }
  out << ']';
}

}  // namespace kdxml_host
