// A table printed on the terminal: columns aligned by the width the characters take on screen (a
// Chinese character takes two), with bold and colours when the output is a terminal that shows them.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/forms/graphics.h"
#include "platform/forms/grid.h"
#include "platform/forms/mem_table.h"

namespace kdxml_host {

struct TextCell {
  std::string text;
  platform::forms::Alignment alignment = platform::forms::Alignment::kLeft;
  bool bold = false;
  std::optional<platform::forms::Color> color;      // the text's colour when not the default
  std::optional<platform::forms::Color> background;  // the cell's colour when not the default
};

// The columns a text takes on a terminal.
std::size_t DisplayWidth(std::string_view text);

// Prints the titles, a rule and the rows, columns separated by two blanks; a line break inside a cell
// is shown as a blank. With `styled`, bold and colours as ANSI sequences.
void PrintTextTable(std::ostream& out, const std::vector<std::string>& titles,
                    const std::vector<std::vector<TextCell>>& rows, bool styled);

// A column of a window's table as printed: the field and its title.
struct TableColumn {
  std::string field;
  std::string title;
};

// The columns of a table shown in a grid: the grid's columns with their titles (the field's name where
// a column has none), then the table's fields the grid does not show, titled by their names.
std::vector<TableColumn> GridTableColumns(const platform::forms::Grid& grid, const platform::forms::MemTable& table);

// Prints every row of the table under the columns' titles; `cell` gives a field's text in the current row.
void PrintMemTable(std::ostream& out, const std::vector<TableColumn>& columns, platform::forms::MemTable& table,
                   const std::function<std::string(const std::string& field)>& cell);

// True when standard output is a terminal that shows colours (not piped, TERM not "dumb", NO_COLOR unset).
bool StdoutShowsStyles();

}  // namespace kdxml_host
