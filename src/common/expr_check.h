// The syntax check of a formula on its code page 936 bytes, shared by ExprCheck and ExprEvaluate.
#pragma once

#include <string>
#include <string_view>

namespace expr_detail {

// The message of the first fault in the formula's bytes, or the empty text when it passes. The empty
// formula passes.
std::string CheckMessage(std::string_view formula);

}  // namespace expr_detail
