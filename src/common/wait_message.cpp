#include "common/wait_message.h"

#include "platform/text.h"
#include "platform/ui.h"

std::unique_ptr<TPubMessage> PubMessage;

namespace {

constexpr std::string_view kWindowClass = "TPubMessage";

// The width of a text in the window's 12-pixel font: 6 pixels per byte of code page 936 (a Chinese
// character is twice as wide as a Latin one).
int TextWidth(std::string_view text) { return static_cast<int>(platform::Cp936Width(text)) * 6; }

void CloseWaitWindow() {
  if (!PubMessage) return;
  platform::ui::CurrentBackend().CloseStatus(kWindowClass);
  PubMessage.reset();
}

}  // namespace

TPubMessage::TPubMessage() : Form(std::string(kWindowClass)), Panel1(Add<platform::forms::Panel>("Panel1")) {
  width = 203;
  height = 43;
}

void ShowWaitMessage(std::string_view text, int mode) {
  if (mode == kWaitClose) {
    CloseWaitWindow();
    return;
  }
  if (mode != kWaitShow) return;
  CloseWaitWindow();
  PubMessage = std::make_unique<TPubMessage>();
  PubMessage->width = TextWidth(text) + 50;
  PubMessage->Panel1.caption = std::string(text);
  PubMessage->Show();
  platform::ui::StatusView view;
  view.window = std::string(kWindowClass);
  view.text = std::string(text);
  platform::ui::CurrentBackend().ShowStatus(view);
}
