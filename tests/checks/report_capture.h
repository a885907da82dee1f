// A scripted user who also keeps the text of every result window shown.
#pragma once

#include <string>
#include <vector>

#include "fixtures/scripted_ui.h"

namespace checks_test {

class ReportCapture : public fixtures::ScriptedUi {
 public:
  platform::ui::Reply Ask(const platform::ui::Prompt& prompt) override {
    if (prompt.kind == platform::ui::PromptKind::kForm && prompt.text == "TFormChRe") {
      for (const std::string& field : prompt.fields_in_view) {
        if (field.rfind("Memo1=", 0) == 0) reports.push_back(field.substr(6));
      }
      captions.push_back(prompt.caption);
    }
    return ScriptedUi::Ask(prompt);
  }
  std::vector<std::string> reports;   // Memo1's text per window
  std::vector<std::string> captions;  // the window's caption per window
};

}  // namespace checks_test
