#include "kdxml/report_window.h"

#include <string>

#include "checks/check_report.h"
#include "kdxml/terminal_text.h"

namespace kdxml_host {

platform::ui::Reply ReportPrinter::Ask(const platform::ui::Prompt& prompt) {
  if (prompt.kind != platform::ui::PromptKind::kForm || prompt.text != "TFormChRe") return BatchBackend::Ask(prompt);
  constexpr std::string_view kMemo = "Memo1=";
  for (const std::string& field : prompt.fields_in_view) {
    if (field.compare(0, kMemo.size(), kMemo) != 0) continue;
    // A report shown with a caption of its own (the check's words on what its lines are) is read with
    // it: the caption first, then the lines.
    std::string report = field.substr(kMemo.size());
    if (!prompt.caption.empty() && prompt.caption != kCheckReportCaption)
      report = prompt.caption + "\r\n" + report;
    std::string text = report;
    std::erase(text, '\r');
    ClearStatus();
    *out_ << TerminalText(text) << std::endl;
    reports_.push_back(report);
  }
  platform::ui::Reply reply;
  reply.accepted = true;
  reply.actions = {"SpeedButton1"};
  return reply;
}

}  // namespace kdxml_host
