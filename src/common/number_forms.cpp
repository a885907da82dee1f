/*
 * Turns doubles into short decimal texts and reads numbers back out of texts, with no state kept
 * between calls. PrecheckRateText rewrites what FloatToStr returns and IsNoNumber rests on
 * TakenAsNumber, so a change to either base function shows in both.
 */
#include "common/number_forms.h"

#include <cfloat>
#include <cmath>

#include "platform/text.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string FloatToStr(double value) { return platform::FormatGeneral(value); }

std::string PrecheckRateText(double value) {
  std::string text = FloatToStr(value);
  // The general form writes the magnitudes from 0.00001 to below 0.0001 as plain decimals "0.0000d…";
  // they alone take the exponent here.
  constexpr std::string_view kPlainBelowOneTenThousandth = "0.0000";
  const bool negative = text.starts_with('-');
  const std::string_view magnitude = std::string_view(text).substr(negative ? 1 : 0);
  if (!magnitude.starts_with(kPlainBelowOneTenThousandth)) return text;
  // With no trailing zeros in the general form, a nonzero digit follows the prefix, so front() has
  // one to take: "0.000056" leaves "56", which becomes "5.6E-5".
  const std::string_view digits = magnitude.substr(kPlainBelowOneTenThousandth.size());
  std::string exponent_form = negative ? "-" : "";
  exponent_form += digits.front();
  if (digits.size() > 1) exponent_form += "." + std::string(digits.substr(1));
  return exponent_form + "E-5";
}

std::string LeadingNumberText(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size()) {
    const char c = text[end];
    const bool allowed = IsDigit(c) || c == '-' || (end > 0 && c == '.');
    if (!allowed) break;
    ++end;
  }
  return end == 0 ? "0" : std::string(text.substr(0, end));
}

std::optional<double> TakenAsNumber(std::string_view text) {
  double value = 0;
  if (platform::ParseDouble(text, value) && std::isfinite(value)) return value;
  return std::nullopt;
}

bool IsNoNumber(std::string_view text) { return !platform::TrimView(text).empty() && !TakenAsNumber(text); }

bool DiffersBeyond(double a, double b, double tolerance) {
  // For 3.0001 against 3 this allows about 1.3E-15 on top of the tolerance. A NaN operand makes
  // the comparison below false.
  const double rounding = 2 * DBL_EPSILON * std::fmax(std::fabs(a), std::fabs(b));
  return std::fabs(a - b) > tolerance + rounding;
}
