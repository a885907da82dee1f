#include "platform/ui_status_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <ostream>

#include "platform/text.h"

namespace platform::ui {

namespace {

constexpr int kBarWidth = 20;
constexpr std::string_view kClearToEnd = "\x1b[K";

std::atomic<bool> verbose_status{false};

// The file descriptor behind a standard stream, -1 for any other stream.
int DescriptorOf(const std::ostream& out) {
  if (&out == &std::cout) return STDOUT_FILENO;
  if (&out == &std::cerr || &out == &std::clog) return STDERR_FILENO;
  return -1;
}

int TerminalColumns(int fd) {
  winsize size{};
  if (fd >= 0 && ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// The text cut to `columns` screen columns (a Chinese character takes two); a line that wraps could
// not be redrawn in place.
std::string FitColumns(std::string_view text, int columns) {
  if (columns <= 0) return std::string(text);
  std::string fitted;
  std::size_t used = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::string_view character = text.substr(i, length);
    const std::size_t width = std::max<std::size_t>(1, Cp936Width(character) >= 2 ? 2 : 1);
    if (used + width > static_cast<std::size_t>(columns)) break;
    fitted += character;
    used += width;
    i += length;
  }
  return fitted;
}

// The window's line without styling: caption and text, then the bar and the count of its steps.
std::string LineOf(const StatusView& view, bool with_bar) {
  std::string line = view.has_bar ? view.caption : std::string();
  if (!view.text.empty() && view.text != line) line += (line.empty() ? "" : " ") + view.text;
  if (!with_bar || !view.has_bar || view.max <= 0) return line;
  const int position = std::clamp(view.position, 0, view.max);
  const int filled = static_cast<int>(static_cast<long long>(position) * kBarWidth / view.max);
  line += " [" + std::string(static_cast<std::size_t>(filled), '#') +
          std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] " + std::to_string(position) + "/" +
          std::to_string(view.max);
  if (view.cancellable) line += "  (! cancels)";
  return line;
}

}  // namespace

void SetVerboseStatus(bool verbose) { verbose_status = verbose; }

bool VerboseStatus() { return verbose_status; }

StatusStyle StatusStyleFor(const std::ostream& out) {
  if (VerboseStatus()) return StatusStyle::kLines;
  const int fd = DescriptorOf(out);
  if (fd >= 0 && isatty(fd) != 0 && isatty(STDOUT_FILENO) != 0) return StatusStyle::kInPlace;
  return StatusStyle::kNone;
}

StatusLine::StatusLine(std::ostream& out, StatusStyle style, int columns)
    : out_(&out), style_(style), columns_(columns) {
  if (columns_ == 0 && style_ == StatusStyle::kInPlace && DescriptorOf(out) >= 0) {
    columns_ = TerminalColumns(DescriptorOf(out));
  }
}

StatusLine::~StatusLine() { Clear(); }

void StatusLine::Show(const StatusView& view) {
  std::erase_if(open_, [&](const StatusView& open) { return open.window == view.window; });
  open_.push_back(view);
  Draw(view);
}

void StatusLine::Close(std::string_view window) {
  const auto before = open_.size();
  std::erase_if(open_, [&](const StatusView& open) { return open.window == window; });
  if (open_.size() == before) return;
  if (open_.empty()) {
    Clear();
    last_line_.clear();
  } else {
    Draw(open_.back());
  }
}

void StatusLine::Clear() {
  if (drawn_.empty()) return;
  *out_ << '\r' << kClearToEnd << std::flush;
  drawn_.clear();
}

void StatusLine::Draw(const StatusView& view) {
  switch (style_) {
    case StatusStyle::kNone:
      return;
    case StatusStyle::kLines: {
      // A line per new text; the bar's steps would flood a log.
      const std::string line = LineOf(view, false);
      if (line.empty() || line == last_line_) return;
      last_line_ = line;
      *out_ << line << std::endl;
      return;
    }
    case StatusStyle::kInPlace: {
      // One column is kept free: a line that fills the terminal's width wraps on some terminals.
      const std::string line = FitColumns(LineOf(view, true), columns_ > 1 ? columns_ - 1 : columns_);
      if (line == drawn_) return;
      *out_ << '\r' << line << kClearToEnd << std::flush;
      drawn_ = line.empty() ? std::string(" ") : line;
      return;
    }
  }
}

}  // namespace platform::ui
