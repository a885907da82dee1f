// How a backend draws the modeless status windows (wait messages, progress) on a text stream.
//
// On a terminal a status window is one line, redrawn in place while it changes and cleared when it
// closes: its text, and for a window with steps a bar with the count ("[#####.....] 12/52"). Output
// that is not a terminal gets nothing, so a log or a pipe holds results and messages only. With the
// verbose setting (the host's --verbose) every new status text is written as a line of its own instead.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace platform::ui {

enum class StatusStyle {
  kNone,     // nothing is drawn
  kInPlace,  // one line redrawn in place, cleared on close
  kLines,    // one line per new text
};

// The verbose setting, process-wide (off by default): when on, StatusStyleFor gives kLines.
void SetVerboseStatus(bool verbose);
bool VerboseStatus();

// The style for status windows written to `out`: kLines when verbose, kInPlace when `out` is standard
// output or standard error and both it and standard output are terminals, else kNone.
StatusStyle StatusStyleFor(const std::ostream& out);

class StatusLine {
 public:
  // `columns`: the width of the line in place (0: the terminal's width when `out` is one, else no limit).
  StatusLine(std::ostream& out, StatusStyle style, int columns = 0);
  ~StatusLine();
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;

  // Opens or redraws the window's line.
  void Show(const StatusView& view);
  // The window is gone: its line is cleared, or the window still open below it drawn again.
  void Close(std::string_view window);
  // Clears a line drawn in place before other output is written; the next Show draws it again.
  void Clear();

 private:
  void Draw(const StatusView& view);

  std::ostream* out_;
  StatusStyle style_;
  int columns_;
  std::vector<StatusView> open_;  // the open windows, the last drawn last
  std::string drawn_;             // the line on screen ("" when none)
  std::string last_line_;         // kLines: the last line written
};

}  // namespace platform::ui
