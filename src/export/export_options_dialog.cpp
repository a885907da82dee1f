/*
 * One form serves two questions, and its caption decides which of the two referenced choices the
 * button writes. Each Ask function binds the caller's bool and a throwaway one, sets the box and
 * runs the form modally, so the answer is already in the caller's variable when the function
 * returns.
 */
#include "export/export_options_dialog.h"

#include <string>

namespace xml_export {

TFormLoad::TFormLoad(bool& skip_analysis_tables, bool& skip_zero_measures)
    : Form("TFormLoad"),
      Panel1(Add<platform::forms::Panel>("Panel1")),
      CheckBox1(Add<platform::forms::CheckBox>("CheckBox1")),
      Label1(Add<platform::forms::Label>("Label1")),
      SpeedButton1(Add<platform::forms::Button>("SpeedButton1")),
      skip_analysis_tables_(skip_analysis_tables),
      skip_zero_measures_(skip_zero_measures) {
  caption = "请选择清单项目不需要导出的内容";
  width = 234;
  height = 121;
  CheckBox1.parent = Label1.parent = SpeedButton1.parent = &Panel1;
  CheckBox1.caption = "综合单价分析表和工料机分析表 ";
  Label1.caption = "提示：仅适用于南宁财评" + std::string(31, ' ');
  SpeedButton1.caption = "确  定";
  SpeedButton1.on_click = [this] { SpeedButton1Click(); };
}

void TFormLoad::SpeedButton1Click() {
  // Compared at the click, so a caption text that differs from the constant sends the answer to
  // the analysis-table choice.
  bool& choice = caption == kZeroMeasuresCaption ? skip_zero_measures_ : skip_analysis_tables_;
  choice = CheckBox1.checked;
  Close();
}

void AskSkipAnalysisTables(bool& skip_analysis_tables) {
  bool unused = false;
  TFormLoad dialog(skip_analysis_tables, unused);
  // The box starts from the caller's value, which a close without the button leaves unchanged.
  dialog.CheckBox1.checked = skip_analysis_tables;
  dialog.ShowModal();
}

void AskSkipZeroMeasures(bool& skip_zero_measures) {
  bool unused = false;
  // Set before the dialog opens because a close without the button stores nothing; the caller then
  // keeps true.
  skip_zero_measures = true;
  TFormLoad dialog(unused, skip_zero_measures);
  dialog.caption = std::string(TFormLoad::kZeroMeasuresCaption);
  dialog.CheckBox1.caption = "不导出费用为 0 的措施项";
  dialog.CheckBox1.checked = true;
  dialog.Label1.caption = "提示:打勾时为不导出";
  dialog.ShowModal();
}

}  // namespace xml_export
