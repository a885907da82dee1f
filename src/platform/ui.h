// Everything that tells or asks the user goes through here. The backend behind it is replaceable:
// the tests script it, the command-line host answers from its options or asks on the terminal.
#pragma once

#include <string>
#include <string_view>

namespace platform::ui {

// A plain message ("转换完毕!", "打开库出错").
void ShowMessage(std::string_view text);

}  // namespace platform::ui
