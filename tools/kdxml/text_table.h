// A table printed on the terminal: columns aligned by the width the characters take on screen (a
// Chinese character takes two), with bold and colours when the output is a terminal that shows them.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/forms/graphics.h"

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

// True when standard output is a terminal that shows colours (not piped, TERM not "dumb", NO_COLOR unset).
bool StdoutShowsStyles();

}  // namespace kdxml_host
