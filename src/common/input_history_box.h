// The input box with a history of earlier entries, which every import uses for the project number.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/controls.h"

// The input window: one or two fields with drop-down histories (Panel1), or two masked password
// fields (Panel2).
class TPubInputWin : public platform::forms::Form {
 public:
  TPubInputWin();

  // One field: the prompt, the value shown (returned when confirmed), the history offered (may be
  // null). True when confirmed; a confirmed non-empty value moves to the top of the history, except
  // under a prompt containing "密码", whose value is never kept.
  bool InputWin1(std::string_view prompt, std::string& value, std::vector<std::string>* history);
  // Two fields, each as InputWin1.
  bool InputWin2(std::string_view prompt1, std::string& value1, std::vector<std::string>* history1,
                 std::string_view prompt2, std::string& value2, std::vector<std::string>* history2);
  // Two masked fields that start empty; both texts returned when confirmed.
  bool InputPass(std::string_view prompt1, std::string& value1, std::string_view prompt2,
                 std::string& value2);
  // Esc closes the window (cancel).
  void FormKeyDown(std::string_view key);

  platform::forms::Panel& Panel1;
  platform::forms::Label& Label1;
  platform::forms::ComboBox& ComboBox1;
  platform::forms::Label& Label2;
  platform::forms::ComboBox& ComboBox2;
  platform::forms::Button& BtnOk;
  platform::forms::Button& BtnCancel;
  platform::forms::Panel& Panel2;
  platform::forms::Label& Label3;
  platform::forms::Edit& MaskEdit1;
  platform::forms::Label& Label4;
  platform::forms::Edit& MaskEdit2;
  platform::forms::Button& BitBtn1;
  platform::forms::Button& BitBtn2;

 private:
  void UsePanel1();
  void UsePanel2();
};

// The histories of the input box, kept while the library is loaded; InputText uses list 0.
struct TInputHistory {
  std::array<std::vector<std::string>, 4> lists;
};
// Created on first use.
TInputHistory& InputHistory();

// The input window while InputText runs, else null.
extern TPubInputWin* PubInputWin;

// Asks for a text in the input box: the prompt, the value shown (replaced by the text confirmed).
// True when confirmed; cancelling (button, Esc, closing) leaves the value unchanged. The value joins
// the history (see InputWin1).
bool InputText(std::string_view prompt, std::string& value);
