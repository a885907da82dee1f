/*
 * Draws, edits and selects cells of a row source without a screen. The source reads and writes
 * fields on its current row, so the grid moves that row to reach a cell: DrawCell puts it back
 * afterwards, while EditCell and MouseDown leave it on the row acted on. The source may be null or
 * closed, and row numbers are checked against its record count before a move.
 */
#include "platform/forms/grid.h"

#include <algorithm>
#include <charconv>

namespace platform::forms {

int Grid::MultiSelectionTop() const {
  if (multi_selected.empty()) return -1;
  // The lowest row, not the one selected first: selecting 5 and then 2 gives 2.
  return static_cast<int>(*std::min_element(multi_selected.begin(), multi_selected.end()));
}

bool Grid::SelectRow(std::size_t row) {
  if (!multi_select || source == nullptr || !source->Active() || row >= source->RecordCount()) return false;
  // Selecting a row again succeeds without adding a second entry.
  if (std::find(multi_selected.begin(), multi_selected.end(), row) == multi_selected.end())
    multi_selected.push_back(row);
  return true;
}

GridColumn& Grid::AddColumn(std::string field, std::string title, int width, Alignment alignment,
                            bool read_only) {
  columns.push_back({std::move(field), std::move(title), width, alignment, read_only, Alignment::kLeft});
  // The reference holds until the columns next change, since the vector may move its elements.
  return columns.back();
}

CellCanvas Grid::DrawCell(std::size_t row, std::size_t column) const {
  CellDraw cell;
  cell.row = row;
  cell.data_col = column;
  cell.column = column < columns.size() ? &columns[column] : nullptr;
  cell.canvas.font = font;
  cell.canvas.brush = color;
  if (cell.column != nullptr) cell.canvas.alignment = cell.column->alignment;
  // The canvas returned here has the grid's font and background but no text.
  if (source == nullptr || !source->Active() || row >= source->RecordCount() || cell.column == nullptr) {
    return cell.canvas;
  }
  // Taken before the move below, because the selection tests and the restore both need the user's
  // row, not the drawn one.
  const std::size_t current = source->CurrentRow();
  cell.selected =
      row == current || std::find(multi_selected.begin(), multi_selected.end(), row) != multi_selected.end();
  cell.focused = row == current && column == selected_index;
  if (cell.focused) {
    cell.canvas.font.color = colors::kHighlightText;
    cell.canvas.brush = colors::kHighlight;
  }
  // The rule reads the drawn row from the source, as a grid does while it paints.
  source->MoveTo(row);
  cell.canvas.text = source->FieldText(cell.column->field);
  if (on_draw_cell) {
    try {
      on_draw_cell(*this, cell);
    } catch (...) {
      // A rule that throws must not leave the source on the drawn row.
      source->MoveTo(current);
      throw;
    }
  }
  source->MoveTo(current);
  return cell.canvas;
}

bool Grid::EditCell(std::size_t row, std::size_t column, std::string_view text) {
  if (column >= columns.size() || columns[column].read_only) return false;
  if (source == nullptr || !source->Active() || row >= source->RecordCount()) return false;
  // The edit goes to the source's current row, so the move has to come first.
  source->MoveTo(row);
  return source->SetFieldText(columns[column].field, text);
}

void Grid::MouseDown(std::size_t row) {
  // A press outside the rows moves nothing, but the handler still runs.
  if (source != nullptr && source->Active() && row < source->RecordCount()) source->MoveTo(row);
  if (on_mouse_down) on_mouse_down();
}

bool Grid::SetUserValue(std::string_view value) {
  std::size_t row = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), row);
  // The whole value must be a number: "", "-1" and "12x" are refused, as is one too large for the
  // type.
  if (error != std::errc() || end != value.data() + value.size()) return false;
  // Tested here as well because MouseDown would run its handler even for a row that does not
  // exist.
  if (source == nullptr || !source->Active() || row >= source->RecordCount()) return false;
  MouseDown(row);
  return true;
}

std::optional<std::string> Grid::ViewText() const {
  if (source == nullptr || !source->Active()) return std::string();
  // The row counts from 0, so the first of ten rows shows as "0/10".
  return std::to_string(source->CurrentRow()) + "/" + std::to_string(source->RecordCount());
}

}  // namespace platform::forms
