/*
 * Shows a modal window that asks for one text, two texts or two masked passwords, and hands the
 * result back through reference parameters. Each question first selects its panel, then fills the
 * fields, runs ShowModal and copies the texts out only on kOk, so a cancel leaves the caller's
 * values and histories as they were. Histories belong to the caller; InputText supplies list 0 of
 * a store shared by the whole process and builds a new window per call.
 */
#include "common/input_history_box.h"

#include <algorithm>

using platform::forms::Button;
using platform::forms::ComboBox;
using platform::forms::Edit;
using platform::forms::Label;
using platform::forms::ModalResult;
using platform::forms::Panel;

TPubInputWin* PubInputWin = nullptr;

namespace {

constexpr std::string_view kSecretMark = "密码";

// The mark counts anywhere in the prompt, and this one test decides both how a field is painted
// and whether its value is remembered.
bool IsSecretPrompt(std::string_view prompt) { return prompt.find(kSecretMark) != std::string_view::npos; }

// Most recent first, no duplicates. A secret typed under a password prompt is never kept.
void Remember(std::vector<std::string>* history, std::string_view prompt, const std::string& value) {
  if (history == nullptr || value.empty() || IsSecretPrompt(prompt)) return;
  // Dropping the earlier copy first makes a repeated entry move up instead of appearing twice: A,
  // B, C with B confirmed becomes B, A, C.
  history->erase(std::remove(history->begin(), history->end(), value), history->end());
  history->insert(history->begin(), value);
}

// A field under a password prompt is painted in its font colour so its text cannot be read.
void ShowField(ComboBox& field, std::string_view prompt, const std::string& value,
               const std::vector<std::string>* history) {
  field.text = value;
  // The box gets its own copy of the list, so Remember can reorder the history afterwards without
  // touching the items on show. A null history gives an empty drop-down.
  field.items = history != nullptr ? *history : std::vector<std::string>{};
  if (IsSecretPrompt(prompt)) field.color = field.font.color;
}

// Add registers the control with the form under its name; the parent set here places it on a
// panel, so hiding that panel hides the control too.
template <class T>
T& Child(platform::forms::Form& form, const char* name, platform::forms::Component& parent) {
  T& component = form.Add<T>(name);
  component.parent = &parent;
  return component;
}

}  // namespace

// Members are initialised in the order the header declares them, so each panel must stay declared
// ahead of the controls that take it as parent.
TPubInputWin::TPubInputWin()
    : Form("TPubInputWin"),
      Panel1(Add<Panel>("Panel1")),
      Label1(Child<Label>(*this, "Label1", Panel1)),
      ComboBox1(Child<ComboBox>(*this, "ComboBox1", Panel1)),
      Label2(Child<Label>(*this, "Label2", Panel1)),
      ComboBox2(Child<ComboBox>(*this, "ComboBox2", Panel1)),
      BtnOk(Child<Button>(*this, "BtnOk", Panel1)),
      BtnCancel(Child<Button>(*this, "BtnCancel", Panel1)),
      Panel2(Add<Panel>("Panel2")),
      Label3(Child<Label>(*this, "Label3", Panel2)),
      MaskEdit1(Child<Edit>(*this, "MaskEdit1", Panel2)),
      Label4(Child<Label>(*this, "Label4", Panel2)),
      MaskEdit2(Child<Edit>(*this, "MaskEdit2", Panel2)),
      BitBtn1(Child<Button>(*this, "BitBtn1", Panel2)),
      BitBtn2(Child<Button>(*this, "BitBtn2", Panel2)) {
  caption = "输入窗";
  font.name = "宋体";
  font.size = 12;
  BtnOk.caption = "确 认";
  BtnOk.modal_result = ModalResult::kOk;
  BtnCancel.caption = "取 消";
  BtnCancel.modal_result = ModalResult::kCancel;
  BitBtn1.caption = "确 认";
  BitBtn1.modal_result = ModalResult::kOk;
  BitBtn2.caption = "取 消";
  BitBtn2.modal_result = ModalResult::kCancel;
  MaskEdit1.password_char = '*';
  MaskEdit2.password_char = '*';
  on_key_down = [this](std::string_view key) { FormKeyDown(key); };
}

void TPubInputWin::FormKeyDown(std::string_view key) {
  if (key == "Esc") Close();
}

// The default and cancel buttons are switched along with the panel, so that Enter and Esc act on
// the visible pair.
void TPubInputWin::UsePanel1() {
  height = 135;
  Panel1.visible = true;
  Panel2.visible = false;
  SetDefaultButton("BtnOk");
  SetCancelButton("BtnCancel");
}

void TPubInputWin::UsePanel2() {
  height = 135;
  Panel1.visible = false;
  Panel2.visible = true;
  SetDefaultButton("BitBtn1");
  SetCancelButton("BitBtn2");
}

bool TPubInputWin::InputWin1(std::string_view prompt, std::string& value, std::vector<std::string>* history) {
  UsePanel1();
  Label2.visible = false;
  ComboBox2.visible = false;
  Label1.caption = std::string(prompt);
  Label1.top = 8;
  ComboBox1.top = 33;
  // Has to follow UsePanel1, which sets the height to 135; a single field needs less room.
  height = 120;
  ShowField(ComboBox1, prompt, value, history);
  SetInputField("ComboBox1", std::string(prompt), IsSecretPrompt(prompt));
  const ModalResult result = ShowModal();
  // Runs before the result is looked at, so the input field is cleared after a cancel as well as
  // after a confirmation.
  ClearInputField();
  if (result != ModalResult::kOk) return false;
  value = ComboBox1.text;
  Remember(history, prompt, value);
  return true;
}

bool TPubInputWin::InputWin2(std::string_view prompt1, std::string& value1,
                             std::vector<std::string>* history1, std::string_view prompt2,
                             std::string& value2, std::vector<std::string>* history2) {
  UsePanel1();
  Label2.visible = true;
  ComboBox2.visible = true;
  Label1.caption = std::string(prompt1);
  Label2.caption = std::string(prompt2);
  ShowField(ComboBox1, prompt1, value1, history1);
  ShowField(ComboBox2, prompt2, value2, history2);
  if (ShowModal() != ModalResult::kOk) return false;
  value1 = ComboBox1.text;
  value2 = ComboBox2.text;
  // Each value is judged by its own prompt, so a password in one field does not keep the other out
  // of its history.
  Remember(history1, prompt1, value1);
  Remember(history2, prompt2, value2);
  return true;
}

bool TPubInputWin::InputPass(std::string_view prompt1, std::string& value1, std::string_view prompt2,
                             std::string& value2) {
  UsePanel2();
  Label3.caption = std::string(prompt1);
  Label4.caption = std::string(prompt2);
  // A window used again would otherwise still hold the passwords typed last time.
  MaskEdit1.text.clear();
  MaskEdit2.text.clear();
  if (ShowModal() != ModalResult::kOk) return false;
  value1 = MaskEdit1.text;
  value2 = MaskEdit2.text;
  return true;
}

TInputHistory& InputHistory() {
  static TInputHistory history;
  return history;
}

bool InputText(std::string_view prompt, std::string& value) {
  TInputHistory& history = InputHistory();
  TPubInputWin window;
  PubInputWin = &window;
  // Declared after the window, so it is destroyed first: PubInputWin is null again before the
  // window goes, also when InputWin1 throws.
  struct Forget {
    ~Forget() { PubInputWin = nullptr; }
  } forget;
  return window.InputWin1(prompt, value, &history.lists[0]);
}
