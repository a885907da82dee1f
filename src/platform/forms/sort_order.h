// The sort order of a row source as the forms take it: field names separated by ";" ("编号;名称"),
// blanks around a name ignored, empty names skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::forms {

std::vector<std::string> SortFieldNames(std::string_view sort_order);

}  // namespace platform::forms
