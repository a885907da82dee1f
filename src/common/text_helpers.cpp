/*
 * Rounds and formats numbers, reads numbers from the start of a text, and searches, cuts, joins
 * and quotes texts. FormatRounded rounds through RoundHalfUp before formatting, and
 * LeadingInteger32 narrows what LeadingInteger reads. ReplaceAll and the SplitText overloads share
 * one search, FindWhole, which accepts a match only on character boundaries; both turn away an
 * empty search text before calling it. The functions keep no state between calls.
 */
#include "common/text_helpers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/text.h"

double RoundHalfUp(double value, int decimals) {
  // Binary fractions fall just short of a decimal half: 1.005 * 100 is about 100.49999999999999,
  // so a plain test against 0.5 would leave 100. The slightly lower threshold lifts it to 101.
  // Because floor goes downwards, -2.5 splits into -3 and 0.5 and becomes -2.
  double scaled = value * std::pow(10.0, decimals);
  double whole = std::floor(scaled);
  if (scaled - whole > 0.4999999) whole += 1;
  // Adding 0.0 turns a negative zero into zero, so that nothing writes "-0.00".
  return whole * std::pow(10.0, -decimals) + 0.0;
}

std::string FormatRounded(double value, int decimals) {
  // Negative decimals still round but are never passed on as a precision: 1234 at -2 becomes 1200,
  // written without decimals.
  return platform::FormatFixed(RoundHalfUp(value, decimals), decimals > 0 ? decimals : 0);
}

std::int64_t LeadingInteger(std::string_view text) {
  constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max();
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    // Tests before multiplying, so the signed arithmetic cannot overflow. Once the value is at
    // kLimit every further digit keeps it there, and negating it below stays in range.
    value = value > (kLimit - digit) / 10 ? kLimit : value * 10 + digit;
  }
  return negative ? -value : value;
}

std::int32_t LeadingInteger32(std::string_view text) {
  // Clamps while still 64 bits wide; a bare cast would turn 4294967297 into 1.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(LeadingInteger(text), INT32_MIN, INT32_MAX));
}

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The first occurrence of search at or after from that starts and ends on character boundaries.
// UTF-8 is self-synchronising, so a valid search text only matches there anyway; the test keeps
// a search text made of stray bytes from matching inside or across characters.
size_t FindWhole(std::string_view text, std::string_view search, size_t from) {
  // After a rejected match the search moves on by one byte only, since a valid match may overlap
  // the rejected one. The search text must not be empty, or text[at] could lie past the end.
  for (size_t at; (at = text.find(search, from)) != std::string_view::npos; from = at + 1) {
    size_t end = at + search.size();
    if (!IsContinuationByte(text[at]) && (end == text.size() || !IsContinuationByte(text[end]))) return at;
  }
  return std::string_view::npos;
}

}  // namespace

void ReplaceAll(std::string& text, std::string_view search, std::string_view replacement) {
  if (text.empty() || search.empty()) return;
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  // Searches the untouched original and resumes behind the match, so replacements collected in out
  // are never searched. An empty search text would never advance here.
  for (size_t at; (at = FindWhole(text, search, from)) != std::string::npos; from = at + search.size()) {
    out.append(text, from, at - from);
    out.append(replacement);
  }
  out.append(text, from, std::string::npos);
  text.swap(out);
}

namespace {

template <class Item>
void SplitInto(std::string_view text, std::string_view delimiter, std::vector<Item>& list) {
  // The list is emptied before the text is read, so the text must not be a view into one of the
  // list's own strings.
  list.clear();
  if (text.empty()) return;
  if (delimiter.empty()) {
    list.emplace_back(text);
    return;
  }
  size_t from = 0;
  for (size_t at; (at = FindWhole(text, delimiter, from)) != std::string_view::npos;
       from = at + delimiter.size())
    list.emplace_back(text.substr(from, at - from));
  // Runs even when from equals the text's length, so "a," gives "a" and an empty item.
  list.emplace_back(text.substr(from));
}

}  // namespace

void SplitText(std::string_view text, std::string_view delimiter, std::vector<std::string>& list) {
  SplitInto(text, delimiter, list);
}

void SplitText(std::string_view text, std::string_view delimiter, std::vector<std::string_view>& list) {
  SplitInto(text, delimiter, list);
}

std::vector<std::string> SplitText(std::string_view text, std::string_view delimiter) {
  std::vector<std::string> list;
  SplitText(text, delimiter, list);
  return list;
}

bool IsOneOf(std::string_view text, std::initializer_list<std::string_view> values) {
  for (const std::string_view value : values) {
    if (text == value) return true;
  }
  return false;
}

std::string JoinText(const std::vector<std::string>& list, std::string_view delimiter) {
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) out.append(delimiter);
    out.append(list[i]);
  }
  return out;
}

double LeadingNumber(std::string_view text) {
  size_t start = text.find_first_not_of(" \t\n\v\f\r");
  if (start == std::string_view::npos) return 0.0;
  // from_chars takes a minus sign but no plus sign.
  if (start + 1 < text.size() && text[start] == '+' && text[start + 1] != '-') ++start;
  double value = 0.0;
  // The end pointer is not looked at, so "3.5kg" gives 3.5. On a failed parse, out of range
  // included, the error code leads to 0.
  auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
  // Only finite decimal numbers, as the platform's number parser takes them: "inf" and "nan" are no
  // number here.
  return result.ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    // CR LF counts as one break: in "a\r\n\nb" the first step skips two bytes and the next one,
    // giving "a", "" and "b".
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

std::string ShellWord(std::string_view word) {
  constexpr std::string_view kPlain = "-_./:,+@%=";
  const bool plain =
      !word.empty() && !word.starts_with('=') && std::all_of(word.begin(), word.end(), [&](char c) {
        // isalnum is undefined for negative values, which a plain char outside ASCII may have.
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 || std::isalnum(byte) || kPlain.find(c) != std::string_view::npos;
      });
  if (plain) return std::string(word);
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped quote and
  // reopens them: it's becomes 'it'\''s'.
  for (const char c : word) quoted += c == '\'' ? std::string_view("'\\''") : std::string_view(&c, 1);
  return quoted + "'";
}
