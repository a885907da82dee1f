/*
 * Turns attribute texts into numbers, whole numbers and Booleans, and sums and compares amounts
 * for the re-check. A reading failure ends in NoteMalformed, which appends to the caller's list
 * through the pointer the reader holds, and yields 0 or false, so a check need not stop. That list
 * must live as long as the reader.
 */
#include "checks/recheck/recheck_values.h"

#include <cmath>
#include <limits>

#include "common/text_helpers.h"
#include "platform/text.h"

namespace checks::recheck {

std::string LinesText(const FindingLines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string RecheckReader::Text(platform::xml::Node element, std::string_view attribute) {
  return std::string(element.AttributeValue(attribute));
}

double RecheckReader::Number(platform::xml::Node element, std::string_view attribute) const {
  return NumberOfText(element, attribute, element.AttributeValue(attribute));
}

double RecheckReader::NumberOfText(platform::xml::Node element, std::string_view attribute,
                                   std::string_view text) const {
  double value = 0;
  // A text that parses to an infinity or a NaN is refused as well, since one such value would
  // spoil every sum it enters.
  if (platform::ParseDouble(text, value) && std::isfinite(value)) return value;
  NoteMalformed(element, attribute, text);
  return 0;
}

std::int32_t RecheckReader::Integer(platform::xml::Node element, std::string_view attribute) const {
  const double value = std::nearbyint(Number(element, attribute));
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  // The clamp comes before the cast because converting a double outside the 32-bit range is
  // undefined in C++.
  return static_cast<std::int32_t>(value < kLow ? kLow : value > kHigh ? kHigh : value);
}

bool RecheckReader::Boolean(platform::xml::Node element, std::string_view attribute) const {
  const std::string_view text = element.AttributeValue(attribute);
  const std::string trimmed = platform::Trim(text);
  if (platform::EqualsIgnoreAsciiCase(trimmed, "true")) return true;
  if (platform::EqualsIgnoreAsciiCase(trimmed, "false")) return false;
  double value = 0;
  if (platform::ParseDouble(trimmed, value)) return value != 0;
  // Passes the text before trimming, so the line shows what the file holds.
  NoteMalformed(element, attribute, text);
  return false;
}

void RecheckReader::NoteMalformed(platform::xml::Node element, std::string_view attribute,
                                  std::string_view text) const {
  lines_->push_back("数字格式错误：[" + unit_name_ + "] " + std::string(element.Name()) + "." +
                    std::string(attribute) + "=\"" + std::string(text) + "\"");
}

void FixedPointSum::Add(double amount) {
  // nearbyint rounds a half to even in the default rounding mode, as the four-decimal amounts of the
  // host's currency type do.
  const double scaled = std::nearbyint(amount * 10000.0);
  // Just below the 64-bit limit of about 9.223e18, so the cast is defined; NaN is added as 0.
  constexpr double kLimit = 9.2e18;
  const std::int64_t added = std::isnan(scaled) ? 0
                                                : static_cast<std::int64_t>(scaled > kLimit    ? kLimit
                                                                            : scaled < -kLimit ? -kLimit
                                                                                               : scaled);
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t sum = 0;
  // On overflow `sum` holds a wrapped value; the sign of the addend tells which end was passed.
  if (__builtin_add_overflow(ten_thousandths_, added, &sum)) sum = added > 0 ? kMax : kMin;
  ten_thousandths_ = sum;
}

double RoundedDifference(double a, double b) { return RoundHalfUp(std::fabs(a - b), 2); }

// Wide enough to ignore binary residue in ordinary amounts, narrow enough that a gap of 0.01 is
// found.
bool ItemAmountsDiffer(double a, double b) { return std::fabs(a - b) > 0.00001; }

}  // namespace checks::recheck
