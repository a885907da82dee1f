#include "kdxml/terminal_text.h"

#include <cstdio>

namespace kdxml_host {

namespace {

// The bytes of the UTF-8 sequence starting with `lead` (1 for a stray byte).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

std::string Escaped(const char* format, unsigned value) {
  char escape[8];
  std::snprintf(escape, sizeof escape, format, value);
  return escape;
}

// The code point of a whole UTF-8 sequence of `length` bytes at `at` (the byte itself for length 1, a
// stray byte included).
unsigned CodePoint(std::string_view text, std::size_t at, std::size_t length) {
  static constexpr unsigned kLeadBits[] = {0, 0xFF, 0x1F, 0x0F, 0x07};
  unsigned point = static_cast<unsigned char>(text[at]) & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) point = (point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return point;
}

// A control character (C0 but tab, DEL, C1) or a bidirectional formatting character, which reorders
// the text around it on the terminal (U+202E shows what follows backwards).
bool IsShownEscaped(unsigned point) {
  if ((point < 0x20 && point != '\t') || (point >= 0x7F && point < 0xA0)) return true;
  return point == 0x061C || point == 0x200E || point == 0x200F || (point >= 0x202A && point <= 0x202E) ||
         (point >= 0x2066 && point <= 0x2069);
}

}  // namespace

std::string TerminalText(std::string_view text, std::size_t line_limit) {
  std::string shown;
  shown.reserve(text.size() < 2 * line_limit ? text.size() : 2 * line_limit);
  std::size_t line_characters = 0;
  std::size_t cut_characters = 0;  // characters of the current line left out
  auto end_line = [&] {
    if (cut_characters > 0) shown += "…[" + std::to_string(cut_characters) + " more characters]";
    line_characters = 0;
    cut_characters = 0;
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      end_line();
      shown += '\n';
      ++i;
      continue;
    }
    if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    std::size_t length = SequenceLength(byte);
    if (i + length > text.size()) length = 1;
    if (line_characters >= line_limit) {
      ++cut_characters;
      i += length;
      continue;
    }
    ++line_characters;
    if (const unsigned point = CodePoint(text, i, length); !IsShownEscaped(point)) {
      shown.append(text, i, length);
    } else if (length == 1) {
      shown += Escaped("\\x%02x", point);
    } else {
      shown += Escaped("\\u%04x", point);
    }
    i += length;
  }
  end_line();
  return shown;
}

}  // namespace kdxml_host
