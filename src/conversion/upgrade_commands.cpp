// The two commands of the conversion window, "升级工程" and "导入", with the choosers of the second tab:
// each fills the job's request from the window's fields and dialogs and calls the job.
#include <string>

#include "conversion/conversion_window.h"
#include "conversion/quantity_decimals_dialog.h"
#include "platform/shared_folders/paths.h"
#include "platform/ui.h"

// Turns the window's fields and dialogs into one ConversionRequest and hands it to the job. The
// upgrade and import buttons both start from the same request, to which only the upgrade adds the
// grid's rows and a callback for the new listing. The callbacks capture the window, so it must
// outlive the job's run. The two choosers only fill the edit fields that the next request reads.
conversion::ConversionRequest TMainForm::RequestFromFields() {
  conversion::ConversionRequest request;
  request.host_is_v17 = TargetIsV17 == 1;
  request.projects_folder = ProjectsFolder;
  request.current_project = CurrentProjectNo;
  request.program_folder = ProgramFolder;
  request.archives = Archives;
  request.archive = RzEdit1.text;
  request.target_folder = RzEdit2.text;
  request.choose_rule = [this](std::string_view preset) {
    QuantityRule = std::string(preset);
    std::optional<std::string> rule = conversion::AskQuantityRuleInDialog(preset);
    // A cancelled dialog and an empty rule look alike in this field; only the returned nullopt
    // makes UpgradeProjects end as cancelled, before any project is touched.
    QuantityRule = rule.value_or("");
    return rule;
  };
  request.replace_existing = [](std::string_view name, std::string_view folder) {
    return platform::ui::MessageBox("工程 " + std::string(name) + " 已存在：" + platform::ShownPath(folder) +
                                        "\r\n导入会用压缩包中的工程替换它，是否覆盖？",
                                    "提示", platform::ui::Icon::kQuestion,
                                    platform::ui::Buttons::kYesNo) == platform::ui::Answer::kYes;
  };
  request.unit_progress = [this](int position, int total) {
    RzProgressBar1.max = total;
    RzProgressBar1.position = position;
  };
  return request;
}

void TMainForm::RzBitBtn5Click() {
  // A V17 host is asked for no rule, so the field would otherwise keep an earlier run's choice.
  QuantityRule.clear();
  conversion::ConversionRequest request = RequestFromFields();
  // Unticked rows go along too: the job skips them but counts them in its progress total.
  for (MemTableEh1.First(); !MemTableEh1.Eof(); MemTableEh1.Next())
    request.rows.push_back({MemTableEh1.FieldText("工程号"), MemTableEh1.FieldText("工程名称"),
                            MemTableEh1.FieldText("类型"), MemTableEh1.FieldText("日期时间"),
                            MemTableEh1.FieldText("选择") == "1"});
  // Runs only after a walk that was neither cancelled nor stopped by an error; otherwise the grid
  // keeps its rows.
  request.show_relisted = [this](const std::vector<conversion::ListedProject>& rows) { ShowRows(rows); };
  conversion::UpgradeProjects(request);
}

void TMainForm::RzBitBtn3Click() { conversion::ImportProjectArchive(RequestFromFields()); }

void TMainForm::RzBitBtn1Click() {
  platform::ui::FileDialog dialog;
  dialog.filter = "V17压缩工程文件|*.v17|V16压缩工程文件|*.v16";
  dialog.default_ext = TargetIsV17 == 1 ? "v16" : "v17";
  // The index counts filter pairs from one: with TargetIsV17 at 1 it is 2, the *.v16 pair,
  // matching the default extension.
  dialog.filter_index = TargetIsV17 == 1 ? 2 : 1;
  if (auto chosen = platform::ui::OpenFile(dialog)) RzEdit1.text = chosen->path;
}

void TMainForm::RzBitBtn2Click() {
  if (auto chosen = platform::ui::SelectFolder("", RzEdit2.text)) RzEdit2.text = *chosen;
}
