/*
 * Ties a progress or wait window to an object's lifetime, with kind_ choosing the calls and open_
 * recording whether closing is still due.
 */
#include "common/scoped_window.h"

#include "common/wait_message.h"
#include "common/progress_window.h"

ScopedWindow::ScopedWindow(Kind kind, std::string_view caption, int steps, bool cancellable)
    : kind_(kind), caption_(caption), steps_(steps) {
  if (kind_ == Kind::kProgress)
    ShowProgress(caption_, "", 1, steps_, 1, cancellable ? kProgressOpenCancellable : kProgressOpen);
  else
    ShowWaitMessage(caption_, kWaitShow);
}

ScopedWindow ScopedWindow::Progress(std::string_view caption, int steps, bool cancellable) {
  // Returned without a copy, so the deleted copy constructor is no obstacle and the window closes
  // once.
  return ScopedWindow(Kind::kProgress, caption, steps, cancellable);
}

ScopedWindow ScopedWindow::Wait(std::string_view text) { return ScopedWindow(Kind::kWait, text, 0, false); }

bool ScopedWindow::Step(int position, std::string_view text) const {
  if (kind_ == Kind::kWait) return true;
  // After Close the test stops at open_, so no step is sent to a closed window.
  return open_ && ShowProgress(caption_, text, 1, steps_, position, kProgressStep);
}

void ScopedWindow::Close() {
  if (!open_) return;
  open_ = false;
  if (kind_ == Kind::kProgress)
    ShowProgress("", "", 0, 0, 0, kProgressClose);
  else
    ShowWaitMessage({}, kWaitClose);
}
