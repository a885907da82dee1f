// The system's rounding rule and its text form, and the text utilities every subsystem uses.
// Texts are UTF-8; matching is by whole characters (a search text never matches across the bytes of
// two characters). Numbers are written in the C locale.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Rounds half up at the given decimals (negative: tens, hundreds...). The scaled fraction rounds up
// when it exceeds 0.4999999, so 1.005 at 2 gives 1.01; negative halves round towards +infinity
// (-2.5 at 0 gives -2).
double RoundHalfUp(double value, int decimals);

// The value rounded by RoundHalfUp and written with that many decimals ("%.*lf"), or with none when
// decimals <= 0. A value that rounds to zero is written without a minus sign.
std::string FormatRounded(double value, int decimals);

// A text taken as a whole number, as the C library's atol reads it: leading white space skipped, an
// optional sign, then the decimal digits up to the first other character ("03" and "3.5" give 3,
// " -2x" gives -2); 0 when no digit follows. Values beyond 64 bits are held at the range's ends.
std::int64_t LeadingInteger(std::string_view text);
// The same, held to the range of 32 bits, for the fields kept as 32-bit integers.
std::int32_t LeadingInteger32(std::string_view text);

// True when the part occurs in the text (an empty part occurs everywhere).
inline bool ContainsText(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Replaces every occurrence of search, left to right, without rescanning replacements ("aaa", "aa"
// -> "b" gives "ba"). An empty search text or an empty text changes nothing.
void ReplaceAll(std::string& text, std::string_view search, std::string_view replacement);

// Cuts text at every delimiter: k delimiters give k + 1 items, empty items kept. The empty text gives
// an empty list; an empty delimiter gives the whole text as one item.
void SplitText(std::string_view text, std::string_view delimiter, std::vector<std::string>& list);
std::vector<std::string> SplitText(std::string_view text, std::string_view delimiter);
// As SplitText, the items views into the text: for a reader that copies only the items it keeps.
void SplitText(std::string_view text, std::string_view delimiter, std::vector<std::string_view>& list);

// True when the text equals one of the values exactly.
bool IsOneOf(std::string_view text, std::initializer_list<std::string_view> values);

// The items with the delimiter between neighbours; an empty list gives the empty text.
std::string JoinText(const std::vector<std::string>& list, std::string_view delimiter);

// The number at the start of a text as the C library's atof reads it: leading blanks skipped, a sign,
// decimals and an exponent taken, the rest ignored; 0 when the text does not begin with a finite
// decimal number ("inf", "nan" and numbers beyond the range of a double give 0).
double LeadingNumber(std::string_view text);

// The lines of a text as a string list takes them: cut at CR LF, CR or LF; a final line break adds no
// empty line, a blank line inside gives an empty line; the empty text gives none.
std::vector<std::string> SplitLines(std::string_view text);

// A word of a command line printed for the user to paste, as a POSIX shell reads it back as that one
// word: unchanged when it holds only letters, digits, characters outside ASCII and "-_./:,+@%="
// (and does not start with "="), else in single quotes, a quote inside written '\''; the empty
// word is ''.
std::string ShellWord(std::string_view word);
