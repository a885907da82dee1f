#include "common/expr_check.h"

#include <string>
#include <string_view>

#include "common/expr.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace expr_detail {
namespace {

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsOneOf(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// The message when `c` may not be followed by `next`, else the empty text. Only a few pairs are
// looked at; the end of the formula is seen as a blank.
std::string_view NeighbourFault(char c, char next) {
  if ((c == '+' || c == '-') && IsOneOf(next, "*/)%")) return "符号'+-'后不能跟'*/)%'";
  if ((c == '*' || c == '/') && IsOneOf(next, "*/)%")) return "符号'*/'后不能跟'*/)%'";
  if (c == '.' && !IsAsciiDigit(next)) return "符号'.'后只能跟数字";
  if (c == '%' && IsAsciiDigit(next)) return "符号'%'后只能接运算符";
  if (IsAsciiDigit(c) && next == '(') return "数字后不能跟'('";
  if (c == '(' && IsOneOf(next, "/*)%")) return "符号'('后不能跟'*)/%'";
  if (c == ')' && (IsAsciiDigit(next) || IsAsciiLetter(next) || next == '('))
    return "符号')'后不能跟数字.'('";
  return {};
}

}  // namespace

std::string CheckMessage(std::string_view formula) {
  if (formula.empty()) return {};
  for (char c : formula) {
    if (!IsAsciiDigit(c) && !IsAsciiLetter(c) && !IsOneOf(c, "^()*+-/%.&|,")) {
      return "不是 ^()*+-/%.&| 的非法符号";
    }
  }
  int opening = 0;
  int closing = 0;
  for (size_t i = 0; i < formula.size(); ++i) {
    char next = i + 1 < formula.size() ? formula[i + 1] : ' ';
    std::string_view fault = NeighbourFault(formula[i], next);
    if (!fault.empty()) return std::string(fault);
    if (formula[i] == '(') ++opening;
    if (formula[i] == ')') ++closing;
  }
  if (IsOneOf(formula.back(), "*+-/(.")) return "末尾不能是'*+-/(.'";
  // Only the counts are compared: ")+(1" passes here and is refused by the evaluation.
  if (opening != closing) return "括号'('与')'不匹配";
  return {};
}

}  // namespace expr_detail

bool ExprCheck(std::string_view formula, bool check, std::string& message) {
  message.clear();
  if (!check) return true;
  const std::string text = platform::Utf8ToCp936(formula);
  message = text.size() > kFormulaLimit ? std::string(kFormulaTooLong) : expr_detail::CheckMessage(text);
  return message.empty();
}

bool ExprCheck(std::string_view formula, bool check) {
  std::string message;
  if (ExprCheck(formula, check, message)) return true;
  platform::ui::ShowMessage(message);
  return false;
}
