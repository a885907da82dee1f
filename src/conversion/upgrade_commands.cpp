// The two commands of the conversion window, "升级工程" and "导入", with the choosers of the second tab.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "common/files.h"
#include "common/import_marker.h"
#include "common/ini.h"
#include "common/progress_window.h"
#include "common/text_helpers.h"
#include "conversion/quantity_decimals_dialog.h"
#include "conversion/conversion_window.h"
#include "conversion/unit_upgrade.h"
#include "platform/file_lock.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/ui.h"

namespace {

constexpr std::string_view kUpgradeCaption = "正在升级,请稍候...";
constexpr std::string_view kBadProject = "工程文件不正确！";
constexpr std::string_view kImportDone =
    "导入成功：\r\n请在V17软件中\r\n单位工程中重建取费设置正确的费率，\r\n重新接收除税信息价，\r\n并重新输入其他项目内容。";
constexpr std::string_view kBlankPath =
    "V16文件名或路径,有空格,不能导入[V16文件不能从桌面导入]。\r\n\r\n注：请修改文件名，或放到其他盘下再导入！";

std::string VersionText(std::uint8_t target_is_v17) { return target_is_v17 == 1 ? "V17" : "V16"; }

// "工程文件不正确！" with the reason the archive was refused.
void ShowBadArchive(std::string_view reason) {
  platform::ui::ShowMessage(std::string(kBadProject) + "\r\n" + std::string(reason));
}

bool IsUpgradedVersion(std::string_view version) {
  return version == "V2010" || version == "V17" || version == "V16";
}

// A project upgraded where it lies carries the mark of unfinished work from its first write to its
// last unit stamped: a stop in between leaves some units upgraded, a project every command refuses.
// An error ends the upgrade with each unit whole (upgraded or as it was), and the mark goes.
class MarkedWhileUpgraded {
 public:
  explicit MarkedWhileUpgraded(std::string folder) : folder_(std::move(folder)) { MarkImportStarted(folder_); }
  ~MarkedWhileUpgraded() { MarkImportFinished(folder_); }
  MarkedWhileUpgraded(const MarkedWhileUpgraded&) = delete;
  MarkedWhileUpgraded& operator=(const MarkedWhileUpgraded&) = delete;

 private:
  std::string folder_;
};

}  // namespace

bool TMainForm::AskQuantityRule(std::string_view preset) {
  QuantityRule = std::string(preset);
  TFormGcl dialog;
  FormGcl = &dialog;
  dialog.RzRadioButton1.checked = preset == conversion::kNationalRule;
  dialog.RzRadioButton2.checked = !dialog.RzRadioButton1.checked;
  const platform::forms::ModalResult result = dialog.ShowModal();
  QuantityRule = dialog.QuantityRule;
  if (result != platform::forms::ModalResult::kOk) return false;
  if (QuantityRule == conversion::kNationalRule && !conversion::QuantityDecimals(ProgramFolder).Available()) {
    platform::ui::ShowMessage(platform::ShownPath(ProgramFolder + "\\集成工具\\GxZb.QnSys") +
                              " 中没有 [工程量类型]，无法按国标规则确定工程量小数位，未做任何改动。");
    return false;
  }
  return true;
}

void TMainForm::UpgradeUnitFolder(const std::string& unit, const std::string& default_rule) {
  const std::string ini = unit + "\\000.gc";
  const std::string version = IniReadString(ini, "工程版本", "工程版本", "");
  const std::string rule = IniReadString(ini, "工程档案", "定额规则", default_rule);
  if (TargetIsV17 == 0 && IsUpgradedVersion(version))
    conversion::UpgradeUnitDatabase(UpgradeContextNow(), unit, rule, 0);
  IniWriteString(ini, "工程版本", "工程版本", VersionText(TargetIsV17));
}

void TMainForm::UpgradeProjectFolder(const std::string& project, const std::string& rule) {
  if (rule != "工程项目") {
    UpgradeUnitFolder(project, "建筑2013");
    return;
  }
  IniWriteString(project + "\\000.gc", "工程版本", "工程版本", VersionText(TargetIsV17));
  std::vector<std::string> entries;
  ListNames(project + "\\*.*", entries);
  for (const std::string& entry : entries)
    if (platform::FileExists(project + "\\" + entry + "\\000.gc")) UpgradeUnitFolder(project + "\\" + entry, "建筑2013");
}

void TMainForm::RzBitBtn5Click() {
  UpgradeMode = 1;
  QuantityRule.clear();
  if (TargetIsV17 == 0 && !AskQuantityRule(conversion::kThreeDecimalsRule)) return;

  struct Ticked {
    std::string number, type;
  };
  std::vector<Ticked> ticked;
  const int rows = static_cast<int>(MemTableEh1.RecordCount());
  for (MemTableEh1.First(); !MemTableEh1.Eof(); MemTableEh1.Next())
    ticked.push_back({MemTableEh1.FieldText("选择") == "1" ? MemTableEh1.FieldText("工程号") : "",
                      MemTableEh1.FieldText("类型")});
  ShowProgress(kUpgradeCaption, "", 1, rows, 1, kProgressOpen);
  struct CloseProgress {
    ~CloseProgress() { ShowProgress("", "", 0, 0, 0, kProgressClose); }
  } close_progress;
  int row = 0;
  for (const Ticked& project : ticked) {
    ShowProgress(kUpgradeCaption, "", 1, rows, ++row, kProgressStep);
    if (project.number.empty()) continue;
    const std::string& name = project.number;
    if (name.find(".V16") != std::string::npos || name.find(".V17") != std::string::npos) {
      const std::string archive = ProjectsFolder + "\\" + name;
      if (!platform::FileExists(archive)) continue;  // gone since the listing
      const std::string extension = name.substr(name.rfind('.'));
      std::string base = name;
      ReplaceAll(base, extension, "");
      if (!platform::IsPlainName(base)) {
        ShowBadArchive("“" + name + "”去掉扩展名后没有文件夹名");
        continue;
      }
      // Unpacked and upgraded beside the project folder, then put in its place whole; the archive
      // goes only then.
      const std::string project_folder = ProjectsFolder + "\\" + base;
      platform::FileLock lock(platform::ResolvePath(project_folder));
      conversion::StagedProject staged(project_folder);
      const conversion::UnpackOutcome unpacked = staged.Unpack(archive, conversion::WholeProjectRequest(), Archives);
      if (!unpacked) {
        ShowBadArchive(name + "：" + unpacked.reason);
        continue;
      }
      const std::string project = staged.ProjectText();
      UpgradeProjectFolder(project, IniReadString(project + "\\000.gc", "工程档案", "定额规则", ""));
      if (const conversion::UnpackOutcome placed = staged.PutInPlace(); !placed) {
        ShowBadArchive(name + "：" + placed.reason);
        continue;
      }
      DeleteFiles(archive);
    } else {
      const std::string folder = ProjectsFolder + "\\" + name;
      if (const std::optional<std::string> damaged = HalfBuiltProjectMessage(folder)) {
        platform::ui::ShowMessage(*damaged);
        continue;
      }
      MarkedWhileUpgraded marked(folder);
      UpgradeProjectFolder(folder, project.type);
    }
  }
  ShowProgress("", "", 0, 0, 0, kProgressClose);
  ListProjects(ProjectsFolder);
  platform::ui::ShowMessage("升级完成！");
}

void TMainForm::RzBitBtn3Click() {
  if (!platform::FindProgram(Archives.archiver, platform::PathText(platform::ResolvePath(Archives.program_folder)))) {
    platform::ui::ShowMessage("缺少模块文件！");
    return;
  }
  UpgradeMode = 0;
  const std::string archive = RzEdit1.text;
  if (archive.find(' ') != std::string::npos) {
    platform::ui::ShowMessage(kBlankPath);
    return;
  }
  if (!AskQuantityRule(conversion::kNationalRule)) return;

  const std::size_t cut = archive.find_last_of("\\/");
  const std::string file_name = cut == std::string::npos ? archive : archive.substr(cut + 1);
  const std::string base = file_name.substr(0, file_name.find('.'));
  if (!platform::IsPlainName(base)) {
    ShowBadArchive("“" + file_name + "”没有可作文件夹名的部分");
    return;
  }
  const std::string target = RzEdit2.text + "\\" + base;
  // Two imports into one target run one after the other: the second finds the first one's project.
  platform::FileLock lock(platform::ResolvePath(target));
  // The archiver would unpack over the project and the user's changes to it would be gone unasked.
  if (platform::PathExists(target) &&
      platform::ui::MessageBox("工程 " + base + " 已存在：" + platform::ShownPath(target) + "\r\n导入会用压缩包中的工程替换它，是否覆盖？", "提示",
                               platform::ui::Icon::kQuestion, platform::ui::Buttons::kYesNo) != platform::ui::Answer::kYes) {
    platform::ui::ShowMessage("未导入，工程 " + base + " 保持原样。");
    return;
  }
  // Unpacked and converted beside the target, then put in its place whole (an existing project goes
  // only then).
  conversion::StagedProject staged(target);
  const conversion::UnpackOutcome unpacked = staged.Unpack(archive, conversion::WholeProjectRequest(), Archives);
  if (!unpacked) {
    ShowBadArchive(unpacked.reason);
    return;
  }
  const std::string project = staged.ProjectText();
  IniWriteString(project + "\\000.GC", "工程版本", "工程版本", VersionText(TargetIsV17));
  const std::string rule = IniReadString(project + "\\000.GC", "工程档案", "定额规则", "建筑2013");
  auto import_unit = [&](const std::string& unit, const std::string& unit_rule) {
    IniWriteString(unit + "\\000.GC", "工程档案", "计税方式",
                   unit_rule.find("拆除") != std::string::npos ? "简易计税法" : "一般计税法");
    conversion::UpgradeUnitDatabase(UpgradeContextNow(), unit, unit_rule, 1);
  };
  if (rule == "工程项目") {
    // Only folders that hold a unit (000.GC) are units: a stray folder would otherwise get a 000.GC.
    std::vector<std::string> entries;
    ListNames(project + "\\*.*", entries);
    for (const std::string& entry : entries) {
      const std::string unit = project + "\\" + entry;
      if (entry.find('.') != std::string::npos || !platform::FileExists(unit + "\\000.GC")) continue;
      import_unit(unit, IniReadString(unit + "\\000.GC", "工程档案", "定额规则", "建筑2013"));
    }
  } else {
    import_unit(project, rule);
  }
  if (const conversion::UnpackOutcome placed = staged.PutInPlace(); !placed) {
    ShowBadArchive(placed.reason);
    return;
  }
  platform::ui::ShowMessage(kImportDone);
}

void TMainForm::RzBitBtn1Click() {
  platform::ui::FileDialog dialog;
  dialog.filter = "V17压缩工程文件|*.v17|V16压缩工程文件|*.v16";
  dialog.default_ext = TargetIsV17 == 1 ? "v16" : "v17";
  dialog.filter_index = TargetIsV17 == 1 ? 2 : 1;
  if (auto chosen = platform::ui::OpenFile(dialog)) RzEdit1.text = chosen->path;
}

void TMainForm::RzBitBtn2Click() {
  if (auto chosen = platform::ui::SelectFolder("", RzEdit2.text)) RzEdit2.text = *chosen;
}
