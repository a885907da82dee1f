/*
 * Keeps sheets of text cells in memory and converts them to and from a line-based text format.
 * OpenFile reads the bytes and leaves the parsing to OpenBlob; SaveFile writes what ToBlob
 * produces. Escape and Unescape must stay exact inverses, since a raw line feed inside a label or
 * text would split its line. Cells are keyed by row and then column, while the format and the
 * public methods name the column first, so each crossing swaps the pair.
 */
#include "platform/cell.h"

#include <charconv>

#include "platform/shared_folders/paths.h"
#include "platform/text.h"

namespace platform::cell {

namespace {

// Escaping the backslash itself keeps a text that already contains "\n" as two characters distinct
// from a real line feed.
std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // A backslash at the very end has nothing to escape, so the whole text is rejected.
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

// The number must fill the whole text: from_chars takes no leading blank or plus sign, the end
// check refuses "3a", and a value too large for int comes back as an error.
std::optional<int> PositiveNumber(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

}  // namespace

// Splits at the first colon, so "3:2" gives column 3 and row 2, while "3:2:1" fails because "2:1"
// is not a number.
std::optional<std::pair<int, int>> ParseCellPosition(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto column = PositiveNumber(text.substr(0, colon));
  const auto row = PositiveNumber(text.substr(colon + 1));
  if (!column || !row) return std::nullopt;
  return std::pair{*column, *row};
}

SheetDocument SheetDocument::New(std::vector<std::string> labels) {
  SheetDocument document;
  if (labels.empty()) labels.push_back("Sheet1");
  for (std::string& label : labels) document.sheets_.push_back({std::move(label), {}});
  document.open_ = true;
  return document;
}

// Closes the document before reporting, so a failed open also drops what was open earlier. It
// returns false so that callers can return its result directly.
bool SheetDocument::Fail(std::string* reason, std::string text) {
  Close();
  if (reason != nullptr) *reason = std::move(text);
  return false;
}

bool SheetDocument::OpenFile(std::string_view path, std::string* reason) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) return Fail(reason, "cannot read the sheet file " + std::string(path));
  return OpenBlob(bytes, reason);
}

bool SheetDocument::OpenBlob(std::string_view bytes, std::string* reason) {
  Close();
  // Texts that are not UTF-8 would reach the exported files and INI files as broken bytes.
  if (!IsValidUtf8(bytes)) return Fail(reason, "not a sheet of this system: not UTF-8 text");
  // Sheets are collected locally and moved into the document after the last check, so a bad line
  // halfway through leaves no partial content.
  std::vector<Sheet> sheets;
  std::size_t start = 0;
  int line_number = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\n', start);
    // The last line needs its line feed as well, which makes a file cut off in mid-line fail
    // instead of loading a shortened text.
    if (end == std::string_view::npos)
      return Fail(reason, "not a sheet of this system: unterminated last line");
    const std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    ++line_number;
    const std::string where = " (line " + std::to_string(line_number) + ")";
    if (line_number == 1) {
      // The comparison is exact; with CRLF line ends the CR stays in the line and the header does
      // not match.
      if (line != kMagicLine) return Fail(reason, "not a sheet of this system: no \"KDXML-SHEET 1\" header");
      continue;
    }
    if (line.starts_with("sheet ")) {
      auto label = Unescape(line.substr(6));
      if (!label) return Fail(reason, "bad sheet label" + where);
      sheets.push_back({std::move(*label), {}});
      continue;
    }
    // A cell belongs to the latest sheet line, so one that comes before any sheet is refused.
    if (!line.starts_with("cell ") || sheets.empty()) return Fail(reason, "unknown line" + where);
    const std::string_view rest = line.substr(5);
    // Just the first blank separates position and text; further blanks belong to the text. With no
    // blank the text is empty, but the position is still checked.
    const std::size_t blank = rest.find(' ');
    const auto position = ParseCellPosition(rest.substr(0, blank));
    auto text = Unescape(blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1));
    if (!position || !text) return Fail(reason, "bad cell" + where);
    // An empty text is not stored and does not clear an earlier cell at the same position; a later
    // non-empty one replaces it.
    if (!text->empty()) sheets.back().cells[{position->second, position->first}] = std::move(*text);
  }
  if (line_number == 0) return Fail(reason, "not a sheet of this system: empty");
  if (sheets.empty()) return Fail(reason, "the sheet file has no sheet");
  sheets_ = std::move(sheets);
  open_ = true;
  return true;
}

std::string SheetDocument::ToBlob() const {
  if (!open_) return {};
  std::string out(kMagicLine);
  out += '\n';
  for (const Sheet& sheet : sheets_) {
    out += "sheet " + Escape(sheet.label) + "\n";
    // The map sorts by row and then column, so equal content gives equal bytes whatever the order
    // of the edits.
    for (const auto& [position, text] : sheet.cells) {
      out += "cell " + std::to_string(position.second) + ":" + std::to_string(position.first) + " " +
             Escape(text) + "\n";
    }
  }
  return out;
}

// The open test comes first, so a closed document does not overwrite the file with an empty blob.
bool SheetDocument::SaveFile(std::string_view path) const { return open_ && WriteFileBytes(path, ToBlob()); }

void SheetDocument::Close() {
  sheets_.clear();
  open_ = false;
}

std::string SheetDocument::SheetLabel(int sheet) const {
  // SheetCount is 0 for a closed document, so this range check covers that case too.
  if (sheet < 0 || sheet >= SheetCount()) return {};
  return sheets_[sheet].label;
}

std::string SheetDocument::GetCellString(int column, int row, int sheet) const {
  if (sheet < 0 || sheet >= SheetCount()) return {};
  const auto& cells = sheets_[sheet].cells;
  auto it = cells.find({row, column});
  return it == cells.end() ? std::string() : it->second;
}

bool SheetDocument::SetCellString(int column, int row, int sheet, std::string_view text) {
  if (!open_ || sheet < 0 || sheet >= SheetCount() || column < 1 || row < 1) return false;
  auto& cells = sheets_[sheet].cells;
  if (text.empty()) {
    // Erasing keeps empty texts out of the map, which is why ToBlob can write each entry without a
    // test.
    cells.erase({row, column});
  } else {
    cells[{row, column}] = std::string(text);
  }
  return true;
}

}  // namespace platform::cell
