// A data grid bound to a row source (an in-memory table or a query): columns by field name, a current
// row and column, and a cell-drawing rule that may change the font, colours, text and alignment of each
// cell. Drawing is headless: DrawCell returns what the cell would look like.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/forms/form.h"
#include "platform/forms/row_source.h"

namespace platform::forms {

struct GridColumn {
  std::string field;  // the field name (what drawing rules test)
  std::string title;  // empty: the field name
  int width = 64;
  Alignment alignment = Alignment::kLeft;
  bool read_only = false;  // the user may not edit the column's cells
  Alignment title_alignment = Alignment::kLeft;
};

// What the cell-drawing rule sees and may change.
struct CellCanvas {
  Font font;
  Color brush = colors::kWindow;
  std::string text;
  Alignment alignment = Alignment::kLeft;
};

struct CellDraw {
  std::size_t row = 0;       // the row drawn; the source stands on it while the rule runs
  std::size_t data_col = 0;  // index of the drawn column
  const GridColumn* column = nullptr;
  bool selected = false;  // the row is the current row, or multi-selected
  bool focused = false;   // the current cell
  CellCanvas canvas;
};

class Grid : public Component {
 public:
  using Component::Component;

  std::vector<GridColumn> columns;
  RowSource* source = nullptr;  // not owned
  Color color = colors::kWindow;
  std::size_t selected_index = 0;  // the current column
  // The leftmost columns that stay in view while the others scroll sideways.
  std::size_t frozen_columns = 0;
  // The user may select several rows at once (SelectRow).
  bool multi_select = false;
  // Rows selected besides the current one; empty when nothing is multi-selected.
  std::vector<std::size_t> multi_selected;
  // Adds a row to the multi-selection. False, nothing selected, when the grid does not allow it or the
  // row does not exist.
  bool SelectRow(std::size_t row);
  // The first multi-selected row, or -1 when nothing is multi-selected (what rules test).
  int MultiSelectionTop() const;

  GridColumn& AddColumn(std::string field, std::string title = {}, int width = 64,
                        Alignment alignment = Alignment::kLeft, bool read_only = false);
  void ClearColumns() { columns.clear(); }

  // The cell-drawing rule; runs after the grid prepared the canvas (grid font and background, the
  // highlight colours on the focused cell, the field's text and the column's alignment).
  std::function<void(const Grid& grid, CellDraw& cell)> on_draw_cell;
  // Draws one cell (row and column 0-based). The source's current row is restored afterwards.
  // With no open source, the cell is empty and the rule does not run.
  CellCanvas DrawCell(std::size_t row, std::size_t column) const;

  // The user types a text into a cell (row and column 0-based): the row becomes current and the
  // source takes the text. False, nothing changed, when the column is read-only, the cell does not
  // exist or the source refuses edits.
  bool EditCell(std::size_t row, std::size_t column, std::string_view text);

  // The mouse goes down on a row: it becomes the source's current row, then on_mouse_down runs.
  std::function<void()> on_mouse_down;
  void MouseDown(std::size_t row);
  // "Grid=N" (the user presses on row N, 0-based); dbl:Grid double-clicks the current row.
  bool SetUserValue(std::string_view value) override;
  std::optional<std::string> ViewText() const override;
};

}  // namespace platform::forms
