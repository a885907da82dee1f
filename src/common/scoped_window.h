// The progress window and the wait window for the life of a scope: opened when made, closed when the
// scope ends, by an error too, so that no window is left on screen after a long step fails.
//
// There is one progress window and one wait window at a time (PubProgress, PubMessage): a window
// opened inside the scope of another of its kind replaces it, and closing either closes the one
// shown. Nest a wait inside a progress, not a progress inside a progress.
#pragma once

#include <string>
#include <string_view>

class ScopedWindow {
 public:
  // The progress window with the caption and a bar of `steps` steps, at step 1. Without a cancel
  // button unless `cancellable`.
  static ScopedWindow Progress(std::string_view caption, int steps, bool cancellable = false);
  // The wait window with the text.
  static ScopedWindow Wait(std::string_view text);

  ~ScopedWindow() { Close(); }
  ScopedWindow(const ScopedWindow&) = delete;
  ScopedWindow& operator=(const ScopedWindow&) = delete;

  // Progress: sets the bar to the step (1 to steps) and the line of text, and lets the user's events
  // through (a redraw, the cancel button); false once the user cancelled or the window is closed.
  // Wait: does nothing and gives true.
  bool Step(int position, std::string_view text = {}) const;
  // Closes the window before the scope ends; a second close does nothing.
  void Close();

 private:
  enum class Kind { kProgress, kWait };
  // Opens the window.
  ScopedWindow(Kind kind, std::string_view caption, int steps, bool cancellable);

  Kind kind_;
  std::string caption_;
  int steps_ = 0;
  bool open_ = true;
};
