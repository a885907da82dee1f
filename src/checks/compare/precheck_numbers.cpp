/*
 * Fixes the precision of the pre-check's numbers in one place, so that amounts are rounded to 2
 * decimals alike and each kind of comparison has its own tolerance.
 */
#include "checks/compare/precheck_numbers.h"

#include "common/number_forms.h"
#include "common/text_helpers.h"

namespace checks::compare {

double CheckAmount(std::string_view text) { return RoundHalfUp(LeadingNumber(text), 2); }
double CheckAmount(double value) { return RoundHalfUp(value, 2); }

bool AmountsDiffer(double declared, double computed) { return DiffersBeyond(declared, computed, 0.00001); }

bool ValuesDiffer(double tender, double bid) { return DiffersBeyond(tender, bid, 0.0001); }

std::string TenderNumberText(double value) { return FloatToStr(value); }

}  // namespace checks::compare
