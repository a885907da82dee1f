// Dates as the exchange files carry them: year, month and day joined by "-", made from the free texts
// of the project descriptors (2018年5月6日, 2018.5.6, 5/6/2018).
#pragma once

#include <string>
#include <string_view>

// The text, trimmed of blanks and control characters, cut into runs of ASCII digits (every other byte,
// both bytes of a double-byte character included, ends a run). A run of value 0 is ignored; a value
// from 1 to 100 is written at least two digits wide, the first becomes the month and every later one
// the day (the last wins); a larger value is the year exactly as written (the last wins). The result
// is year + "-" + month + "-" + day, missing parts empty: "abc" gives "--", 18-5-6 gives "-18-06".
// An empty text takes `today` (a year-MM-DD text) in its place. Runs of ten digits and more are years
// unless they are all zeros.
std::string NormalizeDate(std::string_view text, std::string_view today);

// Today's local date as year-MM-DD ("2026-12-14"), the short date an empty date takes.
std::string TodayText();
