// Text that came from a file or a database, made safe to print on a terminal: a control character
// would move the cursor, recolour or retitle the terminal, and a text of megabytes would bury the
// output. Stored data and --json keep the text whole; only what the command line prints is changed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kdxml_host {

// The characters a line keeps before it is cut.
inline constexpr std::size_t kTerminalLineLimit = 4000;

// The text with every control character but line break and tab, and every bidirectional formatting
// character (U+202E and its kin), shown escaped ("\x1b", "\x7f", "\u009b", "\u202e"), a CR before an LF dropped, and each line longer than `line_limit` characters cut, with
// "…[N more characters]" after the part kept.
std::string TerminalText(std::string_view text, std::size_t line_limit = kTerminalLineLimit);

}  // namespace kdxml_host
