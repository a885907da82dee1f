// The result window "检查结果显示" and how every check report is shown in it.
//
// A report is a text of finding lines, each ended by CR LF; a report of blanks, control characters
// and line breaks alone counts as empty (nothing found).
#pragma once

#include <string>
#include <string_view>

#include "platform/forms/controls.h"

class TFormChRe : public platform::forms::Form {
 public:
  TFormChRe();
  platform::forms::Memo& Memo1;            // the report; editable, which changes nothing else
  platform::forms::Panel& Panel1;          // bottom strip
  platform::forms::Button& SpeedButton1;   // "关     闭"
  void SpeedButton1Click() { Close(); }
};

// The result window while one is shown, else null.
extern TFormChRe* FormChRe;

// The result window's own caption, which a report shown with no caption of its own keeps.
inline constexpr std::string_view kCheckReportCaption = "检查结果显示";

// True when the report holds nothing but blanks, control characters and line breaks.
bool IsBlankReport(std::string_view report);

// How a report is shown: the memo's font bold and red, or the normal font.
enum class ReportStyle { kNormal, kBoldRed };

// Shows the report modally in a new result window and frees it when the user closes it. An empty
// caption keeps the window's own ("检查结果显示"). Shows the text as given, blank or not: callers
// test IsBlankReport first.
void ShowCheckReport(std::string_view report, std::string_view caption = {}, ReportStyle style = ReportStyle::kNormal);

// The result of the five-point pre-check as the export shows it: a non-blank report in the result
// window followed by the warning to check the bid, else the notice "检测完成，未发现五统一问题!".
void ShowFivePointResult(std::string_view report);

// The five-point report from its parts: the project-facts text, the item report and the materials text
// joined by LF CR LF CR, and the zero-price hint when materials were compared and one has price 0.
std::string JoinFivePointReport(std::string_view facts, std::string_view items, std::string_view materials,
                                bool materials_compared);
