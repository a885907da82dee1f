// The progress window: a caption, a line of text, a bar and an optional cancel button, stepped by long
// loops. Stepping is the only moment the user's events (the cancel button, a redraw) are processed.
#pragma once

#include <memory>
#include <string_view>

#include "platform/forms/controls.h"

class TPubProgress : public platform::forms::Form {
 public:
  TPubProgress();

  platform::forms::Label& Label1;
  platform::forms::Label& LabelText;
  platform::forms::Label& Label3;
  platform::forms::ProgressBar& ProgressBar1;
  platform::forms::Button& BitBtn1;  // "取 消"

  // 1 once the user pressed "取 消" or closed the window.
  int Cancelled = 0;
};

// The progress window from mode 0 or 1 to mode 4, else null.
extern std::unique_ptr<TPubProgress> PubProgress;

enum ProgressMode {
  kProgressOpenCancellable = 0,
  kProgressOpen = 1,
  kProgressStep = 2,
  kProgressExists = 3,
  kProgressClose = 4,
};

// The progress window by mode:
//   0, 1  open (or reuse) the window with the caption and a bar from 0 to max - min (0 when that is not
//         positive); 1 hides the cancel button. True.
//   2     processes the user's pending events, then false when cancelled or when there is no window;
//         else shows the text and, when position is not 0, sets the bar to position - min. True.
//   3     true when the window exists.
//   4     closes the window; false when there was none.
bool ShowProgress(std::string_view caption, std::string_view text, int min, int max, int position, int mode);
