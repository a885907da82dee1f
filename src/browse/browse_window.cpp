/*
 * Builds the browse window and loads an exchange file into it. The constructor creates the
 * controls, ties each grid to its row source and attaches the handlers; SheetQuery, SheetOf and
 * SheetGrid then translate between a sheet, its page, its query and its grid. A load runs from
 * RzBitBtn1Click or another caller through LoadForBrowse to LoadExchangeFile, which parses the
 * file, holds and prepares a staging folder and imports into its database. LoadOk, load_error_ and
 * staging_unavailable_ carry the outcome back, and the tree is built only when LoadOk is 1.
 */
#include "browse/browse_window.h"

#include <charconv>
#include <exception>

#include "browse/draw_rules.h"
#include "browse/staging_load.h"
#include "common/progress_window.h"
#include "common/running_scope.h"
#include "platform/db/error.h"
#include "platform/shared_folders/lock_notes.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/readable_file.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "staging/staging_folder.h"

namespace browse {

namespace {

using platform::forms::TabSheet;

// The component name and the visible caption of one sheet. An entry is found by the numeric value
// of its Sheet, so the table and the enumeration have to be changed together.
struct SheetLayout {
  const char* name;
  const char* caption;
};

// The pages of RzPageControl1 in the order of Sheet.
constexpr std::array<SheetLayout, kSheetCount> kSheets{{
    {"TabSheetQfstd", "取费标准"},
    {"TabSheetQf", "费用汇总"},
    {"TabSheetFb", "分部分项"},
    {"TabSheetCs", "单价措施"},
    {"TabSheetZyXm", "主要清单"},
    {"TabSheetQtcs", "其他措施"},
    {"TabSheetQt", "其他项目"},
    {"TabSheetJrg", "计日工"},
    {"TabSheetCl", "材料价格"},
    {"TabSheetPbCl", "甲方指定评标材料"},
    {"TabSheetZgCl", "甲方指定暂估价材料"},
    {"TabSheetFbrCl", "发包人材料"},
    {"TabSheetCbrCl", "承包人主要材料"},
    {"TabSheetXmInfo", "建设项目信息"},
    {"TabSheetXmfy", "单项工程汇总"},
    {"TabSheetSm", "编制说明"},
    {"TabSheetQtXx", "项目其他信息"},
    {"TabSheetQtFy", "项目其他费用"},
}};

// Appends a page at the end of the control. The calls therefore have to come in the order of
// Sheet, because the constructor later takes page i as the page of sheet i.
TabSheet& AddSheet(platform::forms::PageControl& control, Sheet sheet) {
  const SheetLayout& layout = kSheets[static_cast<int>(sheet)];
  return control.AddPage(layout.name, layout.caption);
}

platform::forms::TreeView& AddFeeTree(platform::forms::Form& form, const char* name, TabSheet& page) {
  auto& tree = form.Add<platform::forms::TreeView>(name);
  tree.parent = &page;
  return tree;
}

platform::forms::PageControl& AddDetailControl(platform::forms::Form& form, const char* name, TabSheet& sheet) {
  auto& control = form.Add<platform::forms::PageControl>(name);
  control.parent = &sheet;
  return control;
}

// Creates a grid on its page without a source or columns; the constructor sets the source and
// SetUpGrids the columns. The font set here becomes the base that DrawnRows compares drawn colours
// with.
platform::forms::Grid& AddGrid(platform::forms::Form& form, const char* name, TabSheet& sheet) {
  auto& grid = form.Add<platform::forms::Grid>(name);
  grid.parent = &sheet;
  grid.font = {"宋体", 14};
  return grid;
}

// A 工程ID to bind: the whole number the text holds, else the text itself (which matches no 工程ID).
platform::db::Value IdValue(std::string_view text) {
  std::int64_t id = 0;
  // The parse has to succeed and to use up the whole text. "12" binds the integer 12; "12a" stops
  // at the letter, "" and " 12" hold no number at the start, and a value beyond 64 bits is out of
  // range, so these are bound as text.
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), id);
  if (parsed.ec == std::errc() && parsed.ptr == text.data() + text.size()) return platform::db::Value(id);
  return platform::db::Value(text);
}

}  // namespace

std::string_view SheetCaption(Sheet sheet) {
  // kNone is answered before the table is indexed, since the table has entries for real sheets
  // only.
  return sheet == Sheet::kNone ? std::string_view() : kSheets[static_cast<int>(sheet)].caption;
}

// The reverse of SheetCaption, by exact comparison; a caption that is not in the table gives
// kNone.
Sheet SheetByCaption(std::string_view caption) {
  for (int i = 0; i < kSheetCount; ++i) {
    if (caption == kSheets[i].caption) return static_cast<Sheet>(i);
  }
  return Sheet::kNone;
}

// The initializers depend on one another: a control has to exist before its pages and a page
// before the tree, detail control or grid placed on it. C++ runs them in the order in which the
// class declares the members, whatever the order written here, so a new member has to be declared
// in the right place in the class.
BrowseWindow::BrowseWindow(std::string class_name, const ExchangeStandard& standard)
    : Form(std::move(class_name)),
      RzPanel1(Add<platform::forms::Panel>("RzPanel1")),
      RzLabel1(Add<platform::forms::Label>("RzLabel1")),
      RzEdit1(Add<platform::forms::Edit>("RzEdit1")),
      RzBitBtn1(Add<platform::forms::Button>("RzBitBtn1")),
      RzSizePanel1(Add<platform::forms::Panel>("RzSizePanel1")),
      TreeViewXm(Add<platform::forms::TreeView>("TreeViewXm")),
      RzPageControl1(Add<platform::forms::PageControl>("RzPageControl1")),
      TabSheetQfstd(AddSheet(RzPageControl1, Sheet::kQfstd)),
      TabSheetQf(AddSheet(RzPageControl1, Sheet::kQf)),
      TabSheetFb(AddSheet(RzPageControl1, Sheet::kFb)),
      TabSheetCs(AddSheet(RzPageControl1, Sheet::kCs)),
      TabSheetZyXm(AddSheet(RzPageControl1, Sheet::kZyXm)),
      TabSheetQtcs(AddSheet(RzPageControl1, Sheet::kQtcs)),
      TabSheetQt(AddSheet(RzPageControl1, Sheet::kQt)),
      TabSheetJrg(AddSheet(RzPageControl1, Sheet::kJrg)),
      TabSheetCl(AddSheet(RzPageControl1, Sheet::kCl)),
      TabSheetPbCl(AddSheet(RzPageControl1, Sheet::kPbCl)),
      TabSheetZgCl(AddSheet(RzPageControl1, Sheet::kZgCl)),
      TabSheetFbrCl(AddSheet(RzPageControl1, Sheet::kFbrCl)),
      TabSheetCbrCl(AddSheet(RzPageControl1, Sheet::kCbrCl)),
      TabSheetXmInfo(AddSheet(RzPageControl1, Sheet::kXmInfo)),
      TabSheetXmfy(AddSheet(RzPageControl1, Sheet::kXmfy)),
      TabSheetSm(AddSheet(RzPageControl1, Sheet::kSm)),
      TabSheetQtXx(AddSheet(RzPageControl1, Sheet::kQtXx)),
      TabSheetQtFy(AddSheet(RzPageControl1, Sheet::kQtFy)),
      TreeViewQf(AddFeeTree(*this, "TreeViewQf", TabSheetQf)),
      TreeViewCs(AddFeeTree(*this, "TreeViewCs", TabSheetCs)),
      TreeViewZjCs(AddFeeTree(*this, "TreeViewZjCs", TabSheetQtcs)),
      TreeViewQt(AddFeeTree(*this, "TreeViewQt", TabSheetQt)),
      TreeViewJrg(AddFeeTree(*this, "TreeViewJrg", TabSheetJrg)),
      RzPageControl2(AddDetailControl(*this, "RzPageControl2", TabSheetFb)),
      TabSheetGljFb(RzPageControl2.AddPage("TabSheetGljFb", "工料机分析表")),
      TabSheetDeFb(RzPageControl2.AddPage("TabSheetDeFb", "定额信息")),
      TabSheetXxlFb(RzPageControl2.AddPage("TabSheetXxlFb", "定额消耗量明细")),
      RzPageControl3(AddDetailControl(*this, "RzPageControl3", TabSheetCs)),
      TabSheetGljCs(RzPageControl3.AddPage("TabSheetGljCs", "工料机分析表")),
      TabSheetDeCs(RzPageControl3.AddPage("TabSheetDeCs", "定额信息")),
      TabSheetXxlCs(RzPageControl3.AddPage("TabSheetXxlCs", "定额消耗量明细")),
      RzPageControl4(AddDetailControl(*this, "RzPageControl4", TabSheetCl)),
      TabSheetCld(RzPageControl4.AddPage("TabSheetCld", "工料机明细")),
      RzPageControl5(AddDetailControl(*this, "RzPageControl5", TabSheetZyXm)),
      TabSheetGljZyXm(RzPageControl5.AddPage("TabSheetGljZyXm", "工料机分析表")),
      TabSheetZyXmDe(RzPageControl5.AddPage("TabSheetZyXmDe", "定额列表")),
      RzMemo1(Add<platform::forms::Memo>("RzMemo1")),
      RzPanel13(Add<platform::forms::Panel>("RzPanel13")),
      DBGridEhQfstd(AddGrid(*this, "DBGridEhQfstd", TabSheetQfstd)),
      DBGridEhQf(AddGrid(*this, "DBGridEhQf", TabSheetQf)),
      DBGridEhFb(AddGrid(*this, "DBGridEhFb", TabSheetFb)),
      DBGridEhCs(AddGrid(*this, "DBGridEhCs", TabSheetCs)),
      DBGridEhZyXm(AddGrid(*this, "DBGridEhZyXm", TabSheetZyXm)),
      DBGridEhQtcs(AddGrid(*this, "DBGridEhQtcs", TabSheetQtcs)),
      DBGridEhQt(AddGrid(*this, "DBGridEhQt", TabSheetQt)),
      DBGridEhJrg(AddGrid(*this, "DBGridEhJrg", TabSheetJrg)),
      DBGridEhCl(AddGrid(*this, "DBGridEhCl", TabSheetCl)),
      DBGridEhPbCl(AddGrid(*this, "DBGridEhPbCl", TabSheetPbCl)),
      DBGridEhZgCl(AddGrid(*this, "DBGridEhZgCl", TabSheetZgCl)),
      DBGridEhFbrCl(AddGrid(*this, "DBGridEhFbrCl", TabSheetFbrCl)),
      DBGridEhCbrCl(AddGrid(*this, "DBGridEhCbrCl", TabSheetCbrCl)),
      DBGridEhXmInfo(AddGrid(*this, "DBGridEhXmInfo", TabSheetXmInfo)),
      DBGridEhXmfy(AddGrid(*this, "DBGridEhXmfy", TabSheetXmfy)),
      DBGridEhQtXx(AddGrid(*this, "DBGridEhQtXx", TabSheetQtXx)),
      DBGridEhQtFy(AddGrid(*this, "DBGridEhQtFy", TabSheetQtFy)),
      MemTableGljFb(Add<platform::forms::MemTable>("MemTableGljFb")),
      MemTableEhDeFFb(Add<platform::forms::MemTable>("MemTableEhDeFFb")),
      MemTableEhXxlFb(Add<platform::forms::MemTable>("MemTableEhXxlFb")),
      MemTableEhGljCs(Add<platform::forms::MemTable>("MemTableEhGljCs")),
      MemTableEhDeFCs(Add<platform::forms::MemTable>("MemTableEhDeFCs")),
      MemTableEhXxlCs(Add<platform::forms::MemTable>("MemTableEhXxlCs")),
      MemTableGljZyXm(Add<platform::forms::MemTable>("MemTableGljZyXm")),
      MemTableEhZyXmDe(Add<platform::forms::MemTable>("MemTableEhZyXmDe")),
      MemTableEhCld(Add<platform::forms::MemTable>("MemTableEhCld")),
      DBGridEhGljFb(AddGrid(*this, "DBGridEhGljFb", TabSheetGljFb)),
      DBGridEhDeFFb(AddGrid(*this, "DBGridEhDeFFb", TabSheetDeFb)),
      DBGridEhXxlFb(AddGrid(*this, "DBGridEhXxlFb", TabSheetXxlFb)),
      DBGridEhGljCs(AddGrid(*this, "DBGridEhGljCs", TabSheetGljCs)),
      DBGridEhDeFCs(AddGrid(*this, "DBGridEhDeFCs", TabSheetDeCs)),
      DBGridEhXxlCs(AddGrid(*this, "DBGridEhXxlCs", TabSheetXxlCs)),
      DBGridEhGljZyXm(AddGrid(*this, "DBGridEhGljZyXm", TabSheetGljZyXm)),
      DBGridEhZyXmDe(AddGrid(*this, "DBGridEhZyXmDe", TabSheetZyXmDe)),
      DBGridEhCld(AddGrid(*this, "DBGridEhCld", TabSheetCld)),
      standard_(standard) {
  caption = "浏览招投标文件";
  on_show = [this] { FormShow(); };
  on_close = [this] { FormClose(); };
  RzBitBtn1.on_click = [this] { RzBitBtn1Click(); };
  width = 1384;
  height = 639;
  font = {"Tahoma", 11};
  RzPanel1.font = {"宋体", 15};
  RzLabel1.parent = &RzPanel1;
  RzLabel1.caption = "导入需要浏览的招投标文件：";
  RzEdit1.parent = &RzPanel1;
  RzEdit1.read_only = true;
  RzEdit1.color = platform::forms::colors::kInfoBk;
  RzBitBtn1.parent = &RzPanel1;
  RzBitBtn1.caption = "打开..";
  RzBitBtn1.hint = "打开招投标文件";
  TreeViewXm.parent = &RzSizePanel1;
  RzMemo1.parent = &TabSheetSm;
  RzMemo1.read_only = true;
  RzPanel13.parent = &TabSheetCbrCl;
  // Agrees with SetContractorColumns(true), which SetUpGrids reaches through SetRegionalColumns.
  // ShowSheet hands this caption on for kCbrCl, so caption and columns have to change together.
  RzPanel13.caption = "造价信息差额调整法";
  // Keeps the page of each sheet under its enumeration value: entry 0 is the first page added,
  // TabSheetQfstd. SheetOf searches this array to get from a page back to its sheet.
  for (int i = 0; i < kSheetCount; ++i) pages_[i] = RzPageControl1.pages()[i];
  // Besides feeding the grid, this pointer is how SheetGrid recognises the grid of a sheet. It has
  // to be the same query that SheetQuery returns for that sheet, or the sheet counts as having no
  // grid.
  DBGridEhQfstd.source = &FDQueryQfstd;
  DBGridEhQf.source = &FDQueryQf;
  DBGridEhFb.source = &FDQueryFb;
  DBGridEhCs.source = &FDQueryCs;
  DBGridEhZyXm.source = &FDQueryZyXm;
  DBGridEhQtcs.source = &FDQueryQtcs;
  DBGridEhQt.source = &FDQueryQt;
  DBGridEhJrg.source = &FDQueryJrg;
  DBGridEhCl.source = &FDQueryCl;
  DBGridEhPbCl.source = &FDQueryPbCl;
  DBGridEhZgCl.source = &FDQueryZgCl;
  DBGridEhFbrCl.source = &FDQueryFbrCl;
  DBGridEhCbrCl.source = &FDQueryCbrCl;
  DBGridEhXmInfo.source = &FDQueryXmInfo;
  DBGridEhXmfy.source = &FDQueryXmfy;
  DBGridEhQtXx.source = &FDQueryQtXx;
  DBGridEhQtFy.source = &FDQueryQtFy;
  // Detail grids read memory tables, which the page handlers fill from the current row of the
  // sheet's query; they hold no query of their own.
  DBGridEhGljFb.source = &MemTableGljFb;
  DBGridEhDeFFb.source = &MemTableEhDeFFb;
  DBGridEhXxlFb.source = &MemTableEhXxlFb;
  DBGridEhGljCs.source = &MemTableEhGljCs;
  DBGridEhDeFCs.source = &MemTableEhDeFCs;
  DBGridEhXxlCs.source = &MemTableEhXxlCs;
  DBGridEhGljZyXm.source = &MemTableGljZyXm;
  DBGridEhZyXmDe.source = &MemTableEhZyXmDe;
  DBGridEhCld.source = &MemTableEhCld;
  for (platform::forms::PageControl* details : {&RzPageControl2, &RzPageControl3, &RzPageControl4, &RzPageControl5}) {
    // Done before the change handlers are attached below, so choosing the first page here runs
    // none of them.
    details->SetActivePage(*details->pages().front());
  }
  for (platform::forms::TreeView* tree : {&TreeViewXm, &TreeViewQf, &TreeViewCs, &TreeViewZjCs, &TreeViewQt, &TreeViewJrg}) {
    tree->font = {"宋体", 15};
  }
  // Both windows draw their trees by the same rules.
  AttachTreeRules(TreeViewXm, TreeRules::kProjectTree);
  for (platform::forms::TreeView* tree : {&TreeViewQf, &TreeViewCs, &TreeViewZjCs, &TreeViewQt, &TreeViewJrg}) {
    AttachTreeRules(*tree, TreeRules::kSectionTree);
  }
  SetUpGrids();
  // The handlers capture this, so the window has to stay at its address for as long as its
  // controls can call them.
  TreeViewXm.on_click = [this] { TreeViewXmClick(); };
  RzPageControl1.on_change = [this] { RzPageControl1Change(); };
  TreeViewQf.on_click = [this] { TreeViewQfClick(); };
  TreeViewCs.on_click = [this] { TreeViewCsClick(); };
  TreeViewZjCs.on_click = [this] { TreeViewZjCsClick(); };
  TreeViewQt.on_click = [this] { TreeViewQtClick(); };
  TreeViewJrg.on_click = [this] { TreeViewJrgClick(); };
  RzPageControl2.on_change = [this] { RzPageControl2Change(); };
  RzPageControl3.on_change = [this] { RzPageControl3Change(); };
  RzPageControl4.on_change = [this] { RzPageControl4Change(); };
  RzPageControl5.on_change = [this] { RzPageControl5Change(); };
  // A press refills the details of the pressed row; moving with the keyboard does not.
  DBGridEhFb.on_mouse_down = [this] { DBGridEhFbMouseDown(); };
  DBGridEhCs.on_mouse_down = [this] { DBGridEhCsMouseDown(); };
  DBGridEhZyXm.on_mouse_down = [this] { DBGridEhZyXmMouseDown(); };
  DBGridEhCl.on_mouse_down = [this] { DBGridEhClMouseDown(); };
}

// The connection closes before the staging folder is let go of.
BrowseWindow::~BrowseWindow() { SqConXm.close(); }

// Names the query behind a sheet. kSm is shown in a memo and kNone is no sheet, so both give null,
// and callers have to test the result before using it.
platform::forms::QueryRowSource* BrowseWindow::SheetQuery(Sheet sheet) {
  switch (sheet) {
    case Sheet::kQfstd: return &FDQueryQfstd;
    case Sheet::kQf: return &FDQueryQf;
    case Sheet::kFb: return &FDQueryFb;
    case Sheet::kCs: return &FDQueryCs;
    case Sheet::kZyXm: return &FDQueryZyXm;
    case Sheet::kQtcs: return &FDQueryQtcs;
    case Sheet::kQt: return &FDQueryQt;
    case Sheet::kJrg: return &FDQueryJrg;
    case Sheet::kCl: return &FDQueryCl;
    case Sheet::kPbCl: return &FDQueryPbCl;
    case Sheet::kZgCl: return &FDQueryZgCl;
    case Sheet::kFbrCl: return &FDQueryFbrCl;
    case Sheet::kCbrCl: return &FDQueryCbrCl;
    case Sheet::kXmInfo: return &FDQueryXmInfo;
    case Sheet::kXmfy: return &FDQueryXmfy;
    case Sheet::kQtXx: return &FDQueryQtXx;
    case Sheet::kQtFy: return &FDQueryQtFy;
    case Sheet::kSm:
    case Sheet::kNone: return nullptr;
  }
  // Reached only by a value that the switch does not name; the cases above return by themselves.
  return nullptr;
}

Sheet BrowseWindow::SheetOf(const TabSheet* page) const {
  for (int i = 0; i < kSheetCount; ++i) {
    // The null test keeps a missing page from matching an empty entry of the array; the result is
    // then kNone.
    if (pages_[i] == page && page != nullptr) return static_cast<Sheet>(i);
  }
  return Sheet::kNone;
}

// Closing the queries is what makes the sheets load again, since RzPageControl1Change leaves an
// active query alone. With 1 the connection is closed too, as a new load needs; ChooseSelectedNode
// passes 0, because it goes on to read from the same database.
void BrowseWindow::CloseQueries(int disconnect) {
  if (disconnect == 1) SqConXm.close();
  for (platform::forms::QueryRowSource* query :
       {&FDQueryQfstd, &FDQueryQf, &FDQueryFb, &FDQueryCs, &FDQueryQtcs, &FDQueryQt, &FDQueryJrg, &FDQueryCl,
        &FDQueryPbCl, &FDQueryZgCl, &FDQueryFbrCl, &FDQueryCbrCl, &FDQueryXmInfo, &FDQueryXmfy, &FDQueryQtXx,
        &FDQueryQtFy, &FDQueryZyXm}) {
    query->Close();
  }
}

// Nodes and ids are dropped together, since entry i of NodeProjectIds belongs to node i. The
// chosen id goes as well, so no later query asks for a unit of the former project.
void BrowseWindow::ClearProjectTree() {
  TreeViewXm.Clear();
  NodeProjectIds.clear();
  SelectedProjectId.clear();
}

// Returns the staging folder once it has been prepared, even if the import then throws, and an
// empty string when the load stops earlier. The folder alone is therefore no sign of success;
// LoadOk is. It is not reset at the start here, so the caller has to do that.
std::string BrowseWindow::LoadExchangeFile(const std::string& path, int slot) {
  // A call made while a load is running leaves before the error state is reset, so the result of
  // the running load is not disturbed.
  if (loading_) return {};
  RunningScope loading(loading_);
  std::string prepared;
  load_error_.clear();
  staging_unavailable_ = false;

  XmlDoc = std::make_unique<platform::xml::Document>(platform::xml::Document::New("1.0"));
  // This check, the parse and the root test return with the earlier project's tree, queries and
  // connection untouched; only XmlDoc has been replaced by then.
  if (const platform::FileCheck file = platform::CheckReadableFile(path); !file) {
    ShowLoadError(file.message, platform::ui::Icon::kError);
    return {};
  }
  std::string parse_error;
  if (!XmlDoc->LoadLargeFile(path, &parse_error)) {
    ShowLoadError(parse_error, platform::ui::Icon::kError);
    return {};
  }
  const platform::xml::Node root = XmlDoc->Root();
  // A file of the other standard can be well-formed XML, so the name of the root element decides.
  // The message is stored as well as shown, because LoadForBrowse reports it to its caller.
  if (root.Name() != standard_.root_element) {
    load_error_ = standard_.wrong_root_message;
    platform::ui::ShowMessage(standard_.wrong_root_message);
    return {};
  }

  // From here on the window shows nothing of the earlier file, and nobody holds its database.
  CloseQueries(1);
  // An optional hook, called after this window's own connection is closed and before the folder is
  // held and prepared.
  if (on_release_staging) on_release_staging();
  try {
    // Inside the try, so an exception raised here ends in the handler below. The folder is not
    // prepared by then, and the returned string is empty.
    const std::string project_name = RequiredAttribute(root, standard_.project_name_attribute);
    std::string folder = staging::StagingFolderPath(project_name, slot);
    // Hold may answer with another folder than the one asked for, and this call stores it in
    // folder. The steps below have to use that variable and not work the path out again.
    if (!HoldStagingFolder(folder)) return {};
    int not_written = 0;
    switch (staging::PrepareStagingFolder(folder, &not_written)) {
      case staging::StagingPrepared::kNotWritable:
        ClearProjectTree();
        staging_unavailable_ = true;
        // The system's warning, then the folder and the operating system's reason.
        ShowLoadError(std::string(kStagingNotWritable) + "（" + platform::ShownPath(folder) + "：" +
                          platform::SystemReasonText(not_written) + "）",
                      platform::ui::Icon::kWarning);
        return {};
      case staging::StagingPrepared::kNoTemplate:
        ClearProjectTree();
        ShowLoadError(std::string(kNoStagingTemplate) + platform::ShownPath(staging::StagingTemplatePath()),
                      platform::ui::Icon::kError);
        return {};
      case staging::StagingPrepared::kReady:
        break;
    }
    StagingDir = folder;
    // From here on the folder is returned whatever the import does, so LoadForBrowse can name the
    // folder and database even for a failed import.
    prepared = folder;
    ImportProject(staging::StagingDbPath(folder), root);
  } catch (const std::exception& error) {
    // The unit's transaction has rolled back on the way out; nothing of this load is shown.
    ShowProgress("", "", 0, 0, 0, kProgressClose);
    // Keeps LoadForBrowse from building a tree out of a database whose import broke off.
    LoadOk = 0;
    CloseQueries(1);
    ClearProjectTree();
    // A staging database that the disk under it takes no more of (full, failing) is the staging folder's
    // failure, not the file's: the message names the database and the reason.
    staging_unavailable_ = platform::db::IsDiskFailure(error);
    ShowLoadError(std::string(kLoadFailed) + error.what(), platform::ui::Icon::kError);
    return prepared;
  }
  // Reached when the import threw nothing. A value other than 1 still means that there is nothing
  // to show, so the window is emptied without the closing message.
  if (LoadOk == 1) {
    platform::ui::ShowMessage(kLoadDone);
  } else {
    CloseQueries(1);
    ClearProjectTree();
  }
  return prepared;
}

bool BrowseWindow::HoldStagingFolder(std::string& folder) {
  try {
    // The variable is assigned only when Hold returns; if it throws, folder keeps the path asked
    // for.
    folder = staging_hold_.Hold(folder);
    return true;
  } catch (const std::exception& refused) {
    // In use by another window (or no lock to be had): its folder is left alone, this window is empty.
    ClearProjectTree();
    load_error_ = refused.what();
    staging_unavailable_ = true;
    platform::ShowLockRefusal(load_error_);
    return false;
  }
}

// Stores the text before showing it, so the caller of LoadForBrowse gets the same words that the
// user saw.
void BrowseWindow::ShowLoadError(const std::string& text, platform::ui::Icon icon) {
  load_error_ = text;
  platform::ui::MessageBox(text, "错误", icon);
}

// Runs a load and gathers its outcome in one value. The tree is built here and not in
// LoadExchangeFile, so it is filled after that function has closed its message and returned.
BrowseLoad BrowseWindow::LoadForBrowse(const std::string& path, int slot) {
  BrowseLoad load;
  load.standard = standard_.window;
  if (loading_) return load;
  // Needed because LoadExchangeFile returns early without touching LoadOk. If a good load were
  // followed by a file with the wrong root, the 1 left over from the first would report the second
  // as loaded.
  LoadOk = 0;
  load.staging_dir = LoadExchangeFile(path, slot);
  // Left unset without a folder, so a path is given only when there is a prepared database behind
  // it.
  if (!load.staging_dir.empty()) load.staging_db = staging::StagingDbPath(load.staging_dir);
  if (LoadOk == 1) BuildTree(load.staging_dir);
  load.loaded = LoadOk == 1;
  load.error = load_error_;
  load.staging_unavailable = staging_unavailable_;
  return load;
}

// Reads the 序号 of a node from the tree table. An index out of range, the id "0", a closed
// connection and a missing row all give an empty text, which NodeIndexByName takes as no serial to
// compare.
std::string BrowseWindow::NodeSerial(std::size_t index) {
  if (index >= NodeProjectIds.size() || NodeProjectIds[index] == "0" || !SqConXm.is_open()) return {};
  platform::db::DataSet row;
  row.open(SqConXm,
           "select 序号 from " + platform::db::QuoteIdentifier(standard_.tree_table) + " where 工程ID=?",
           {platform::db::Value(NodeProjectIds[index])});
  row.first();
  return row.eof() ? std::string() : row.field("序号").as_text();
}

void BrowseWindow::RzBitBtn1Click() {
  if (loading_) return;
  platform::ui::FileDialog dialog;
  dialog.default_ext = std::string(standard_.open_dialog.default_ext);
  dialog.filter = std::string(standard_.open_dialog.filter);
  dialog.filter_index = standard_.open_dialog.filter_index;
  const auto choice = platform::ui::OpenFile(dialog);
  // Cancelling leaves the window, including LoadOk, as it was.
  if (!choice) return;
  LoadOk = 0;
  // A path of blanks becomes empty here and ends the click without a message.
  const std::string path = platform::Trim(choice->path);
  if (path.empty()) return;
  // A path typed into the dialog may name nothing, a folder or a device: the user is told which.
  if (const platform::FileCheck file = platform::CheckReadableFile(path); !file) {
    platform::ui::MessageBox(file.message, "错误", platform::ui::Icon::kError);
    return;
  }
  // The path is shown before the load starts, so it stays in the box when the load fails.
  RzEdit1.text = path;
  LoadForBrowse(path, 0);
}

// Clears the ids but leaves the captions in the tree. A later choice of a node then finds its
// index beyond the end of NodeProjectIds, and ChooseSelectedNode returns without a query.
void BrowseWindow::FormClose() {
  if (SqConXm.is_open()) SqConXm.close();
  NodeProjectIds.clear();
  staging_hold_.Release();
}

// Converts the chosen id at the moment of the call. With no node chosen the text is empty and is
// bound as text, not as 0.
platform::db::Value BrowseWindow::ProjectIdValue() const { return IdValue(SelectedProjectId); }

// Finds the grid by its source instead of by a second table of sheets. Components that are not
// grids fail the cast, and detail grids cannot match because their sources are memory tables.
platform::forms::Grid* BrowseWindow::SheetGrid(Sheet sheet) {
  platform::forms::QueryRowSource* query = SheetQuery(sheet);
  for (const auto& component : components()) {
    auto* grid = dynamic_cast<platform::forms::Grid*>(component.get());
    if (grid != nullptr && query != nullptr && grid->source == query) return grid;
  }
  return nullptr;
}

// Loads the rows of one unit from a table. For 清单表, no fee standard and project "7", the condition
// is 工程ID=? with the integer 7; a fee standard "3" adds and 取费标准ID=? with the text "3".
void BrowseWindow::OpenUnitQuery(platform::forms::QueryRowSource& query, std::string_view table,
                                 std::string_view fee_standard_id, std::string_view project_id) {
  query.Close();
  std::string sql = "select rowid as id,* from " + platform::db::QuoteIdentifier(table) + " where 工程ID=?";
  // The values have to stand in the order of the question marks: the project first, then the fee
  // standard if there is one.
  std::vector<platform::db::Value> values{IdValue(project_id)};
  if (!fee_standard_id.empty()) {
    sql += " and 取费标准ID=?";
    values.emplace_back(fee_standard_id);
  }
  query.Open(SqConXm, sql + " order by Sort", std::move(values));
}

}  // namespace browse
