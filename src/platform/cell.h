// The sheet document behind the notes and feature sheets (the blobs of 编制表): sheets with labels and
// text cells. The host's own binary format is not available, so sheets are stored in this format:
//
//   KDXML-SHEET 1                 first line, exactly
//   sheet <label>                 starts a sheet (sheets are numbered from 0 in file order)
//   cell <column>:<row> <text>    one non-empty cell of the current sheet (column and row from 1)
//
// Lines end with LF; the file is UTF-8. In labels and texts a backslash is written "\\", a CR "\r"
// and an LF "\n"; nothing else is escaped. Any other content is not ours: opening it fails with a
// reason, and the document stays closed so that nothing can be saved over the foreign file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::cell {

inline constexpr std::string_view kMagicLine = "KDXML-SHEET 1";

// A CellPosition "column:row". Both parts must be whole numbers of at least 1; nullopt otherwise.
std::optional<std::pair<int, int>> ParseCellPosition(std::string_view text);

class SheetDocument {
 public:
  // A closed document.
  SheetDocument() = default;

  // A new open document with sheets of these labels (at least one: "Sheet1" when none are given).
  static SheetDocument New(std::vector<std::string> labels = {});

  // Opens a file or a blob in our format, replacing what was open. False with `reason` set when the
  // file cannot be read or is not in our format; the document is closed then.
  bool OpenFile(std::string_view path, std::string* reason = nullptr);
  bool OpenBlob(std::string_view bytes, std::string* reason = nullptr);
  // Saves the open document. False when nothing is open or the file cannot be written.
  bool SaveFile(std::string_view path) const;
  // The open document in our format; empty when nothing is open.
  std::string ToBlob() const;
  void Close();
  bool IsOpen() const { return open_; }

  // 0 when nothing is open.
  int SheetCount() const { return static_cast<int>(sheets_.size()); }
  // The label of a sheet (from 0); empty for a sheet that does not exist.
  std::string SheetLabel(int sheet) const;
  // The text of a cell (column and row from 1, sheet from 0); empty for an empty cell or one outside
  // the document.
  std::string GetCellString(int column, int row, int sheet) const;
  // Sets a cell's text (the empty text empties it). False when nothing is open, the sheet does not
  // exist or column or row is below 1.
  bool SetCellString(int column, int row, int sheet, std::string_view text);

 private:
  struct Sheet {
    std::string label;
    std::map<std::pair<int, int>, std::string> cells;  // (row, column) -> text
  };
  bool Fail(std::string* reason, std::string text);

  std::vector<Sheet> sheets_;
  bool open_ = false;
};

}  // namespace platform::cell
