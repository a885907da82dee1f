/*
 * Turns one Yes/No answer into one of two modal windows, each a local object built for the call
 * and destroyed once ShowModal has returned.
 */
#include "browse/browse_command.h"

#include "browse/regional_viewer.h"
#include "browse/national_viewer.h"
#include "platform/ui.h"

namespace browse {

void ShowBrowseWindow() {
  const platform::ui::Answer answer = platform::ui::MessageBox(
      "选择是为【区标准】，否为【国际】", "提示", platform::ui::Icon::kWarning, platform::ui::Buttons::kYesNo);
  if (answer == platform::ui::Answer::kYes) {
    TFormReadZtb window;
    window.ShowModal();
  } else {
    TFormReadZtb_Gb window;
    window.ShowModal();
  }
}

}  // namespace browse
