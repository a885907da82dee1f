// The wait message: a small window that stays on top while a long step runs.
#pragma once

#include <memory>
#include <string_view>

#include "platform/forms/controls.h"

class TPubMessage : public platform::forms::Form {
 public:
  TPubMessage();
  platform::forms::Panel& Panel1;  // shows the text (its caption)
};

// The wait window from mode 1 to mode 4, else null.
extern std::unique_ptr<TPubMessage> PubMessage;

enum WaitMessageMode { kWaitShow = 1, kWaitClose = 4 };

// Mode 1 shows a new wait window with the text (one already up is replaced, never left on screen);
// mode 4 closes it (nothing when there is none); other modes do nothing.
void ShowWaitMessage(std::string_view text, int mode);
