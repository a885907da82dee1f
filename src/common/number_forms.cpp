#include "common/number_forms.h"

#include <cfloat>
#include <cmath>

#include "platform/text.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string FloatToStr(double value) { return platform::FormatGeneral(value); }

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

bool DiffersBeyond(double a, double b, double tolerance) {
  const double rounding = 2 * DBL_EPSILON * std::fmax(std::fabs(a), std::fabs(b));
  return std::fabs(a - b) > tolerance + rounding;
}
