// The compliance-check window "项目工程符合性检查": the project checks run before a tender export and the
// five-point tender/bid pre-check (招投标文件五统一预检) run after a bid export.
//
// No command shows the window. The project checks (checks/project) and the five-point pre-check
// (checks/five_point.h) run on their own; the window's handler calls the pre-check.
#pragma once

#include <string>
#include <string_view>

#include "checks/format_check.h"
#include "platform/forms/controls.h"

class TFormCheck : public platform::forms::Form {
 public:
  TFormCheck();
  ~TFormCheck() override;

  // ---- Components (the rest of the layout is in the constructor's table) ----
  platform::forms::Panel& Panel1;
  platform::forms::Panel& Panel4;
  platform::forms::Label& lbl1;
  platform::forms::CheckListBox& CheckListBox1;
  platform::forms::CheckBox& chk1;
  platform::forms::Memo& RMemo;
  platform::forms::Edit& EdtZbf;
  platform::forms::Edit& EdtTKbf;
  platform::forms::Button& btZbf;
  platform::forms::Button& btTKbf;
  platform::forms::Button& spdGSC;
  platform::forms::Button& btCheck;
  platform::forms::Button& btClose;

  // ---- Handlers ----
  // Unticks chk1, clears RMemo, ticks every check-list item but the last, empties both file edits.
  void FormShow();
  // Ticks every item when chk1 is ticked, else unticks every item.
  void chk1Click();
  // File-open dialogs for the tender and the bid file; OK puts the trimmed path into the edit.
  void btZbfClick();
  void btTKbfClick();
  // The check buttons do nothing.
  void btCheckClick() {}
  // 格式验证: the format check (RunFormatCheck), which starts the validator and goes on at once; a
  // validator that is missing or cannot be started is not reported.
  void spdGSCClick();
  void btCloseClick() { Close(); }

  // Runs the five-point pre-check of a bid against its tender (RunFivePoint): `report` is its report
  // (empty when nothing differs); false when it could not run (the reason has been shown).
  bool RunTenderBidPrecheck(std::string_view tender_file, std::string_view bid_file, std::string& report);
};

// The window while one lives, else null.
extern TFormCheck* FormCheck;
