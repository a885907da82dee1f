// Dates as the exchange file writes them: year-MM-DD made from whatever a user typed.
#pragma once

#include <string>
#include <string_view>

// The text trimmed of blanks and control characters, cut into runs of the digits 0-9 (any other
// character, a double-byte one included, ends a run). Each run read as a number: 0 is passed over, 1 to
// 100 becomes two digits at least, the first such run the month and every later one the day (the last
// wins); a number above 100 is the year, written as the run's own digits (the last wins). The result is
// year "-" month "-" day, a part that no run gave staying empty ("--" for a text without digits).
// An empty text stands for `today` (a year-MM-DD text), which goes through the same steps.
// 2016年5月3日, 2016-5-3, 2016.05.03 and 5/3/2016 give 2016-05-03; 16年5月3日 gives -16-03.
std::string NormalizeDate(std::string_view text, std::string_view today);

// The system clock's local date as year-MM-DD.
std::string TodayText();
