#include "common/expr.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/expr_check.h"
#include "common/text_helpers.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace {

constexpr auto npos = std::string::npos;

// The system's value of pi, used for "PI" and by DTOR.
constexpr std::string_view kPi = "3.14159";
constexpr double kPiValue = 3.14159;

// In the order they are tried at one position; the first that matches is taken, so SQRT stands before
// SQR and LOG10 before LOG.
constexpr std::array<std::string_view, 17> kFunctionNames = {"SIN",   "COS",  "TAN",   "ASIN", "ACOS", "ATAN",
                                                             "LOG10", "SQRT", "SQR",   "LOG",  "EXP",  "ABS",
                                                             "INT",   "CINT", "ROUND", "CEIL", "DTOR"};

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

std::string Fixed8(double value) { return platform::FormatFixed(value, 8); }

double StrtodC(const std::string& number) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtod_l(number.c_str(), nullptr, c_locale);
}

// Reads a decimal number starting at `pos` the way strtod does (sign, digits, point and digits, exponent),
// stopping at the first character that cannot continue it. No number there reads as 0. Only decimal
// notation is taken: "INF", "NAN" and hexadecimal texts read as 0.
double ReadNumber(std::string_view text, size_t pos) {
  size_t end = pos;
  auto skip_digits = [&](size_t& i) {
    size_t first = i;
    while (i < text.size() && IsAsciiDigit(text[i])) ++i;
    return i - first;
  };
  if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
  size_t digits = skip_digits(end);
  if (end < text.size() && text[end] == '.') {
    ++end;
    digits += skip_digits(end);
  }
  if (digits == 0) return 0;
  if (end < text.size() && (text[end] == 'E' || text[end] == 'e')) {
    size_t exponent = end + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    if (skip_digits(exponent) > 0) end = exponent;
  }
  return StrtodC(std::string(text.substr(pos, end - pos)));
}

// Reads the leading whole number with its sign: "2.7" gives 2, "-2.7" gives -2.
double ReadWholeNumber(std::string_view text, size_t pos) {
  size_t end = pos;
  if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
  size_t first_digit = end;
  while (end < text.size() && IsAsciiDigit(text[end])) ++end;
  if (end == first_digit) return 0;
  return StrtodC(std::string(text.substr(pos, end - pos))) + 0.0;  // + 0.0: "-0" is a whole 0
}

// A whole number of 32 bits, truncated towards zero. Values beyond the range are held at its ends and a
// value that is not a number gives 0, where a run time's conversion would be undefined.
double TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  return std::clamp(std::trunc(value), double{INT32_MIN}, double{INT32_MAX});
}

// The text of one operand: [begin, end).
struct Operand {
  size_t begin;
  size_t end;
};

// The start of the operand that ends right before the operator at `op`: just after the nearest of
// `stops` before it, or the start of the text.
size_t LeftOperandStart(std::string_view text, size_t op, std::string_view stops) {
  if (op == 0) return 0;
  size_t stop = text.find_last_of(stops, op - 1);
  return stop == npos ? 0 : stop + 1;
}

// The operand that begins at `begin`, right after an operator: one optional "-", then everything up to
// the next of `stops`. None when the text ends there, so that nothing beyond the text is read.
std::optional<Operand> RightOperand(std::string_view text, size_t begin, std::string_view stops) {
  size_t pos = begin;
  if (pos < text.size() && text[pos] == '-') ++pos;
  if (pos >= text.size()) return std::nullopt;
  size_t stop = text.find_first_of(stops, pos);
  return Operand{begin, stop == npos ? text.size() : stop};
}

// Not SplitText: the formula is code page 936 bytes here, and SplitText keeps UTF-8 characters whole.
std::vector<std::string> SplitAtCommas(std::string_view text) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  for (size_t start = 0;;) {
    size_t comma = text.find(',', start);
    parts.emplace_back(text.substr(start, comma == npos ? npos : comma - start));
    if (comma == npos) return parts;
    start = comma + 1;
  }
}

void ReplaceEvery(std::string& text, std::string_view search, std::string_view replacement) {
  std::string replaced;
  size_t start = 0;
  for (size_t at; (at = text.find(search, start)) != npos; start = at + search.size()) {
    replaced.append(text, start, at - start);
    replaced += replacement;
  }
  if (start == 0) return;
  replaced.append(text, start);
  text = std::move(replaced);
}

// ---- Functions pass -------------------------------------------------------------------------------

// "2^3" -> "8.00000000". The base runs back to the nearest operator, so a minus before it stays outside
// (-2^2 gives -4); a "^" inside the exponent is swallowed with it (2^3^2 gives 8).
//
// Each step leaves the text before the rewritten stretch as it was, so the next search starts there
// (here and in the passes below), which keeps a pass linear in the length of the text.
bool ReducePowers(std::string& text) {
  for (size_t caret, from = 0; (caret = text.find('^', from)) != npos;) {
    size_t base = LeftOperandStart(text, caret, "*+-/");
    std::optional<Operand> exponent = RightOperand(text, caret + 1, "*+-/");
    if (!exponent) return false;
    double value = std::pow(ReadNumber(text, base), ReadNumber(text, exponent->begin));
    text.replace(base, exponent->end - base, Fixed8(value));
    from = base;
  }
  return true;
}

// One of MAX and MIN, left to right.
bool ReduceListFunction(std::string& text, std::string_view name, bool is_max) {
  for (size_t at = 0; (at = text.find(name, at)) != npos;) {
    size_t list_begin = at + name.size();
    size_t hash = text.find('#', list_begin);
    size_t list_end = hash == npos ? text.size() : hash;
    std::vector<std::string> arguments =
        SplitAtCommas(std::string_view(text).substr(list_begin, list_end - list_begin));
    if (arguments.empty()) return false;
    double value = ReadNumber(arguments.front(), 0);
    for (size_t i = 1; i < arguments.size(); ++i) {
      double argument = ReadNumber(arguments[i], 0);
      if (is_max ? argument > value : argument < value) value = argument;
    }
    size_t stretch_end = hash == npos ? text.size() : hash + 1;
    text.replace(at, stretch_end - at, Fixed8(value));
  }
  return true;
}

// "MAX1,5,3#" -> "5.00000000". The list runs to the "#" the bracket step put behind it, or to the end.
// Every MAX is worked before the first MIN.
bool ReduceMaxMin(std::string& text) {
  return ReduceListFunction(text, "MAX", true) && ReduceListFunction(text, "MIN", false);
}

std::optional<std::string_view> FunctionNameAt(std::string_view text, size_t pos) {
  for (std::string_view name : kFunctionNames) {
    if (text.substr(pos, name.size()) == name) return name;
  }
  return std::nullopt;
}

double FunctionValue(std::string_view name, std::string_view text, size_t argument_begin) {
  if (name == "INT") return ReadWholeNumber(text, argument_begin);
  double x = ReadNumber(text, argument_begin);
  if (name == "SIN") return std::sin(x);
  if (name == "COS") return std::cos(x);
  if (name == "TAN") return std::tan(x);
  if (name == "ASIN") return std::asin(x);
  if (name == "ACOS") return std::acos(x);
  if (name == "ATAN") return std::atan(x);
  if (name == "LOG10") return std::log10(x);
  if (name == "SQRT") return std::sqrt(x);
  if (name == "SQR") return std::pow(x, 2);
  if (name == "LOG") return std::log(x);
  if (name == "EXP") return std::exp(x);
  if (name == "ABS") return std::fabs(x);
  if (name == "CINT") return TruncateToInt32(x + 0.5);
  if (name == "ROUND") return TruncateToInt32(x >= 0 ? x + 0.5 : x - 0.5);
  if (name == "CEIL") return std::ceil(x);
  return x * kPiValue / 180;  // DTOR: degrees to radians
}

// "SIN0" -> "0.00000000". The argument runs to the next operator. A value holds no letters, so no
// name can begin before the one just worked: the scan goes on from there.
bool ReduceNamedFunctions(std::string& text) {
  for (size_t pos = 0; pos < text.size();) {
    std::optional<std::string_view> name = FunctionNameAt(text, pos);
    if (!name) {
      ++pos;
      continue;
    }
    std::optional<Operand> argument = RightOperand(text, pos + name->size(), "*+-/");
    if (!argument) return false;
    double value = FunctionValue(*name, text, argument->begin);
    text.replace(pos, argument->end - pos, Fixed8(value));
  }
  return true;
}

bool ReduceFunctionsBytes(std::string& text) {
  return ReducePowers(text) && ReduceMaxMin(text) && ReduceNamedFunctions(text);
}

// ---- Arithmetic pass ------------------------------------------------------------------------------

// The sign pairs and what each becomes: "+-" and "-+" give "-", "--" gives "+". None is -1.
constexpr std::array<std::string_view, 3> kSignPairs = {"+-", "-+", "--"};

int SignPairKind(char first, char second) {
  for (int kind = 0; kind < 3; ++kind)
    if (kSignPairs[kind][0] == first && kSignPairs[kind][1] == second) return kind;
  return -1;
}

char SignPairValue(int kind) { return kind == 2 ? '+' : '-'; }

// Rewrites sign pairs until none is left: in each round the first "+-", then the first "-+", then the
// first "--" of the text. The order decides the result ("--+" gives "+", not "++"), so it is kept; the
// characters are held as a linked list with the pairs of each kind in order, so a round costs a few
// set operations instead of three scans of the text.
void ReduceSignPairs(std::string& text) {
  bool any = false;
  for (size_t i = 1; i < text.size() && !any; ++i) any = SignPairKind(text[i - 1], text[i]) >= 0;
  if (!any) return;
  const size_t end = text.size();
  std::vector<size_t> next(end), previous(end);
  for (size_t i = 0; i < end; ++i) {
    next[i] = i + 1;
    previous[i] = i == 0 ? end : i - 1;
  }
  std::array<std::set<size_t>, 3> pairs;
  auto kind_at = [&](size_t i) { return i == end || next[i] == end ? -1 : SignPairKind(text[i], text[next[i]]); };
  auto forget = [&](size_t i) {
    if (int kind = kind_at(i); kind >= 0) pairs[kind].erase(i);
  };
  auto note = [&](size_t i) {
    if (int kind = kind_at(i); kind >= 0) pairs[kind].insert(i);
  };
  for (size_t i = 0; i < end; ++i) note(i);
  // The second character of a pair goes; the first becomes the pair's value. The first character of
  // the text is never a second one, so the list always starts at 0.
  auto rewrite_first = [&](int kind) {
    if (pairs[kind].empty()) return;
    size_t first = *pairs[kind].begin();
    size_t second = next[first];
    size_t before = previous[first];
    forget(before);
    forget(first);
    forget(second);
    text[first] = SignPairValue(kind);
    next[first] = next[second];
    if (next[second] != end) previous[next[second]] = first;
    note(before);
    note(first);
  };
  while (!pairs[0].empty() || !pairs[1].empty() || !pairs[2].empty()) {
    for (int kind = 0; kind < 3; ++kind) rewrite_first(kind);
  }
  std::string reduced;
  for (size_t i = 0; i != end; i = next[i]) reduced += text[i];
  text = std::move(reduced);
}

// After a value was written at `at` into a text without sign pairs, the only pair can stand where the
// value begins; rewriting it can make one more just before, and so on. Gives where the value (or the
// sign it merged into) begins now: everything before that is unchanged.
size_t ReduceSignPairsBefore(std::string& text, size_t at) {
  for (int kind; at > 0 && at < text.size() && (kind = SignPairKind(text[at - 1], text[at])) >= 0; --at) {
    text[at - 1] = SignPairValue(kind);
    text.erase(at, 1);
  }
  return at;
}

// "2*3+4/8" -> "6.00000000+0.50000000", first operator first. A divisor of 0 gives 0.
bool ReduceProducts(std::string& text) {
  for (size_t op, from = 0; (op = text.find_first_of("*/", from)) != npos;) {
    size_t left = LeftOperandStart(text, op, "+-,");
    std::optional<Operand> right = RightOperand(text, op + 1, "*+-/,");
    if (!right) return false;
    double a = ReadNumber(text, left);
    double b = ReadNumber(text, right->begin);
    double value = text[op] == '*' ? a * b : (b == 0 ? 0 : a / b);
    text.replace(left, right->end - left, Fixed8(value));
    from = ReduceSignPairsBefore(text, left);
  }
  return true;
}

// The first `op` at or after `from` (and after the first character) that is not right after a comma:
// a sign right after a comma belongs to the number behind it, not to a sum.
size_t FindSumOperator(std::string_view text, char op, size_t from) {
  for (size_t at = text.find(op, std::max<size_t>(from, 1)); at != npos; at = text.find(op, at + 1)) {
    if (text[at - 1] != ',') return at;
  }
  return npos;
}

// The "+" or "-" to work next: the first "+", else the first "-". Remembers how far each search got,
// so that a pass does not search the same text again: a step changes the text only from the sign
// before its left operand on, and writes no "+" but in the signs before its value.
class SumOperators {
 public:
  size_t Next(std::string_view text) {
    if (!no_plus_) {
      size_t at = FindSumOperator(text, '+', plus_from_);
      if (at != npos) return plus_from_ = at;
      no_plus_ = true;
    }
    size_t at = FindSumOperator(text, '-', minus_from_);
    minus_from_ = at == npos ? text.size() : at;
    return at;
  }

  // The text changed from `changed` on; the value written begins at `value`.
  void Rewritten(std::string_view text, size_t changed, size_t value) {
    plus_from_ = std::min(plus_from_, changed);
    minus_from_ = std::min(minus_from_, changed);
    if (no_plus_) {
      size_t at = FindSumOperator(text.substr(0, value + 1), '+', changed);
      if (at != npos) {
        no_plus_ = false;
        plus_from_ = at;
      }
    }
  }

 private:
  size_t plus_from_ = 1;
  size_t minus_from_ = 1;
  bool no_plus_ = false;
};

// "10-2-3+1" -> "6.00000000". Taking "+" first is the same as working left to right because a "-"
// in front of the left operand is moved into its value.
bool ReduceSums(std::string& text) {
  SumOperators operators;
  for (size_t op; (op = operators.Next(text)) != npos;) {
    if (text[op - 1] == 'E') return true;  // the sign of an exponent ("1E-5"): nothing more to add
    size_t left = LeftOperandStart(text, op, "+-,");
    double a = ReadNumber(text, left);
    if (left > 0 && text[left - 1] == '-') {
      text[left - 1] = '+';
      a = -a;
    }
    std::optional<Operand> right = RightOperand(text, op + 1, "+-,");
    if (!right) return false;
    double b = ReadNumber(text, right->begin);
    double value = text[op] == '+' ? a + b : a - b;
    text.replace(left, right->end - left, Fixed8(value));
    size_t value_begin = ReduceSignPairsBefore(text, left);
    operators.Rewritten(text, left > 0 ? std::min(value_begin, left - 1) : 0, value_begin);
  }
  return true;
}

// "1&0" -> "0", "1|0" -> "1".
bool ReduceLogicals(std::string& text) {
  for (size_t op, from = 0; (op = text.find_first_of("&|", from)) != npos;) {
    size_t left = LeftOperandStart(text, op, "&|");
    std::optional<Operand> right = RightOperand(text, op + 1, "&|");
    if (!right) return false;
    bool a = ReadNumber(text, left) != 0;
    bool b = ReadNumber(text, right->begin) != 0;
    bool value = text[op] == '&' ? a && b : a || b;
    text.replace(left, right->end - left, value ? "1" : "0");
    from = left;
  }
  return true;
}

bool ReduceArithmeticBytes(std::string& text) {
  ReduceSignPairs(text);
  return ReduceProducts(text) && ReduceSums(text) && ReduceLogicals(text);
}

// ---- Brackets -------------------------------------------------------------------------------------

// The name of the function whose argument list is the bracket at `open`, or the empty text. Where two
// names end there (SIN and ASIN), the longer one is the name written.
std::string_view FunctionNameBefore(std::string_view text, size_t open) {
  std::string_view before = text.substr(0, open);
  std::string_view found;
  auto consider = [&](std::string_view name) {
    if (before.ends_with(name) && name.size() > found.size()) found = name;
  };
  for (std::string_view name : kFunctionNames) consider(name);
  consider("MAX");
  consider("MIN");
  return found;
}

// Works out the innermost bracket, the last "(" first, until none is left. Each comma-separated part is
// reduced; a list of several parts is put back as "a,b#" so that MAX and MIN find where it ends.
//
// Beyond putting the value back, a bracket is finished here when what follows would misread it:
// - after a function name it is that function's argument list, worked out at once, so a single
//   argument of MAX/MIN stays one argument (MAX(5)+1), lists nest (MAX(MIN(3,4),2)), and the result
//   can be a power's base or exponent (SIN(2)^2, 2^ABS(-2));
// - before a "^" a negative value is the base of that power and is raised at once, so it keeps its
//   sign inside the power ((-2)^2 gives 4). A positive value is put back and raised by the power step
//   like a plain number, its exponent ending at "*+-/" ((2)^2&1 gives 4, as 2^2&1 does).
bool ReduceBrackets(std::string& text) {
  // Nothing after the bracket worked last holds a "(", so the search goes back from where it began.
  for (size_t open, from = npos; (open = text.rfind('(', from)) != npos;) {
    size_t close = text.find(')', open + 1);
    if (close == npos) return false;
    std::vector<std::string> parts = SplitAtCommas(std::string_view(text).substr(open + 1, close - open - 1));
    for (std::string& part : parts) {
      if (!ReduceFunctionsBytes(part) || !ReduceArithmeticBytes(part)) return false;
    }
    std::string value = JoinText(parts, ",");
    std::string_view function = FunctionNameBefore(text, open);
    if (parts.size() >= 2 || function == "MAX" || function == "MIN") value += '#';
    size_t begin = open - function.size();
    if (!function.empty()) {
      value.insert(0, function);
      if (!ReduceFunctionsBytes(value)) return false;
    }
    size_t end = close + 1;
    bool one_value = parts.size() == 1 || !function.empty();
    if (one_value && value.starts_with('-') && end < text.size() && text[end] == '^') {
      std::optional<Operand> exponent = RightOperand(text, end + 1, "*+-/,)#&|");
      if (!exponent) return false;
      value = Fixed8(std::pow(ReadNumber(value, 0), ReadNumber(text, exponent->begin)));
      end = exponent->end;
    }
    text.replace(begin, end - begin, value);
    if (begin == 0) break;
    from = begin - 1;
  }
  return true;
}

// Upper-cases the letters and drops blanks, line breaks and every byte of 160 and above (Chinese
// remarks and units).
std::string CleanFormula(std::string_view bytes) {
  std::string cleaned;
  for (char c : platform::AsciiUpper(bytes)) {
    if (c == ' ' || c == '\r' || c == '\n' || static_cast<unsigned char>(c) >= 160) continue;
    cleaned += c;
  }
  return cleaned;
}

// Runs a reduction on the code page 936 form of a UTF-8 text; the text is changed only on success.
bool ReduceUtf8(std::string& text, bool (*reduce)(std::string&)) {
  std::string bytes = platform::Utf8ToCp936(text);
  if (!reduce(bytes)) return false;
  text = platform::Cp936ToUtf8(bytes);
  return true;
}

}  // namespace

bool ExprReduceFunctions(std::string& text) { return ReduceUtf8(text, ReduceFunctionsBytes); }

bool ExprReduceArithmetic(std::string& text) { return ReduceUtf8(text, ReduceArithmeticBytes); }

bool ExprEvaluate(std::string_view formula, std::string& result, bool check, std::string& message) {
  std::string text = platform::Utf8ToCp936(formula);  // copied before `result`, which may hold it
  result.clear();
  message.clear();
  if (text.empty()) return true;
  if (text.size() > kFormulaLimit) {
    message = std::string(kFormulaTooLong);
    return false;
  }
  text = CleanFormula(text);
  if (text.empty()) return false;
  if (check) {
    message = expr_detail::CheckMessage(text);
    if (!message.empty()) return false;
  }
  ReplaceEvery(text, "%", "/100");
  ReplaceEvery(text, "PI", kPi);
  if (!ReduceBrackets(text) || !ReduceFunctionsBytes(text) || !ReduceArithmeticBytes(text)) return false;
  result = platform::Cp936ToUtf8(text);
  return true;
}

bool ExprEvaluate(std::string_view formula, std::string& result, bool check) {
  std::string message;
  bool ok = ExprEvaluate(formula, result, check, message);
  if (!message.empty()) platform::ui::ShowMessage(message);
  return ok;
}
