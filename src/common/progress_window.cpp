/*
 * Keeps a single progress window in the global PubProgress and drives it through ShowProgress,
 * whose mode opens, steps, queries or closes it. Opening and stepping change the form's controls,
 * then Redraw copies their state to the UI backend. Clicks come back from that backend during a
 * step, and the handlers pass a cancel on through the Cancelled flag. A cancelled step returns
 * false but leaves the window standing, so the calling loop still has to close it.
 */
#include "common/progress_window.h"

#include "platform/ui.h"

using platform::forms::Button;
using platform::forms::Label;
using platform::forms::ProgressBar;

std::unique_ptr<TPubProgress> PubProgress;

namespace {

constexpr std::string_view kWindowClass = "TPubProgress";

void Redraw(const TPubProgress& window) {
  platform::ui::StatusView view;
  view.window = std::string(kWindowClass);
  view.caption = window.caption;
  view.text = window.LabelText.caption;
  view.has_bar = true;
  view.max = window.ProgressBar1.max - window.ProgressBar1.min;
  view.position = window.ProgressBar1.position - window.ProgressBar1.min;
  view.cancellable = window.BitBtn1.visible;
  view.cancel_button = window.BitBtn1.name();
  platform::ui::CurrentBackend().ShowStatus(view);
}

// What the user did since the last step: clicks on the window's buttons, closing it.
void ProcessPendingEvents(TPubProgress& window) {
  // A click on an unknown, hidden or disabled control is dropped.
  for (const std::string& click : platform::ui::CurrentBackend().TakeClicks(kWindowClass)) {
    if (click == "@close") {
      window.Close();
    } else if (window.Has(click) && window.Find(click).Showing() && window.Find(click).enabled) {
      window.Find(click).Click();
    }
  }
}

void Open(std::string_view caption, int range, bool cancellable) {
  if (!PubProgress) PubProgress = std::make_unique<TPubProgress>();
  TPubProgress& window = *PubProgress;
  window.caption = std::string(caption);
  if (!cancellable) {
    window.BitBtn1.visible = false;
    window.height = 80;
  }
  window.ProgressBar1.min = 0;
  window.ProgressBar1.max = range;
  window.Show();
  Redraw(window);
}

}  // namespace

TPubProgress::TPubProgress()
    : Form(std::string(kWindowClass)),
      Label1(Add<Label>("Label1")),
      LabelText(Add<Label>("LabelText")),
      Label3(Add<Label>("Label3")),
      ProgressBar1(Add<ProgressBar>("ProgressBar1")),
      BitBtn1(Add<Button>("BitBtn1")) {
  width = 376;
  height = 74;
  Label1.caption = "正在处理";
  LabelText.caption = "....";
  Label3.caption = "工作进度";
  BitBtn1.caption = "取 消";
  // The handlers just set the flag; destroying the window here would free it while
  // ProcessPendingEvents is still using it.
  BitBtn1.on_click = [this] { Cancelled = 1; };
  on_close = [this] { Cancelled = 1; };
}

bool ShowProgress(std::string_view caption, std::string_view text, int min, int max, int position, int mode) {
  const int range = max - min > 0 ? max - min : 0;
  switch (mode) {
    case kProgressOpenCancellable:
    case kProgressOpen:
      Open(caption, range, mode == kProgressOpenCancellable);
      return true;
    case kProgressExists:
      return PubProgress != nullptr;
    case kProgressStep: {
      if (!PubProgress) return false;
      ProcessPendingEvents(*PubProgress);
      // Tested after the pending events, so a cancel clicked since the last step stops this one
      // before its text or position is shown.
      if (PubProgress->Cancelled == 1) return false;
      PubProgress->LabelText.caption = std::string(text);
      // Position 0 leaves the bar where it was, for a step that changes the text alone.
      if (position != 0) PubProgress->ProgressBar1.position = position - min;
      Redraw(*PubProgress);
      return true;
    }
    case kProgressClose:
      if (!PubProgress) return false;
      platform::ui::CurrentBackend().CloseStatus(kWindowClass);
      // This frees the form and its controls; the next open builds a new one with Cancelled at 0.
      PubProgress.reset();
      return true;
    default:
      return false;
  }
}
