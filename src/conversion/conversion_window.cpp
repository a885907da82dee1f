/*
 * Builds the controls of a two-tab conversion window, fills its project list and keeps the ticks
 * in that list. The opener copies the host's values into the form and only then shows it, because
 * the show handler lists ProjectsFolder straight away. Each listing puts the folder into a
 * request, hands it to conversion::ListProjects and writes the returned rows into MemTableEh1,
 * which the grid displays. A row's tick lives in the table's 选择 field as "1" or "0", and both a
 * press in the grid and the 全选 box write there.
 */
#include "conversion/conversion_window.h"

#include "common/files.h"
#include "platform/text.h"

TMainForm* MainForm = nullptr;

namespace {

using platform::forms::FieldType;

}  // namespace

TMainForm::TMainForm()
    : Form("TMainForm"),
      RzPageControl1(Add<platform::forms::PageControl>("RzPageControl1")),
      TabSheet1(RzPageControl1.AddPage("TabSheet1", "升级工程")),
      TabSheet2(RzPageControl1.AddPage("TabSheet2", "V16导入到V17")),
      MemTableEh1(Add<platform::forms::MemTable>("MemTableEh1")),
      DBGridEh1(Add<platform::forms::Grid>("DBGridEh1")),
      RzEdit3(Add<platform::forms::Edit>("RzEdit3")),
      RzBitBtn6(Add<platform::forms::Button>("RzBitBtn6")),
      RzCheckBox1(Add<platform::forms::CheckBox>("RzCheckBox1")),
      RzBitBtn5(Add<platform::forms::Button>("RzBitBtn5")),
      RzBitBtn7(Add<platform::forms::Button>("RzBitBtn7")),
      RzEdit1(Add<platform::forms::Edit>("RzEdit1")),
      RzBitBtn1(Add<platform::forms::Button>("RzBitBtn1")),
      RzEdit2(Add<platform::forms::Edit>("RzEdit2")),
      RzBitBtn2(Add<platform::forms::Button>("RzBitBtn2")),
      RzProgressBar1(Add<platform::forms::ProgressBar>("RzProgressBar1")),
      Label1(Add<platform::forms::Label>("Label1")),
      RzBitBtn3(Add<platform::forms::Button>("RzBitBtn3")),
      RzBitBtn4(Add<platform::forms::Button>("RzBitBtn4")) {
  caption = "工程转换";
  width = 550;
  height = 331;
  font = {"宋体", 14};
  // The controls exist by now, bound in the initializer list, and only need a tab as parent.
  // MemTableEh1 is in neither list: the grid reaches it through its source.
  for (platform::forms::Component* c : std::initializer_list<platform::forms::Component*>{
           &DBGridEh1, &RzEdit3, &RzBitBtn6, &RzCheckBox1, &RzBitBtn5, &RzBitBtn7})
    c->parent = &TabSheet1;
  for (platform::forms::Component* c : std::initializer_list<platform::forms::Component*>{
           &RzEdit1, &RzBitBtn1, &RzEdit2, &RzBitBtn2, &RzProgressBar1, &Label1, &RzBitBtn3, &RzBitBtn4})
    c->parent = &TabSheet2;
  DBGridEh1.source = &MemTableEh1;
  DBGridEh1.AddColumn("选择", "选择", 42, platform::forms::Alignment::kCenter);
  DBGridEh1.AddColumn("工程号", "文件名", 476, platform::forms::Alignment::kLeft, true);
  // A press on a row's check box (the first column) ticks or unticks it.
  DBGridEh1.on_mouse_down = [this] {
    // A press in another column, or with no row at the table's cursor (an empty list), changes
    // nothing.
    if (DBGridEh1.selected_index != 0 || MemTableEh1.Eof()) return;
    const bool ticked = MemTableEh1.FieldText("选择") == "1";
    MemTableEh1.SetText("选择", ticked ? "0" : "1");
    MemTableEh1.Post();
  };
  RzBitBtn6.caption = "选择目录";
  RzCheckBox1.caption = "全选";
  RzCheckBox1.hint = "打勾为全部选择，不打勾为全部取消选择";
  RzBitBtn5.caption = "升级工程";
  RzBitBtn7.caption = "关  闭";
  RzBitBtn1.caption = "选择V16文件";
  RzBitBtn2.caption = "更改存放路径";
  Label1.caption = "Label1";
  Label1.visible = false;
  RzBitBtn3.caption = "导入";
  RzBitBtn4.caption = "关闭";

  on_show = [this] { FormShow(); };
  RzCheckBox1.on_click = [this] { RzCheckBox1Click(); };
  RzBitBtn6.on_click = [this] { RzBitBtn6Click(); };
  RzBitBtn5.on_click = [this] { RzBitBtn5Click(); };
  RzBitBtn7.on_click = [this] { Close(); };
  RzBitBtn1.on_click = [this] { RzBitBtn1Click(); };
  RzBitBtn2.on_click = [this] { RzBitBtn2Click(); };
  RzBitBtn3.on_click = [this] { RzBitBtn3Click(); };
  RzBitBtn4.on_click = [this] { Close(); };
}

void TMainForm::FormShow() {
  // Closing the table and clearing its fields first lets the window be shown again without
  // defining the same fields twice.
  MemTableEh1.Close();
  MemTableEh1.ClearFields();
  MemTableEh1.AddField("工程号", FieldType::kText, 250);
  MemTableEh1.AddField("工程名称", FieldType::kText, 250);
  MemTableEh1.AddField("类型", FieldType::kText, 30);
  MemTableEh1.AddField("选择", FieldType::kBoolean);
  MemTableEh1.AddField("日期时间", FieldType::kText, 30);
  MemTableEh1.CreateDataSet();
  // The stamp is a text field that starts with the packed date: 5 March 2024 gives 44 * 512 + 3 *
  // 32 + 5 = 22629 and so stands above 4 March with 22628.
  MemTableEh1.SetSortOrder("日期时间 desc");
  RzEdit3.text = ProjectsFolder;
  ListProjects(ProjectsFolder);
  // The box is not applied to the rows in this method, so the tick that the listing gave the
  // current project is kept.
  RzCheckBox1.checked = false;
  RzPageControl1.SetActivePage(TabSheet1);
}

void TMainForm::ListProjects(const std::string& folder) {
  // The folder passed in replaces the one the request came with. No `refused` list is handed over,
  // so entries the opener refuses are simply absent from the rows.
  conversion::ConversionRequest request = RequestFromFields();
  request.projects_folder = folder;
  ShowRows(conversion::ListProjects(request));
}

void TMainForm::ShowRows(const std::vector<conversion::ListedProject>& rows) {
  MemTableEh1.EmptyTable();
  MemTableEh1.SetSortOrder("日期时间 desc");
  for (const conversion::ListedProject& row : rows) {
    MemTableEh1.Append();
    MemTableEh1.SetText("工程号", row.number);
    MemTableEh1.SetText("工程名称", row.name);
    MemTableEh1.SetText("类型", row.rule);
    MemTableEh1.SetText("选择", row.chosen ? "1" : "0");
    MemTableEh1.SetText("日期时间", row.stamp);
    MemTableEh1.Post();
  }
  MemTableEh1.First();
}

// Overwrites the tick of every row, the current project's included. Only 选择 changes, not the sort
// field 日期时间, so the walk does not reorder the rows under its own cursor.
void TMainForm::ApplySelectAll() {
  for (MemTableEh1.First(); !MemTableEh1.Eof(); MemTableEh1.Next()) {
    MemTableEh1.SetText("选择", RzCheckBox1.checked ? "1" : "0");
    MemTableEh1.Post();
  }
  MemTableEh1.First();
}

void TMainForm::RzCheckBox1Click() { ApplySelectAll(); }

void TMainForm::RzBitBtn6Click() {
  // The dialog works on a copy, so a cancelled choice leaves ProjectsFolder and the list as they
  // were.
  std::string chosen = ProjectsFolder;
  if (!BrowseFolder("请选择:工程路径", "", chosen, "")) return;
  ProjectsFolder = chosen;
  ListProjects(ProjectsFolder);
  // The new listing ticks the current project by itself; the box then overrules it, so with 全选
  // unticked no row stays ticked.
  ApplySelectAll();
  RzEdit3.text = ProjectsFolder;
}

void ShowConversionWindow(std::string_view user_files_dir, std::uint8_t host_is_v17,
                          std::string_view current_project, std::string_view program_folder) {
  TMainForm form;
  MainForm = &form;
  form.RzEdit2.text = platform::Trim(user_files_dir);
  form.TargetIsV17 = host_is_v17;
  form.ProjectsFolder = std::string(user_files_dir);
  form.CurrentProjectNo = std::string(current_project);
  form.ProgramFolder = std::string(program_folder);
  form.Archives = conversion::ArchiveSettingsFromEnvironment(program_folder);
  // Replaces the captions the constructor set for a V17 host; a value other than 1 gives those of
  // a V16 host.
  form.TabSheet2.caption = host_is_v17 == 1 ? "V16导入到V17" : "V17导入到V16";
  form.RzBitBtn1.caption = host_is_v17 == 1 ? "选择V16文件" : "选择V17文件";
  form.ShowModal();
}
