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
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
      shown += Escaped("\\x%02x", byte);
    } else if (const auto next = length == 2 ? static_cast<unsigned char>(text[i + 1]) : 0;
               byte == 0xC2 && next >= 0x80 && next < 0xA0) {
      shown += Escaped("\\u%04x", next);  // a C1 control, U+0080..U+009F
    } else {
      shown.append(text, i, length);
    }
    i += length;
  }
  end_line();
  return shown;
}

}  // namespace kdxml_host
