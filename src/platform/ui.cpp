#include "platform/ui.h"

#include <iostream>

namespace platform::ui {

void ShowMessage(std::string_view text) { std::cout << text << std::endl; }

}  // namespace platform::ui
