// The forms in which numbers are written into exchange files and read back out of free texts; shared
// by the export's section writers, the pre-check and the export job so that a number reads and writes
// one way everywhere.
#pragma once

#include <string>
#include <string_view>

// The platform's general number form: the shortest text of the value with up to 15 significant digits,
// no trailing zeros and no trailing ".": 2.0 gives "2", 12.50 "12.5", -0.125 "-0.125", 1.005 "1.005".
// Values from 0.0001 up to (not including) 1E15 in magnitude are written as plain decimals; smaller and
// larger ones in exponent form with the sign only when negative and no leading zeros: 1E-5, 1.5E-7,
// 1E15. Zero (also -0) gives "0"; infinities and NaN give "INF", "-INF" and "NAN".
std::string FloatToStr(double value);

// The leading number of a text as the indicator and export writers keep it: the bytes from the first one
// while the first is a digit or "-" and every later one a digit, "." or "-". "12.5m2" gives "12.5",
// "1-2" gives "1-2", "3.5.1" gives "3.5.1"; a text that does not start that way ("m2", ".5", "约12", the
// empty text) gives "0". The result need not be a valid number.
std::string LeadingNumberText(std::string_view text);
