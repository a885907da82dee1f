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

// Parses a whole text as a number in the C locale ("12", " 1.5 ", "-3e2"); false for anything else.
bool ParseDouble(std::string_view text, double& value);

// ASCII-only case folding: Chinese text and other non-ASCII bytes are left as they are.
std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

// Leading and trailing blanks, tabs and line breaks removed.
std::string Trim(std::string_view text);
std::string_view TrimView(std::string_view text);

}  // namespace platform
