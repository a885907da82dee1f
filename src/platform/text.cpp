#include "platform/text.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Code page 936 two-byte codes are the GBK part of GB18030, which glibc's "GB18030" table carries
// together with the user-defined area that its "GBK" table lacks. The tables below are filled once
// from it; four-byte sequences (characters outside the code page) go through iconv each time.
struct Cp936Tables {
  std::vector<char32_t> decode;  // index lead*256+trail -> code point, 0 when unassigned
  std::vector<uint16_t> encode;  // BMP code point -> two-byte code, or single byte, 0 when none
  Cp936Tables() : decode(65536, 0), encode(65536, 0) {
    iconv_t cd = iconv_open("UTF-32LE", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        if (trail == 0x7F) continue;
        char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        char32_t out = 0;
        char* inp = in;
        size_t inleft = 2;
        char* outp = reinterpret_cast<char*>(&out);
        size_t outleft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inp, &inleft, &outp, &outleft) != static_cast<size_t>(-1) && inleft == 0 &&
            outleft == 0) {
          decode[lead * 256 + trail] = out;
          if (out < 0x10000 && encode[out] == 0) encode[out] = static_cast<uint16_t>(lead * 256 + trail);
        }
      }
    }
    iconv_close(cd);
    for (unsigned c = 0; c < 0x80; ++c) encode[c] = static_cast<uint16_t>(c);
    encode[0x20AC] = 0x80;  // the euro sign is the single byte 0x80 in code page 936
  }
};

const Cp936Tables& Tables() {
  static const Cp936Tables tables;
  return tables;
}

// Converts one unit with iconv; used for GB18030 four-byte sequences only.
std::string IconvOne(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string buffer(in);
  std::string out(16, '\0');
  char* inp = buffer.data();
  size_t inleft = buffer.size();
  char* outp = out.data();
  size_t outleft = out.size();
  size_t rc = iconv(cd, &inp, &inleft, &outp, &outleft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1) || inleft != 0) return {};
  out.resize(out.size() - outleft);
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Reads one code point from UTF-8 at position i (advanced); false on an invalid sequence (i then
// moves past one byte).
bool NextUtf8(std::string_view s, size_t& i, char32_t& cp) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  int extra;
  if (c < 0x80) {
    cp = c;
    ++i;
    return true;
  } else if ((c & 0xE0) == 0xC0) {
    cp = c & 0x1F;
    extra = 1;
  } else if ((c & 0xF0) == 0xE0) {
    cp = c & 0x0F;
    extra = 2;
  } else if ((c & 0xF8) == 0xF0) {
    cp = c & 0x07;
    extra = 3;
  } else {
    ++i;
    return false;
  }
  if (i + extra >= s.size()) {
    ++i;
    return false;
  }
  for (int k = 1; k <= extra; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) {
      ++i;
      return false;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return false;
  }
  i += extra + 1;
  return true;
}

}  // namespace

std::string Cp936ToUtf8(std::string_view bytes) {
  const auto& tables = Tables();
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (size_t i = 0; i < bytes.size();) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    if (b == 0x80) {
      AppendUtf8(out, 0x20AC);
      ++i;
      continue;
    }
    if (b == 0xFF || i + 1 >= bytes.size()) {
      AppendUtf8(out, kReplacement);
      ++i;
      continue;
    }
    unsigned char t = static_cast<unsigned char>(bytes[i + 1]);
    if (t >= 0x30 && t <= 0x39) {  // GB18030 four-byte sequence
      std::string utf32 = i + 3 < bytes.size() ? IconvOne("UTF-32LE", "GB18030", bytes.substr(i, 4)) : "";
      if (utf32.size() == 4) {
        char32_t cp = static_cast<unsigned char>(utf32[0]) | static_cast<unsigned char>(utf32[1]) << 8 |
                      static_cast<unsigned char>(utf32[2]) << 16 |
                      static_cast<char32_t>(static_cast<unsigned char>(utf32[3])) << 24;
        AppendUtf8(out, cp);
        i += 4;
      } else {
        AppendUtf8(out, kReplacement);
        ++i;
      }
      continue;
    }
    char32_t cp = tables.decode[b * 256 + t];
    if (cp == 0) {
      AppendUtf8(out, kReplacement);
      ++i;
    } else {
      AppendUtf8(out, cp);
      i += 2;
    }
  }
  return out;
}

std::string Utf8ToCp936(std::string_view utf8) {
  const auto& tables = Tables();
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp;
    if (!NextUtf8(utf8, i, cp)) {
      out += '?';
      continue;
    }
    uint16_t code = cp < 0x10000 ? tables.encode[cp] : 0;
    if (cp == 0) {
      out += '\0';
    } else if (code != 0 && code < 0x100) {
      out += static_cast<char>(code);
    } else if (code != 0) {
      out += static_cast<char>(code >> 8);
      out += static_cast<char>(code & 0xFF);
    } else {
      std::string one;
      AppendUtf8(one, cp);
      std::string four = IconvOne("GB18030", "UTF-8", one);
      out += four.empty() ? std::string("?") : four;
    }
  }
  return out;
}

std::size_t Cp936Width(std::string_view utf8) {
  const auto& tables = Tables();
  std::size_t width = 0;
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp;
    if (!NextUtf8(utf8, i, cp)) {
      ++width;
      continue;
    }
    uint16_t code = cp < 0x10000 ? tables.encode[cp] : 0;
    if (cp < 0x80 || (code != 0 && code < 0x100))
      width += 1;
    else if (code != 0)
      width += 2;
    else
      width += 4;
  }
  return width;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp;
    if (!NextUtf8(utf8, i, cp)) cp = kReplacement;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3);
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

// Runs over whole exchange files before they are parsed, which are mostly Chinese text and ASCII: a
// run of ASCII is skipped up to eight bytes at a time, and a three-byte sequence whose lead byte allows
// every continuation byte (the common Chinese characters) is taken in one test of four bytes. Any
// other sequence is checked by the ranges of its first two bytes (no overlong forms, no surrogates,
// nothing above U+10FFFF) without decoding it.
bool IsValidUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  size_t i = 0;
  while (i < size) {
    if (i + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i, sizeof word);
      const std::uint64_t high = word & 0x8080808080808080ULL;
      if (high == 0) {
        i += 8;
        continue;
      }
      // The bytes are read in memory order from the lowest one up (little-endian).
      static_assert(std::endian::native == std::endian::little);
      i += static_cast<size_t>(std::countr_zero(high)) / 8;
    }
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if (i + 4 <= size && lead != 0xE0 && lead != 0xED) {
      std::uint32_t four;
      std::memcpy(&four, bytes + i, sizeof four);
      if ((four & 0x00C0C0F0U) == 0x008080E0U) {
        i += 3;
        continue;
      }
    }
    int length;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + length > size || bytes[i + 1] < low || bytes[i + 1] > high) return false;
    for (int k = 2; k < length; ++k)
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

namespace {
locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  return c;
}
}  // namespace

std::string FormatGeneral(double value) {
  if (value == 0.0) return "0";
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // Fifteen significant digits in exponent form give the digits and the decimal exponent after
  // rounding: [-]d.dddddddddddddde±x. The text is put together in a buffer of its own.
  char scientific[32];
  const auto written =
      std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific, 14);
  const char* at = scientific;
  const bool negative = *at == '-';
  if (negative) ++at;
  char digits[16];
  std::size_t count = 0;
  for (; *at != 'e'; ++at)
    if (*at != '.') digits[count++] = *at;
  const char* exponent_text = at + 1;
  if (*exponent_text == '+') ++exponent_text;
  int exponent = 0;
  std::from_chars(exponent_text, written.ptr, exponent);
  while (count > 1 && digits[count - 1] == '0') --count;

  char out[48];
  std::size_t length = 0;
  const auto put = [&](const char* from, std::size_t size) {
    std::memcpy(out + length, from, size);
    length += size;
  };
  const auto put_zeros = [&](std::size_t size) {
    std::memset(out + length, '0', size);
    length += size;
  };
  if (negative) out[length++] = '-';
  if (exponent >= 15 || exponent < -5) {
    out[length++] = digits[0];
    if (count > 1) {
      out[length++] = '.';
      put(digits + 1, count - 1);
    }
    out[length++] = 'E';
    length = static_cast<std::size_t>(std::to_chars(out + length, out + sizeof out, exponent).ptr - out);
  } else if (exponent < 0) {
    put("0.", 2);
    put_zeros(static_cast<std::size_t>(-exponent - 1));
    put(digits, count);
  } else {
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    if (count <= whole) {
      put(digits, count);
      put_zeros(whole - count);
    } else {
      put(digits, whole);
      out[length++] = '.';
      put(digits + whole, count - whole);
    }
  }
  return std::string(out, length);
}

std::string FormatFixed(double value, int decimals) {
  if (decimals < 0) decimals = 0;
  if (std::isfinite(value)) {
    // to_chars writes the exact binary value rounded to the decimals, an exact tie to the even digit,
    // and the sign of a negative value that rounds to zero ("-0.00"): the text of printf("%.*f") in
    // the C locale, without the locale switch or the format parsing.
    constexpr int kWhole = 311;  // sign, the 309 digits of the largest double's whole part, the point
    char buffer[512];
    if (decimals <= static_cast<int>(sizeof buffer) - kWhole) {
      const auto result =
          std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
      return std::string(buffer, result.ptr);
    }
    std::string out(static_cast<std::size_t>(decimals) + kWhole, '\0');
    const auto result =
        std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed, decimals);
    out.resize(static_cast<std::size_t>(result.ptr - out.data()));
    return out;
  }
  locale_t old = uselocale(CLocale());
  char buffer[16];
  const int n = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  uselocale(old);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

namespace {

// A plain decimal ("-12.50", "3", ".5"): a sign, digits and one point, short enough that no range error
// can arise. from_chars reads it as strtod does (both round correctly), without a copy or a locale.
bool ParsePlainDecimal(std::string_view text, double& value) {
  constexpr size_t kMaxLength = 40;
  if (text.empty() || text.size() > kMaxLength) return false;
  bool digit = false, point = false;
  for (size_t i = text[0] == '-' ? 1 : 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (!digit) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace

bool ParseDouble(std::string_view text, double& value) {
  if (ParsePlainDecimal(TrimView(text), value)) return true;
  std::string trimmed = Trim(text);
  if (trimmed.empty()) return false;
  locale_t old = uselocale(CLocale());
  char* end = nullptr;
  errno = 0;
  double parsed = std::strtod(trimmed.c_str(), &end);
  bool ok = end == trimmed.c_str() + trimmed.size() && errno != ERANGE;
  uselocale(old);
  // strtod also takes "inf", "nan" and hexadecimal numbers; a decimal text is meant here.
  for (char c : trimmed)
    if (!(c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E' || (c >= '0' && c <= '9'))) ok = false;
  if (ok) value = parsed;
  return ok;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view TrimView(std::string_view text) {
  size_t begin = 0, end = text.size();
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; };
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

}  // namespace platform
