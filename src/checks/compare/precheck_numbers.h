// How the pre-check reads and writes the numbers of a staging database: amounts of the calculation
// checks (read by the leading-number rule, rounded half up to cents, compared within 0.00001) and the
// values of the five-unification comparisons (not rounded, compared within 0.0001, written back in
// their shortest form).
#pragma once

#include <string>
#include <string_view>

namespace checks::compare {

// An amount of the calculation checks: the text's leading number (LeadingNumber) rounded half up to
// 2 decimals.
double CheckAmount(std::string_view text);
double CheckAmount(double value);

// Two rounded amounts of the calculation checks differ by more than 0.00001 (DiffersBeyond).
bool AmountsDiffer(double declared, double computed);

// Two values of the five-unification comparisons differ by more than 0.0001 (DiffersBeyond: a decimal
// difference of exactly 0.0001 passes at every magnitude, 1E15 against 1000000000000001 differs).
bool ValuesDiffer(double tender, double bid);

// A tender value written back as text, in the general number form in which the bid's stored numbers
// read too (FloatToStr: "3.5", "18", "0.00005", "1E-6", "1.5E15").
std::string TenderNumberText(double value);

}  // namespace checks::compare
