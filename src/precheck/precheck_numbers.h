// How the pre-check reads and writes the numbers of a staging database: amounts of the calculation
// checks (read by the leading-number rule, rounded half up to cents, compared within 0.00001) and the
// values of the five-unification comparisons (not rounded, compared within 0.0001, written back in
// their shortest form).
#pragma once

#include <string>
#include <string_view>

namespace precheck {

// An amount of the calculation checks: the text's leading number (LeadingNumber) rounded half up to
// 2 decimals.
double CheckAmount(std::string_view text);
double CheckAmount(double value);

// Two rounded amounts of the calculation checks differ by more than 0.00001.
bool AmountsDiffer(double declared, double computed);

// Two values of the five-unification comparisons differ by more than 0.0001 (exactly 0.0001 passes).
bool ValuesDiffer(double tender, double bid);

// A tender value written back as text: shortest form with up to 15 significant digits, no trailing
// zeros, a point as decimal separator, an exponent below 0.0001 and from 1E15 on ("3.5", "18",
// "1E-5", "1.5E15").
std::string TenderNumberText(double value);

}  // namespace precheck
