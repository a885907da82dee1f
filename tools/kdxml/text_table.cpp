/*
 * Lays out a table as aligned text in two passes. The first measures each column in screen
 * columns, not bytes, over its title and its cells; the second prints titles, rule and rows padded
 * to those widths. Cells are measured and printed through the same one-line, escaped form, so an
 * escape that lengthens a text also widens its column. Styling is the caller's choice, passed in
 * as a flag.
 */
#include "kdxml/text_table.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kdxml/terminal_text.h"

namespace kdxml_host {

namespace {

// The code point starting at text[i]; i moves past it. A stray byte counts as one character.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // A sequence cut off by the end of the text is taken one byte at a time, so the loop below never
  // reads past the end.
  if (length == 1 || i + length > text.size()) {
    ++i;
    return lead;
  }
  // The mask keeps the lead byte's payload: for E5 B7 A5, 0xE5 & 0x0F is 5, and the two following
  // bytes make it 0x5DE5.
  char32_t code = lead & (0xFF >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  i += length;
  return code;
}

bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// The cell's text on one line, safe for the terminal.
std::string OneLine(std::string_view text) {
  std::string line(text);
  // Done before TerminalText, which lets line breaks and tabs through; either would break the
  // column alignment.
  std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
  return TerminalText(line);
}

std::string ColorCode(const char* kind, const platform::forms::Color& color) {
  return std::string("\x1b[") + kind + ";2;" + std::to_string(color.r) + ";" + std::to_string(color.g) + ";" +
         std::to_string(color.b) + "m";
}

void PrintCell(std::ostream& out, const TextCell& cell, std::size_t width, bool styled) {
  const std::string text = OneLine(cell.text);
  // The min keeps the unsigned subtraction from wrapping when the text is wider than the column.
  const std::size_t pad = width - std::min(width, DisplayWidth(text));
  std::size_t left = 0;
  if (cell.alignment == platform::forms::Alignment::kRight) left = pad;
  // An odd blank goes to the right: a pad of 5 gives 2 left and 3 right.
  if (cell.alignment == platform::forms::Alignment::kCenter) left = pad / 2;
  const bool styles = styled && (cell.bold || cell.color || cell.background);
  // Opened before the padding, so a background fills the whole column width, and reset before the
  // separator.
  if (styles) {
    if (cell.bold) out << "\x1b[1m";
    if (cell.color) out << ColorCode("38", *cell.color);
    if (cell.background) out << ColorCode("48", *cell.background);
  }
  out << std::string(left, ' ') << text << std::string(pad - left, ' ');
  if (styles) out << "\x1b[0m";
}

}  // namespace

std::size_t DisplayWidth(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) width += IsWide(NextCodePoint(text, i)) ? 2 : 1;
  return width;
}

void PrintTextTable(std::ostream& out, const std::vector<std::string>& titles,
                    const std::vector<std::vector<TextCell>>& rows, bool styled) {
  std::vector<std::size_t> widths;
  for (const std::string& title : titles) widths.push_back(DisplayWidth(title));
  for (const auto& row : rows) {
    // Cells beyond the last title are neither measured nor printed; a shorter row is filled with
    // empty cells.
    for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c) {
      widths[c] = std::max(widths[c], DisplayWidth(OneLine(row[c].text)));
    }
  }
  auto print_row = [&](const std::vector<TextCell>& cells) {
    for (std::size_t c = 0; c < widths.size(); ++c) {
      if (c > 0) out << "  ";
      PrintCell(out, c < cells.size() ? cells[c] : TextCell{}, widths[c], styled);
    }
    out << '\n';
  };
  std::vector<TextCell> title_cells;
  for (const std::string& title : titles) {
    TextCell cell;
    cell.text = title;
    title_cells.push_back(std::move(cell));
  }
  print_row(title_cells);
  std::size_t rule = 0;
  for (std::size_t w : widths) rule += w;
  // Widths 4, 6 and 3 give 13 + 2 * 2 = 17 dashes. Without the empty check, size() - 1 would wrap.
  out << std::string(rule + (widths.empty() ? 0 : 2 * (widths.size() - 1)), '-') << '\n';
  for (const auto& row : rows) print_row(row);
}

bool StdoutShowsStyles() {
  // NO_COLOR counts as set even when its value is empty.
  if (!isatty(STDOUT_FILENO) || std::getenv("NO_COLOR") != nullptr) return false;
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strcmp(term, "dumb") != 0;
}

}  // namespace kdxml_host
