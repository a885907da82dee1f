/*
 * Builds a small window of import, export and filing buttons and turns each click into a request
 * for the import or export job. The constructor creates and wires the components, and showing the
 * window resets its per-session state from the global settings and Init.ini. A click handler finds
 * the sender's name in a constant table, stores the mode and standard found there in the window's
 * fields, then starts the job, which gets its input from those fields. The fields must therefore
 * be set before a request is built. Other buttons open the conversion, pricing, pre-check and
 * browse functions.
 */
#include "bidform/bid_window.h"

#include <array>
#include <string_view>

#include "common/ini.h"
#include "common/settings.h"
#include "browse/browse_command.h"
#include "conversion/conversion_window.h"
#include "conversion/pricing.h"
#include "export/export_job.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "precheck/precheck_window.h"

using platform::forms::Button;
using platform::forms::Component;
using platform::forms::Label;
using platform::forms::Panel;

TFormPbLz* FormPbLz = nullptr;

namespace {

// What a command button puts into the window before its operation runs.
struct CommandSetting {
  // Must equal the component name given in the constructor, since the lookup compares whole names.
  // The view points at a string literal, so it stays valid for the whole run.
  std::string_view button;
  BidFormMode mode;
  std::uint8_t new_standard;
};

// The senders of BitBtn1Click: the import and export buttons of both standards.
constexpr std::array<CommandSetting, 11> kImportExportCommands{{
    {"BitBtn1", BidFormMode::Bid, 1},
    {"BitBtn2", BidFormMode::Tender, 1},
    {"BitBtn3", BidFormMode::ControlPrice, 1},
    {"BitBtn4", BidFormMode::ImportTender, 1},
    {"BitBtn9", BidFormMode::ImportControlPrice, 0},
    {"BitBtn15", BidFormMode::ImportControlPrice, 0},
    {"BitBtn10", BidFormMode::Bid, 0},
    {"BitBtn11", BidFormMode::Tender, 0},
    {"BitBtn12", BidFormMode::ControlPrice, 0},
    {"BitBtn13", BidFormMode::ImportTender, 0},
    {"BitBtn14", BidFormMode::ImportControlPrice, 0},
}};

// The senders of BitBtn5Click: the filing buttons (all of the old standard).
constexpr std::array<CommandSetting, 4> kFilingCommands{{
    {"BitBtn5", BidFormMode::ControlPrice, 0},
    {"BitBtn6", BidFormMode::Bid, 0},
    {"BitBtn7", BidFormMode::Tender, 0},
    {"BitBtn8", BidFormMode::Bid, 0},  // 结算 XML: a bid file
}};

// Separates the three modes that write a file from the two import modes; BitBtn1Click relies on it
// to choose the job.
bool IsExportMode(BidFormMode mode) {
  return mode == BidFormMode::Tender || mode == BidFormMode::Bid || mode == BidFormMode::ControlPrice;
}

// The export job on the window's fields.
void ExportCurrentProject(const TFormPbLz& window) {
  xml_export::ExportRequest request;
  request.mode = window.BidFormMode;
  // The window keeps these as numbers, and only the value 1 turns the flag on. For example,
  // BitBtn2 leaves NewStandard at 1 and requests the new standard, while BitBtn11 leaves it at 0
  // with the same Tender mode.
  request.filing = window.FilingMode == 1;
  request.new_standard = window.NewStandard == 1;
  request.host_is_v17 = window.host_is_v17;
  request.root_folder = window.RootFolder;
  request.user_files_dir = window.ProjectsFolder;
  request.project_no = window.ProjectNo;
  xml_export::ExportBidFile(request);
}

// The size is a template parameter so that the eleven-row and four-row tables share one search.
// The result points into the constant table and needs no freeing; null means that the name has no
// row.
template <std::size_t N>
const CommandSetting* FindCommand(const std::array<CommandSetting, N>& table, std::string_view button) {
  for (const CommandSetting& command : table) {
    if (command.button == button) return &command;
  }
  return nullptr;
}

// A null parent is passed for Panel4 and Panel3; the other three panels hang under Panel3.
Panel& AddPanel(TFormPbLz& form, const char* name, Component* parent, bool visible) {
  Panel& panel = form.Add<Panel>(name);
  panel.parent = parent;
  panel.visible = visible;
  return panel;
}

template <class T>
T& AddChild(TFormPbLz& form, const char* name, const char* caption, Component& parent) {
  T& component = form.Add<T>(name);
  component.caption = caption;
  component.parent = &parent;
  return component;
}

}  // namespace

// Members are initialised in the order the class declares them, whatever the order of this list. A
// panel must therefore be declared before the components that take it as parent.
TFormPbLz::TFormPbLz()
    : Form("TFormPbLz"),
      Panel4(AddPanel(*this, "Panel4", nullptr, true)),
      BitBtn4(AddChild<Button>(*this, "BitBtn4", "导入招标文件 GXZB", Panel4)),
      BitBtn9(AddChild<Button>(*this, "BitBtn9", "导入控制价文件 GXTB", Panel4)),
      SpeedButton5(AddChild<Button>(*this, "SpeedButton5", "浏览招投标文件", Panel4)),
      SpeedButton3(AddChild<Button>(*this, "SpeedButton3", "预检招投标文件", Panel4)),
      SpeedButton4(AddChild<Button>(*this, "SpeedButton4", "退    出", Panel4)),
      BitBtn15(AddChild<Button>(*this, "BitBtn15", "导入控制价文件 GXBF", Panel4)),
      Panel3(AddPanel(*this, "Panel3", nullptr, false)),
      Panel1(AddPanel(*this, "Panel1", &Panel3, true)),
      Label1(AddChild<Label>(*this, "Label1", "广西商务标(新标准)：", Panel1)),
      BitBtn1(AddChild<Button>(*this, "BitBtn1", "生成投标文件 GXTB", Panel1)),
      BitBtn2(AddChild<Button>(*this, "BitBtn2", "生成招标文件 GXZB", Panel1)),
      BitBtn3(AddChild<Button>(*this, "BitBtn3", "生成招标控制价文件 GXTB", Panel1)),
      SpeedButton1(AddChild<Button>(*this, "SpeedButton1", "工程版本转换", Panel1)),
      SpeedButton2(AddChild<Button>(*this, "SpeedButton2", "导入工程组价", Panel1)),
      Panel5(AddPanel(*this, "Panel5", &Panel3, true)),
      Label2(AddChild<Label>(*this, "Label2", "广西商务标(旧标准)：", Panel5)),
      BitBtn10(AddChild<Button>(*this, "BitBtn10", "生成投标文件 GXTB", Panel5)),
      BitBtn11(AddChild<Button>(*this, "BitBtn11", "生成招标文件 GXZB", Panel5)),
      BitBtn12(AddChild<Button>(*this, "BitBtn12", "生成招标控制价文件 GXTB", Panel5)),
      BitBtn13(AddChild<Button>(*this, "BitBtn13", "导入招标文件 GXZB", Panel5)),
      BitBtn14(AddChild<Button>(*this, "BitBtn14", "导入控制价文件 GXTB", Panel5)),
      Panel2(AddPanel(*this, "Panel2", &Panel3, true)),
      Label3(AddChild<Label>(*this, "Label3", "造价成果备案：", Panel2)),
      BitBtn5(AddChild<Button>(*this, "BitBtn5", "上控 XML", Panel2)),
      BitBtn6(AddChild<Button>(*this, "BitBtn6", "投标 XML", Panel2)),
      BitBtn7(AddChild<Button>(*this, "BitBtn7", "招标 XML", Panel2)),
      BitBtn8(AddChild<Button>(*this, "BitBtn8", "结算 XML", Panel2)) {
  caption = "电子标";
  width = 137;
  height = 119;
  font.name = "宋体";
  font.size = 12;
  // Hidden, yet still wired below and present in the command table, so making it visible is enough
  // to bring it into use.
  BitBtn15.visible = false;

  SaveDialog1.default_ext = "XML";
  SaveDialog1.filter =
      "投标文件(*.gxtb)|*.gxtb|招标文件(*.gxzb)|*.gxzb|招标控制价文件(*.gxtb)|*.gxtb|"
      "造价成果备案文件(*.xml)|*.xml|所有文件(*.*)|*.*";

  on_show = [this] { FormShow(); };
  on_close = [this] { FormClose(); };
  on_deactivate = [this] { FormDeactivate(); };
  for (Button* button : {&BitBtn1, &BitBtn2, &BitBtn3, &BitBtn4, &BitBtn9, &BitBtn10, &BitBtn11, &BitBtn12,
                         &BitBtn13, &BitBtn14, &BitBtn15}) {
    // The button pointer is captured by value because the loop variable is gone by the time of a
    // click. The captured window pointer ties these handlers to this one object.
    button->on_click = [this, button] { BitBtn1Click(*button); };
  }
  for (Button* button : {&BitBtn5, &BitBtn6, &BitBtn7, &BitBtn8}) {
    button->on_click = [this, button] { BitBtn5Click(*button); };
  }
  SpeedButton1.on_click = [this] { SpeedButton1Click(); };
  SpeedButton2.on_click = [this] { SpeedButton2Click(); };
  SpeedButton3.on_click = [this] { SpeedButton3Click(); };
  SpeedButton4.on_click = [this] { SpeedButton4Click(); };
  SpeedButton5.on_click = [this] { SpeedButton5Click(); };
}

TFormPbLz::~TFormPbLz() = default;

void TFormPbLz::FormShow() {
  ProjectNo = CurrentProjectName;
  ImportedUnits.clear();
  // Joined without a separator, so RootFolder has to end in one: "D:/host/" gives "D:/host/用户文件".
  ProjectsFolder = RootFolder + "用户文件";
  SpeedButton2.enabled = false;
  FilingMode = 0;
  NewStandard = 0;
  const std::string version = IniReadString(RootFolder + "Init.ini", "软件设置", "工程版本", "");
  // A substring test, so "V16.2" counts as well; a missing key yields the empty default and leaves
  // the flag false.
  ini_says_v16 = version.find("V16") != std::string::npos;
}

void TFormPbLz::FormClose() {
  ImportedUnits.clear();
  ApplicationHandle = 0;
}

void TFormPbLz::FormDeactivate() { Close(); }

void TFormPbLz::BitBtn1Click(const Component& sender) {
  // Cleared before the lookup, so a sender without a row can't inherit the standard of an earlier
  // click.
  NewStandard = 0;
  const CommandSetting* command = FindCommand(kImportExportCommands, sender.name());
  if (command != nullptr) {
    NewStandard = command->new_standard;
    BidFormMode = command->mode;
  }
  // Before "::" the name means the enum, and on its own it means the window's field. A sender
  // without a row keeps the previous mode: an import mode still imports, but an export needs a
  // matching row.
  if (BidFormMode == BidFormMode::ImportTender || BidFormMode == BidFormMode::ImportControlPrice) {
    ImportTenderToProject();
  } else if (command != nullptr && IsExportMode(BidFormMode)) {
    ExportCurrentProject(*this);
  }
  Close();
}

void TFormPbLz::BitBtn5Click(const Component& sender) {
  // Set before the export because the request copies it. BitBtn6 and BitBtn8 both select Bid, so
  // they send the same request.
  FilingMode = 1;
  NewStandard = 0;
  if (const CommandSetting* command = FindCommand(kFilingCommands, sender.name())) {
    BidFormMode = command->mode;
    // The window stays open for the next filing export.
    ExportCurrentProject(*this);
  }
}

// Leaves exchange_file and project_folder at their defaults; the headless import fills them in
// afterwards.
bidform::ImportRequest TFormPbLz::ImportRequestOfWindow() const {
  bidform::ImportRequest request;
  request.mode = BidFormMode;
  request.root_folder = RootFolder;
  request.projects_folder = ProjectsFolder;
  request.host_is_v17 = host_is_v17;
  request.ini_says_v16 = ini_says_v16;
  return request;
}

void TFormPbLz::ImportTenderToProject() {
  // The earlier outcome and unit list are dropped first, so an import that throws doesn't leave
  // them looking current.
  LastImport.reset();
  ImportedUnits.clear();
  LastImport = bidform::ImportTenderFile(ImportRequestOfWindow());
  // An outcome without a project number keeps the current one.
  if (!LastImport->project_no.empty()) ProjectNo = LastImport->project_no;
  ImportedUnits = LastImport->imported_units;
  if (BidFormMode == BidFormMode::ImportTender && !ImportedUnits.empty()) SpeedButton2.enabled = true;
}

// Runs the import with both paths given by the caller. The folders and version flags still come
// from the window's fields, so they must be set beforehand. ProjectNo stays unchanged, and the
// caller gets a copy of the stored outcome.
bidform::ImportOutcome TFormPbLz::ImportControlPriceHeadless(const std::string& exchange_file,
                                                             const std::string& project_folder) {
  BidFormMode = BidFormMode::ImportControlPrice;
  bidform::ImportRequest request = ImportRequestOfWindow();
  request.exchange_file = exchange_file;
  request.project_folder = project_folder;
  LastImport = bidform::ImportIntoProjectFolder(request);
  ImportedUnits.clear();
  return *LastImport;
}

// Leaves the window open, unlike the pre-check and browse buttons.
void TFormPbLz::SpeedButton1Click() {
  ShowConversionWindow(ProjectsFolder, host_is_v17 ? 1 : 0, ProjectNo, HostExeFolder());
}

void TFormPbLz::SpeedButton2Click() {
  platform::ui::FileDialog dialog;
  dialog.filter = "工程文件 (*.V17)|*.V17|工程文件 (*.V16)|*.V16";
  dialog.default_ext = "V17";
  dialog.filter_index = 1;
  if (const auto choice = platform::ui::OpenFile(dialog)) {
    ArchiveToolDir = RootFolder;
    conversion::PricingRequest request;
    request.archive = platform::Trim(choice->path);
    request.archives = conversion::ArchiveSettingsFromEnvironment(ArchiveToolDir);
    // Each line is split at its first equals sign, so "A01=B=2" becomes "A01" and "B=2". Lines
    // without one are skipped.
    for (const std::string& line : ImportedUnits) {
      const std::size_t equals = line.find('=');
      if (equals == std::string::npos) continue;
      request.imported_units.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    conversion::ImportProjectPricing(request);
  }
  // Reached after a cancelled dialog too, so one click uses up the button until a tender import
  // that yields units enables it again.
  SpeedButton2.enabled = false;
}

void TFormPbLz::SpeedButton3Click() {
  precheck::ShowPrecheckWindow();
  Close();
}

void TFormPbLz::SpeedButton4Click() { Close(); }

void TFormPbLz::SpeedButton5Click() {
  browse::ShowBrowseWindow();
  Close();
}
