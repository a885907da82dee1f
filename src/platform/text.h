// Text at the edges of the system: code page 936 <-> UTF-8, numbers written in the C locale, and
// ASCII case folding. Inside the program every text is UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Decodes code page 936 bytes to UTF-8. The user-defined area (AA A1.. <-> U+E000..) and the single
// byte 0x80 (U+20AC) are decoded; GB18030 four-byte sequences are accepted too. A byte sequence that
// is not valid becomes U+FFFD.
std::string Cp936ToUtf8(std::string_view bytes);

// Encodes UTF-8 as code page 936. A character without a code page 936 code is written as its GB18030
// four-byte sequence, so nothing is lost. Invalid UTF-8 bytes are written as "?".
std::string Utf8ToCp936(std::string_view utf8);

// Number of bytes the text takes in code page 936 (a Chinese character counts 2, ASCII 1).
std::size_t Cp936Width(std::string_view utf8);

// UTF-8 <-> UTF-16, for the operations that count or match characters rather than bytes.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// True when the text is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// printf("%.*f") in the C locale whatever the process locale is; negative decimals count as 0.
std::string FormatFixed(double value, int decimals);

// The general number form, the one text of a number without fixed decimals that the user sees: the
// shortest text with up to 15 significant digits, no trailing zeros and no trailing "." (2.0 gives "2",
// 12.50 "12.5", 1.005 "1.005"). Magnitudes from 0.00001 up to (not including) 1E15 are plain
// decimals (0.00005 gives "0.00005"); smaller and larger ones take the exponent form with the sign only
// when negative and no leading zeros: 1E-6, 1.5E-7, 1E15, -2.5E20. The magnitude is taken after
// rounding to 15 digits (9.999999999999999E14 gives 1E15). Zero (also -0) gives "0"; infinities and
// NaN give "INF", "-INF" and "NAN".
std::string FormatGeneral(double value);

// Parses a whole text as a number in the C locale ("12", " 1.5 ", "-3e2"); false for anything else.
bool ParseDouble(std::string_view text, double& value);

// ASCII-only case folding: Chinese text and other non-ASCII bytes are left as they are.
std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

// The text without its leading and trailing blanks and control characters (every byte up to the
// blank, and DEL): the one trim of the system, wherever a text is "trimmed" or has "surrounding
// blanks removed" (" \t名称\v\x1F" gives "名称"). Bytes of multi-byte characters are never removed.
std::string Trim(std::string_view text);
std::string_view TrimView(std::string_view text);

}  // namespace platform
