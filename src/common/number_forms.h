// The forms in which numbers are written into exchange files and read back out of free texts; shared
// by the export's section writers, the pre-check and the export job so that a number reads and writes
// one way everywhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Two number forms without fixed decimals; each writer names the one its output takes. Both give the
// shortest text with up to 15 significant digits, a "." as decimal point and no trailing zeros (2.0
// gives "2", 12.50 "12.5"), and the exponent form from 1E15 up; they differ in where the exponent form
// starts below.

// The general number form of the exports, their checks and the stored numbers (platform::FormatGeneral):
// the exponent form only below 0.00001 (0 excepted): 0.00005 gives "0.00005", 0.000001 "1E-6".
std::string FloatToStr(double value);

// The pre-check window's form of a tender's rate in its fee comparison: the exponent form already below
// 0.0001: 0.0001 gives "0.0001", 0.00005 "5E-5", 0.00001 "1E-5".
std::string PrecheckRateText(double value);

// The leading number of a text as the indicator and export writers keep it: the bytes from the first one
// while the first is a digit or "-" and every later one a digit, "." or "-". "12.5m2" gives "12.5",
// "1-2" gives "1-2", "3.5.1" gives "3.5.1"; a text that does not start that way ("m2", ".5", "约12", the
// empty text) gives "0". The result need not be a valid number.
std::string LeadingNumberText(std::string_view text);

// The number a text stands for where the host takes a text as a number (a quantity): a finite decimal
// number as a whole, blanks around it allowed ("12", " 1.5 ", "-3e2"); nullopt for every other text,
// the blank one included ("abc", "12 m3", "１２", "1e400", "NaN", "0x10"). The one test of whether a
// text is a number that the import, the export and its lists share.
std::optional<double> TakenAsNumber(std::string_view text);

// True when a text is not blank and yet no number by TakenAsNumber: a value the user wrote that no
// number stands for ("12 m3", "abc"). A blank text is a value left out, not a wrong one.
bool IsNoNumber(std::string_view text);

// True when the two numbers differ by more than the tolerance. Decimal texts become binary doubles,
// so two values whose decimal difference equals the tolerance may differ by a few units in the last
// place more (3.0001 - 3 is 1.0000000000021E-4); an error term of the size of double rounding (two units in
// the last place of the larger magnitude, about 4E-16 relative) keeps "a difference equal to the tolerance
// passes" true, while every difference the stored digits can express still counts: 100000000 against
// 100000000.00015 and 1E15 against 1000000000000001 differ beyond 0.0001, 10 against 10.0001 and 3
// against 3.0001 do not.
bool DiffersBeyond(double a, double b, double tolerance);
