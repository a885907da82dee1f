/*
 * Lays out the compliance-check window and connects its controls to their handlers. The
 * constructor builds the component tree from fixed tables, and FormShow resets the inputs whenever
 * the window is shown. The import buttons put a picked path into one of two read-only edits; no
 * handler here passes those paths on, and RunTenderBidPrecheck takes its files as arguments
 * instead. FormCheck points to the window built last until that window is destroyed.
 */
#include "checks/check_window.h"

#include <string>
#include <vector>

#include "checks/five_point.h"
#include "platform/text.h"
#include "platform/ui.h"

TFormCheck* FormCheck = nullptr;

namespace {

using platform::forms::Button;
using platform::forms::Panel;

// The twelve check buttons of 检查信息, row by row; none of them does anything.
struct CheckButton {
  const char* name;
  const char* caption;
};
constexpr CheckButton kCheckButtons[] = {
    {"spdfv", "检查并设置招标费率"},     {"spdNum", "项目没有编码"},
    {"spdSame", "项目存在重复编码"},     {"spdTz", "项目缺少特征描述"},
    {"spdGcl", "项目和定额工程量为零"},   {"spdDj", "项目和定额综合单价为零"},
    {"spdResoueceDj", "工料机单价为零"}, {"spdResoueceJp", "甲评材料存在重复编码"},
    {"spdzxzc", "主要项目和主要材料"},   {"spdWty", "招投标文件五统一预检"},
    {"spdQBChecked", "投标文件清标预检"}, {"spdtk", "投标文件 : 工程量*单价<>合价"},
};

// The order matters: FormShow leaves the last entry unticked, so an entry added at the end would
// take over that role from 招投标文件五统一预检.
const std::vector<std::string> kCheckItems = {"项目没有编码",         "项目存在重复编码",       "项目缺少特征描述",
                                              "项目和定额工程量为零", "项目和定额综合单价为零", "工料机单价为零",
                                              "招投标文件五统一预检"};

// Sets parent, caption and visibility, then returns the same component, so it can initialise a
// reference member or have on_click assigned in the same statement. A call without a caption sets
// an empty one.
template <class T>
T& Placed(T& component, platform::forms::Component* parent, std::string caption = {}, bool visible = true) {
  component.parent = parent;
  component.caption = std::move(caption);
  component.visible = visible;
  return component;
}

// A file-open dialog; the trimmed path on OK, nothing on Cancel.
std::optional<std::string> PickFile(std::string_view default_ext, std::string_view filter) {
  platform::ui::FileDialog dialog;
  dialog.default_ext = std::string(default_ext);
  dialog.filter = std::string(filter);
  dialog.filter_index = 1;
  const auto choice = platform::ui::OpenFile(dialog);
  // Cancel gives nullopt rather than an empty path, so the import handlers leave the edit's
  // earlier text in place.
  if (!choice) return std::nullopt;
  return platform::Trim(choice->path);
}

}  // namespace

// The initialisers rely on the member order in the class: Panel1 must be bound before Panel4 takes
// it as parent, and Panel4 before the label, list and check box placed on it.
TFormCheck::TFormCheck()
    : Form("TFormCheck"),
      Panel1(Add<Panel>("Panel1")),
      Panel4(Placed(Add<Panel>("Panel4"), &Panel1, "", false)),
      lbl1(Placed(Add<platform::forms::Label>("lbl1"), &Panel4, "检查内容：")),
      CheckListBox1(Placed(Add<platform::forms::CheckListBox>("CheckListBox1"), &Panel4, "", false)),
      chk1(Placed(Add<platform::forms::CheckBox>("chk1"), &Panel4, "全选")),
      RMemo(Add<platform::forms::Memo>("RMemo")),
      EdtZbf(Add<platform::forms::Edit>("EdtZbf")),
      EdtTKbf(Add<platform::forms::Edit>("EdtTKbf")),
      btZbf(Add<Button>("btZbf")),
      btTKbf(Add<Button>("btTKbf")),
      spdGSC(Add<Button>("spdGSC")),
      btCheck(Add<Button>("btCheck")),
      btClose(Add<Button>("btClose")) {
  caption = "项目工程符合性检查";
  width = 635;
  height = 541;
  CheckListBox1.item_height = 18;
  CheckListBox1.SetItems(kCheckItems);
  chk1.on_click = [this] { chk1Click(); };

  auto& panel5 = Placed(Add<Panel>("Panel5"), &Panel1);
  auto& group = Placed(Add<Panel>("GroupBox1"), &panel5, "检查信息");
  for (const CheckButton& button : kCheckButtons) {
    Placed(Add<Button>(button.name), &group, button.caption).on_click = [this] { btCheckClick(); };
  }
  RMemo.parent = &panel5;
  RMemo.read_only = true;

  auto& panel2 = Add<Panel>("Panel2");
  Placed(Add<platform::forms::Label>("Label1"), &panel2, "招标文件：");
  Placed(Add<platform::forms::Label>("Label2"), &panel2, "投标文件：");
  for (platform::forms::Edit* edit : {&EdtZbf, &EdtTKbf}) {
    edit->parent = &panel2;
    edit->read_only = true;
  }
  Placed(btZbf, &panel2, "导  入").on_click = [this] { btZbfClick(); };
  Placed(btTKbf, &panel2, "导  入").on_click = [this] { btTKbfClick(); };

  auto& panel3 = Add<Panel>("Panel3");
  Placed(spdGSC, &panel3, "格式验证").on_click = [this] { spdGSCClick(); };
  Placed(btCheck, &panel3, "检   查", false).on_click = [this] { btCheckClick(); };
  Placed(btClose, &panel3, "退  出").on_click = [this] { btCloseClick(); };

  on_show = [this] { FormShow(); };
  FormCheck = this;
}

// Clears the global only if it still points here. When a second window has been built meanwhile,
// destroying the first leaves FormCheck on the second.
TFormCheck::~TFormCheck() {
  if (FormCheck == this) FormCheck = nullptr;
}

void TFormCheck::FormShow() {
  chk1.checked = false;
  RMemo.lines.clear();
  CheckListBox1.CheckAll(true);
  // Of the seven items, six stay ticked. The test for an empty list is needed because back() on an
  // empty vector is undefined.
  if (!CheckListBox1.checked.empty()) CheckListBox1.checked.back() = false;
  EdtZbf.text.clear();
  EdtTKbf.text.clear();
}

void TFormCheck::chk1Click() { CheckListBox1.CheckAll(chk1.checked); }

void TFormCheck::btZbfClick() {
  if (auto path = PickFile(".zbf", "招标文件 (*.gxzb)|*.gxzb|所有文件 (*.*)|*.*")) EdtZbf.text = *path;
}

void TFormCheck::btTKbfClick() {
  if (auto path = PickFile(".tbf", "投标文件/控制价文件 (*.gxtb)|*.gxtb|所有文件 (*.*)|*.*")) EdtTKbf.text = *path;
}

void TFormCheck::spdGSCClick() { checks::RunFormatCheck({}); }

// The report is overwritten even when the result is false, so callers must test the result before
// they read an empty report as "nothing differs".
bool TFormCheck::RunTenderBidPrecheck(std::string_view tender_file, std::string_view bid_file, std::string& report) {
  checks::FivePointOutcome outcome = checks::RunFivePoint({std::string(tender_file), std::string(bid_file)});
  report = std::move(outcome.report);
  return outcome.ran;
}
