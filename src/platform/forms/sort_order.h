// The sort order of a row source as the forms take it: field names separated by ";" ("编号;名称"),
// blanks around a name ignored, empty names skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::forms {

std::vector<std::string> SortFieldNames(std::string_view sort_order);

// A field of a sort order with its direction: "Field desc" (any case) orders it largest first.
struct SortKey {
  std::string name;
  bool descending = false;
};
// The fields of the sort order as SortFieldNames gives them, each with its direction.
std::vector<SortKey> SortKeys(std::string_view sort_order);

}  // namespace platform::forms
