#include "precheck/precheck_numbers.h"

#include <cmath>
#include <cstdio>

#include "common/text_helpers.h"

namespace precheck {

double CheckAmount(std::string_view text) { return RoundHalfUp(LeadingNumber(text), 2); }
double CheckAmount(double value) { return RoundHalfUp(value, 2); }

bool AmountsDiffer(double declared, double computed) { return std::fabs(declared - computed) > 0.00001; }

bool ValuesDiffer(double tender, double bid) {
  // Decimal inputs such as 10 and 10.0001 differ by slightly more than 0.0001 in binary: a tolerance
  // far below the compared digits keeps "exactly 0.0001 passes" true for the texts users see.
  return std::fabs(tender - bid) > 0.0001 + 1e-12 * std::fmax(1.0, std::fabs(tender));
}

std::string TenderNumberText(double value) {
  if (value == 0) return "0";
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  std::string text(buffer);
  // %G writes "1E-05" and "1.5E+15"; the system's form is "1E-5" and "1.5E15".
  const std::size_t e = text.find('E');
  if (e == std::string::npos) return text;
  std::string mantissa = text.substr(0, e);
  std::string exponent = text.substr(e + 1);
  bool negative = !exponent.empty() && exponent[0] == '-';
  if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.erase(0, 1);
  exponent.erase(0, exponent.find_first_not_of('0'));
  if (exponent.empty()) exponent = "0";
  return mantissa + "E" + (negative ? "-" : "") + exponent;
}

}  // namespace precheck
