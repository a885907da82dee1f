/*
 * Shows a check report in a modal window that exists for one call only. ShowCheckReport creates
 * the window, publishes it in FormChRe, applies text, caption and style, and blocks until the user
 * closes it.
 */
#include "checks/check_report.h"

#include <memory>

#include "common/text_helpers.h"
#include "platform/text.h"

TFormChRe* FormChRe = nullptr;

TFormChRe::TFormChRe()
    : Form("TFormChRe"),
      Memo1(Add<platform::forms::Memo>("Memo1")),
      Panel1(Add<platform::forms::Panel>("Panel1")),
      SpeedButton1(Add<platform::forms::Button>("SpeedButton1")) {
  caption = std::string(kCheckReportCaption);
  width = 449;
  height = 327;
  SpeedButton1.parent = &Panel1;
  SpeedButton1.caption = "关     闭";
  SpeedButton1.on_click = [this] { SpeedButton1Click(); };
  SetCancelButton("SpeedButton1");
}

bool IsBlankReport(std::string_view report) { return platform::TrimView(report).empty(); }

void ShowCheckReport(std::string_view report, std::string_view caption, ReportStyle style) {
  auto window = std::make_unique<TFormChRe>();
  FormChRe = window.get();
  window->Memo1.SetText(report);
  if (!caption.empty()) window->caption = std::string(caption);
  if (style == ReportStyle::kBoldRed) {
    window->Memo1.font.bold = true;
    window->Memo1.font.color = platform::forms::colors::kRed;
  }
  // Declared after the window, so it is destroyed first: FormChRe is null again before the window
  // is freed, also when ShowModal throws.
  struct Forget {
    ~Forget() { FormChRe = nullptr; }
  } forget;
  window->ShowModal();
}
