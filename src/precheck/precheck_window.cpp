/*
 * Builds the pre-check window, loads a bid and a tender file into two embedded viewers and shows
 * what the checks found. A load goes through LoadPath, which lets the viewer unpack the file and
 * then opens a read-only connection of this window on the viewer's staging database. RunPrecheck
 * reads those connections and fills the result tables, and ShowOutcome puts the counts on the
 * summary page. Pressing a result row or changing the page refreshes the solution memo and the
 * tender rows, and a double click locates the row in a viewer. The viewers exist from FormShow to
 * FormClose, and connections close before the staging they read is released.
 */
#include "precheck/precheck_window.h"

#include <exception>
#include <filesystem>

#include "common/settings.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/readable_file.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "precheck/result_grids.h"
#include "precheck/solutions.h"

namespace precheck {

using checks::compare::AddResultTables;
using checks::compare::TenderDataKind;

using platform::forms::Button;
using platform::forms::Edit;
using platform::forms::Grid;
using platform::forms::Label;
using platform::forms::Memo;
using platform::forms::PageControl;
using platform::forms::Panel;
using platform::forms::TabSheet;

namespace {

// Sets the parent by address, so the parent has to exist before the control that is placed in it.
// The component is returned by reference, which lets the constructor's initialisers create and
// place a control in one expression.
template <class T>
T& AddIn(platform::forms::Form& form, const char* name, std::string caption, platform::forms::Component& parent) {
  T& component = form.Add<T>(name);
  component.caption = std::move(caption);
  component.parent = &parent;
  return component;
}

// Opens a read-only connection on the staging database of a viewer's last successful load. A viewer
// that refused or failed the file leaves the connection closed, so that no file outside a staging
// folder is ever opened.
void ConnectToViewer(platform::db::Connection& connection, const browse::BrowseLoad& load) {
  // Closing comes before the test of the load, so a failed load cannot leave the connection on the
  // previous file's database.
  connection.close();
  // Leaves without a message; the caller notices the failure by asking the connection whether it
  // is open.
  if (!load.loaded || load.staging_db.empty()) return;
  try {
    connection.open(load.staging_db, platform::db::OpenMode::kReadOnly);
  } catch (const std::exception&) {
    // An exception from open ends here as two messages, one after the other, and does not reach
    // the button handler or RunPrecheck.
    platform::ui::ShowMessage("打开库出错");
    platform::ui::ShowMessage("导入工程库打开失败！");
  }
}

}  // namespace

// One of the two files: its edit box, viewer, slot, connection and dialog.
struct TFormZtbWty::Side {
  Edit& edit;
  // Refers to the owning pointer and not to the viewer, so a Side can be made while there is no
  // viewer; LoadFile and LoadWithoutDialog test it for null before they go on.
  std::unique_ptr<browse::TFormReadZtb>& viewer;
  int slot;
  platform::db::Connection& connection;
  const char* default_ext;
  const char* filter;
};

// Initialisers run in the order in which the class declares its members, not in the order written
// here, so a panel or sheet must be declared before the controls that name it as parent. The
// result and tender-data grids and RzMemo4 to RzMemo7 start without a parent, which the body sets.
// Names count as well: PrecheckSession finds the grid of MemTableFbW by replacing the prefix, as
// DBGridEhFbW, so a renamed grid or table breaks --locate.
TFormZtbWty::TFormZtbWty()
    : Form("TFormZtbWty"),
      RzPanel1(Add<Panel>("RzPanel1")),
      RzLabel1(AddIn<Label>(*this, "RzLabel1", "①导入投标文件：", RzPanel1)),
      RzEdit1(AddIn<Edit>(*this, "RzEdit1", {}, RzPanel1)),
      RzBitBtn1(AddIn<Button>(*this, "RzBitBtn1", "打开..", RzPanel1)),
      RzLabel2(AddIn<Label>(*this, "RzLabel2", "②导入招标文件：", RzPanel1)),
      RzEdit2(AddIn<Edit>(*this, "RzEdit2", {}, RzPanel1)),
      RzBitBtn2(AddIn<Button>(*this, "RzBitBtn2", "打开..", RzPanel1)),
      RzBitBtn3(AddIn<Button>(*this, "RzBitBtn3", "开始预检", RzPanel1)),
      RzPageControl1(Add<PageControl>("RzPageControl1")),
      TabSheetTb(RzPageControl1.AddPage("TabSheetTb", "浏览投标文件")),
      TabSheetZb(RzPageControl1.AddPage("TabSheetZb", "浏览招标文件")),
      TabSheetReHz(RzPageControl1.AddPage("TabSheetReHz", "④★预检结果汇总")),
      TabSheetDj(RzPageControl1.AddPage("TabSheetDj", "清单单价为零")),
      TabSheetJs(RzPageControl1.AddPage("TabSheetJs", "计算错误检查")),
      TabSheetZh(RzPageControl1.AddPage("TabSheetZh", "综合信息检查")),
      TabSheetQfW(RzPageControl1.AddPage("TabSheetQfW", "五统一取费检查")),
      TabSheetFbW(RzPageControl1.AddPage("TabSheetFbW", "清单项目符合性检查")),
      TabSheetCsW(RzPageControl1.AddPage("TabSheetCsW", "措施项目符合性检查")),
      TabSheetQtW(RzPageControl1.AddPage("TabSheetQtW", "其他项目符合性检查")),
      SpeedButton1(AddIn<Button>(*this, "SpeedButton1", "预检完成点击下方可查看详情", TabSheetReHz)),
      SpeedButton2(AddIn<Button>(*this, "SpeedButton2", "对投标文件、控制价文件、招标文件 检查错误：", TabSheetReHz)),
      SpeedButton3(AddIn<Button>(*this, "SpeedButton3", "投标文件和招标文件五统一 检查错误（需要导入招标文件）：",
                                 TabSheetReHz)),
      SpeedButton4(AddIn<Button>(*this, "SpeedButton4", "清单单价为零", TabSheetReHz)),
      SpeedButton5(AddIn<Button>(*this, "SpeedButton5", "计算错误检查", TabSheetReHz)),
      SpeedButton6(AddIn<Button>(*this, "SpeedButton6", "综合信息检查", TabSheetReHz)),
      SpeedButton7(AddIn<Button>(*this, "SpeedButton7", "五统一取费检查", TabSheetReHz)),
      SpeedButton8(AddIn<Button>(*this, "SpeedButton8", "清单项目符合性检查", TabSheetReHz)),
      SpeedButton9(AddIn<Button>(*this, "SpeedButton9", "措施项目符合性检查", TabSheetReHz)),
      SpeedButton10(AddIn<Button>(*this, "SpeedButton10", "其他项目符合性检查", TabSheetReHz)),
      RzLabel5(AddIn<Label>(*this, "RzLabel5", {}, TabSheetReHz)),
      RzLabel6(AddIn<Label>(*this, "RzLabel6", {}, TabSheetReHz)),
      RzLabel7(AddIn<Label>(*this, "RzLabel7", {}, TabSheetReHz)),
      RzLabel8(AddIn<Label>(*this, "RzLabel8", {}, TabSheetReHz)),
      RzLabel9(AddIn<Label>(*this, "RzLabel9", {}, TabSheetReHz)),
      RzLabel10(AddIn<Label>(*this, "RzLabel10", {}, TabSheetReHz)),
      RzLabel11(AddIn<Label>(*this, "RzLabel11", {}, TabSheetReHz)),
      DBGridEhDj(Add<Grid>("DBGridEhDj")),
      DBGridEhJs(Add<Grid>("DBGridEhJs")),
      DBGridEhZh(Add<Grid>("DBGridEhZh")),
      DBGridEhQfW(Add<Grid>("DBGridEhQfW")),
      DBGridEhFbW(Add<Grid>("DBGridEhFbW")),
      DBGridEhCsW(Add<Grid>("DBGridEhCsW")),
      DBGridEhQtW(Add<Grid>("DBGridEhQtW")),
      DBGridEhQfzW(Add<Grid>("DBGridEhQfzW")),
      DBGridEhFbzW(Add<Grid>("DBGridEhFbzW")),
      DBGridEhCszW(Add<Grid>("DBGridEhCszW")),
      DBGridEhQtzW(Add<Grid>("DBGridEhQtzW")),
      RzMemo1(AddIn<Memo>(*this, "RzMemo1", "参考解决方法：", TabSheetDj)),
      RzMemo2(AddIn<Memo>(*this, "RzMemo2", "参考解决方法：", TabSheetJs)),
      RzMemo3(AddIn<Memo>(*this, "RzMemo3", "参考解决方法：", TabSheetZh)),
      RzMemo4(Add<Memo>("RzMemo4")),
      RzMemo5(Add<Memo>("RzMemo5")),
      RzMemo6(Add<Memo>("RzMemo6")),
      RzMemo7(Add<Memo>("RzMemo7")),
      RzPageControl2(AddIn<PageControl>(*this, "RzPageControl2", {}, TabSheetQfW)),
      RzPageControl3(AddIn<PageControl>(*this, "RzPageControl3", {}, TabSheetFbW)),
      RzPageControl4(AddIn<PageControl>(*this, "RzPageControl4", {}, TabSheetCsW)),
      RzPageControl5(AddIn<PageControl>(*this, "RzPageControl5", {}, TabSheetQtW)),
      Tables(AddResultTables(*this)) {
  caption = "投标文件预检以及五统一检查";
  width = 1313;
  height = 639;
  // The two boxes hold the path of the loaded file, and RunPrecheck compares a request with them
  // to decide whether to load. Typing in them would break that link, so their text changes through
  // LoadPath.
  RzEdit1.read_only = true;
  RzEdit2.read_only = true;
  RzBitBtn1.hint = "打开投标文件或控制价文件";
  RzBitBtn2.hint = "打开招标文件";
  RzBitBtn3.hint = "对投标文件进行清标预检";

  // The result grids on their tabs; each comparison tab's memo and tender data on its small pages.
  const struct {
    Grid& grid;
    TabSheet& sheet;
    platform::forms::MemTable& table;
  } result_grids[] = {{DBGridEhDj, TabSheetDj, Tables.Dj},    {DBGridEhJs, TabSheetJs, Tables.Js},
                      {DBGridEhZh, TabSheetZh, Tables.Zh},    {DBGridEhQfW, TabSheetQfW, Tables.QfW},
                      {DBGridEhFbW, TabSheetFbW, Tables.FbW}, {DBGridEhCsW, TabSheetCsW, Tables.CsW},
                      {DBGridEhQtW, TabSheetQtW, Tables.QtW}};
  // The label's name is made from the grid's, such as HintDBGridEhDj, which keeps the names of the
  // hints distinct within the form.
  for (const auto& r : result_grids) {
    AddIn<Label>(*this, ("Hint" + r.grid.name()).c_str(), "提示：双击可定位到出现错误的位置", r.sheet);
    r.grid.parent = &r.sheet;
    SetUpResultGrid(r.grid, r.table);
  }
  const struct {
    PageControl& pages;
    Memo& memo;
    Grid& grid;
    platform::forms::MemTable& table;
  } detail_pages[] = {{RzPageControl2, RzMemo4, DBGridEhQfzW, Tables.QfzW},
                      {RzPageControl3, RzMemo5, DBGridEhFbzW, Tables.FbzW},
                      {RzPageControl4, RzMemo6, DBGridEhCszW, Tables.CszW},
                      {RzPageControl5, RzMemo7, DBGridEhQtzW, Tables.QtzW}};
  for (const auto& d : detail_pages) {
    // Cuts the prefix off the grid's name to name the two small pages: DBGridEhQfzW gives QfzW,
    // and so TabSheetJjQfzW and TabSheetSjQfzW.
    const std::string suffix = d.grid.name().substr(std::string("DBGridEh").size());
    TabSheet& solution = d.pages.AddPage("TabSheetJj" + suffix, "参考解决方法");
    TabSheet& data = d.pages.AddPage("TabSheetSj" + suffix, "招标文件数据");
    d.memo.parent = &solution;
    AddIn<Label>(*this, ("Hint" + d.grid.name()).c_str(), "提示：双击可定位到招标文件中对应的位置", data);
    d.grid.parent = &data;
    SetUpResultGrid(d.grid, d.table);
    // The solution page is in front at the start; the tender rows are one click behind it.
    d.pages.SetActivePage(solution);
  }
  for (Memo* memo : {&RzMemo1, &RzMemo2, &RzMemo3, &RzMemo4, &RzMemo5, &RzMemo6, &RzMemo7}) memo->read_only = true;
  // Each count stands beside its result button: a view of the window reads them together.
  for (const SummaryEntry& entry : Summary()) entry.label.belongs_to = &entry.button;
  // No run has ended yet, so no count may show. Summary can be used here because the controls and
  // tables it refers to were made by the initialisers.
  HideCounts();

  // The handlers capture this window's address, so the window has to stay where it was constructed
  // for as long as they can be called.
  on_show = [this] { FormShow(); };
  on_close = [this] { FormClose(); };
  RzBitBtn1.on_click = [this] { RzBitBtn1Click(); };
  RzBitBtn2.on_click = [this] { RzBitBtn2Click(); };
  RzBitBtn3.on_click = [this] { RzBitBtn3Click(); };
  RzPageControl1.on_change = [this] { RzPageControl1Change(); };
  const struct {
    Button& button;
    TabSheet& page;
  } summary[] = {{SpeedButton4, TabSheetDj},  {SpeedButton5, TabSheetJs},  {SpeedButton6, TabSheetZh},
                 {SpeedButton7, TabSheetQfW}, {SpeedButton8, TabSheetFbW}, {SpeedButton9, TabSheetCsW},
                 {SpeedButton10, TabSheetQtW}};
  // The capture binds to the tab sheet that s.page refers to, not to the local array, so it stays
  // valid after the constructor has returned.
  for (const auto& s : summary) s.button.on_click = [this, &page = s.page] { RzPageControl1.SetActivePage(page); };
  // Only the seven result grids get a press handler here. A tender-data grid shows what the result
  // row above it selected, so it needs just the double click.
  DBGridEhDj.on_mouse_down = [this] { DBGridEhDjMouseDown(); };
  DBGridEhJs.on_mouse_down = [this] { DBGridEhJsMouseDown(); };
  DBGridEhZh.on_mouse_down = [this] { DBGridEhZhMouseDown(); };
  DBGridEhQfW.on_mouse_down = [this] { DBGridEhQfWMouseDown(); };
  DBGridEhFbW.on_mouse_down = [this] { DBGridEhFbWMouseDown(); };
  DBGridEhCsW.on_mouse_down = [this] { DBGridEhCsWMouseDown(); };
  DBGridEhQtW.on_mouse_down = [this] { DBGridEhQtWMouseDown(); };
  DBGridEhDj.on_double_click = [this] { DBGridEhDjDblClick(); };
  DBGridEhJs.on_double_click = [this] { DBGridEhJsDblClick(); };
  DBGridEhZh.on_double_click = [this] { DBGridEhZhDblClick(); };
  DBGridEhQfW.on_double_click = [this] { DBGridEhQfWDblClick(); };
  DBGridEhQfzW.on_double_click = [this] { DBGridEhQfzWDblClick(); };
  DBGridEhFbW.on_double_click = [this] { DBGridEhFbWDblClick(); };
  DBGridEhFbzW.on_double_click = [this] { DBGridEhFbzWDblClick(); };
  DBGridEhCsW.on_double_click = [this] { DBGridEhCsWDblClick(); };
  DBGridEhCszW.on_double_click = [this] { DBGridEhCszWDblClick(); };
  DBGridEhQtW.on_double_click = [this] { DBGridEhQtWDblClick(); };
  DBGridEhQtzW.on_double_click = [this] { DBGridEhQtzWDblClick(); };
}

// The connections close before the viewers let go of the staging folders they read.
TFormZtbWty::~TFormZtbWty() {
  // The body of a destructor runs before the members are destroyed, so this order holds wherever
  // the viewers are declared, and also when FormClose was not called.
  SqConXmtb.close();
  SqConXmzb.close();
}

// Hangs the viewer's tree panel and page control on a page of this window. The viewer keeps a
// reference to the connection in its callback, so the connection must live at least as long as the
// viewer.
void TFormZtbWty::EmbedViewer(browse::TFormReadZtb& viewer, TabSheet& sheet, platform::db::Connection& connection) {
  viewer.RzSizePanel1.parent = &sheet;
  viewer.RzPageControl1.parent = &sheet;
  // A reload replaces the staging database: this window's connection on it closes first.
  viewer.on_release_staging = [&connection] { connection.close(); };
  viewer.FormShow();
}

// Makes both viewers anew; before this call loads return at once, as there is no viewer to take
// the file. PrecheckSession calls it directly, since its window is never shown. The summary page
// comes to the front last.
void TFormZtbWty::FormShow() {
  BidViewer = std::make_unique<browse::TFormReadZtb>();
  EmbedViewer(*BidViewer, TabSheetTb, SqConXmtb);
  TenderViewer = std::make_unique<browse::TFormReadZtb>();
  EmbedViewer(*TenderViewer, TabSheetZb, SqConXmzb);
  RzPageControl1.SetActivePage(TabSheetReHz);
}

// Both connections close before either viewer is dropped, the same order as in the destructor.
// From here on the viewer pointers are null, and loads are refused until the next FormShow.
void TFormZtbWty::FormClose() {
  SqConXmtb.close();
  SqConXmzb.close();
  BidViewer.reset();
  TenderViewer.reset();
}

// The way in from the two open buttons. A load is refused while a run is under way, because it
// would replace the database the checks are reading. The counts are hidden before the dialog
// opens, so they stay hidden when the user cancels.
void TFormZtbWty::LoadFile(Side side) {
  if (running_ || !side.viewer) return;
  HideCounts();
  platform::ui::FileDialog dialog;
  dialog.default_ext = side.default_ext;
  dialog.filter = side.filter;
  // The index counts from 1 and picks the first description and pattern pair of the filter.
  dialog.filter_index = 1;
  const auto choice = platform::ui::OpenFile(dialog);
  if (!choice) return;
  LoadPath(side, choice->path);
}

// Both ways of loading meet here. A path that is empty after trimming or cannot be read returns
// before the box, the connection or the viewer is touched. Past that point the box keeps the path
// only if the connection opened, so a path in the box stands for a file the checks can read. The
// load is returned because RunPrecheck needs its staging_unavailable and error.
browse::BrowseLoad TFormZtbWty::LoadPath(const Side& side, const std::string& typed_path) {
  const std::string path = platform::Trim(typed_path);
  if (path.empty()) return {};
  // A path typed into the dialog may name nothing, a folder or a device: the user is told which.
  if (const platform::FileCheck file = platform::CheckReadableFile(path); !file) {
    platform::ui::MessageBox(file.message, "错误", platform::ui::Icon::kError);
    return {};
  }
  // Stores the trimmed path. A request with blanks around the same path does not equal this text,
  // and so RunPrecheck loads the file again.
  side.edit.text = path;
  // The viewer is about to replace its staging database, so this window's connection on the old
  // one has to go first.
  side.connection.close();
  browse::BrowseLoad load = side.viewer->OpenZtbFile(path, side.slot);
  ConnectToViewer(side.connection, load);
  // A file the viewer refused or could not load is not shown as the file under check.
  if (!side.connection.is_open()) side.edit.text.clear();
  return load;
}

// Gathers references to the window's own members, so a Side is cheap to make for each call and
// must not outlive the window. The filter offers two kinds of file here, the tender side one.
TFormZtbWty::Side TFormZtbWty::BidSide() {
  return {RzEdit1, BidViewer, 1, SqConXmtb, "gxtb", "投标文件或控制价文件(*.GXTB)|*.GXTB|备案文件_区标准(*.XML)|*.XML"};
}

TFormZtbWty::Side TFormZtbWty::TenderSide() {
  return {RzEdit2, TenderViewer, 0, SqConXmzb, "gxZb", "招标文件(*.GXZB)|*.GXZB"};
}

browse::BrowseLoad TFormZtbWty::LoadBidFile(const std::string& path) {
  return LoadWithoutDialog(BidSide(), path);
}
browse::BrowseLoad TFormZtbWty::LoadTenderFile(const std::string& path) {
  return LoadWithoutDialog(TenderSide(), path);
}

// LoadFile without the dialog, for a path that is already known. RunPrecheck loads its files
// before it sets up the RunningScope on running_, so this guard does not refuse the loads of the
// run itself.
browse::BrowseLoad TFormZtbWty::LoadWithoutDialog(const Side& side, const std::string& path) {
  if (running_ || !side.viewer) return {};
  HideCounts();
  return LoadPath(side, path);
}

void TFormZtbWty::RzBitBtn1Click() { LoadFile(BidSide()); }
void TFormZtbWty::RzBitBtn2Click() { LoadFile(TenderSide()); }

// The qualified name is needed: inside the class the plain name would find this method first and
// not the function of checks::compare.
void TFormZtbWty::DefineResultTables() { checks::compare::DefineResultTables(Tables); }

// The order is a contract. RunPrecheck builds the outcome's tabs by walking this list, and
// ShowOutcome pairs them with the labels by index, so a changed order changes both alike. The
// entries refer to the window's own controls and tables.
std::vector<TFormZtbWty::SummaryEntry> TFormZtbWty::Summary() {
  return {{SpeedButton4, RzLabel5, Tables.Dj},   {SpeedButton5, RzLabel6, Tables.Js},
          {SpeedButton6, RzLabel7, Tables.Zh},   {SpeedButton7, RzLabel8, Tables.QfW},
          {SpeedButton8, RzLabel9, Tables.FbW},  {SpeedButton9, RzLabel10, Tables.CsW},
          {SpeedButton10, RzLabel11, Tables.QtW}};
}

// Hides the labels but leaves their captions and the result tables alone. Each load that passes
// its guards calls this, as the counts belong to the files checked before.
void TFormZtbWty::HideCounts() {
  for (const SummaryEntry& entry : Summary()) entry.label.visible = false;
}

// An outcome whose checks did not run to their end changes neither the counts nor the page.
// Otherwise the label at each index takes the caption of the tab at that index: three rows in
// Tables.Js give SpeedButton5's label the caption 检查错误汇总：3. The loop stops at the shorter of the
// two lists.
void TFormZtbWty::ShowOutcome(const PrecheckOutcome& outcome) {
  if (!outcome.ran) return;
  const std::vector<SummaryEntry> summary = Summary();
  for (std::size_t i = 0; i < summary.size() && i < outcome.tabs.size(); ++i) {
    summary[i].label.visible = true;
    summary[i].label.caption = outcome.tabs[i].count_caption;
  }
  RzPageControl1.SetActivePage(TabSheetReHz);
}

void TFormZtbWty::RzBitBtn3Click() {
  // The request repeats what the boxes hold, so RunPrecheck finds nothing to load and goes
  // straight to the checks. With an empty bid box the connection is closed, and RunChecks asks the
  // user to import a file.
  ShowOutcome(RunPrecheck(*this, {RzEdit1.text, RzEdit2.text}));
}

// Opening a result tab does the same as pressing its grid, so the memo and the tender rows match
// the table's current row before the user clicks one. The viewer pages and the summary page match
// no case and refresh nothing.
void TFormZtbWty::RzPageControl1Change() {
  const TabSheet* page = RzPageControl1.active_page();
  if (page == &TabSheetDj) DBGridEhDjMouseDown();
  if (page == &TabSheetJs) DBGridEhJsMouseDown();
  if (page == &TabSheetZh) DBGridEhZhMouseDown();
  if (page == &TabSheetQfW) DBGridEhQfWMouseDown();
  if (page == &TabSheetFbW) DBGridEhFbWMouseDown();
  if (page == &TabSheetCsW) DBGridEhCsWMouseDown();
  if (page == &TabSheetQtW) DBGridEhQtWMouseDown();
}

void TFormZtbWty::ShowSolutionOf(platform::forms::MemTable& result, Memo& memo) {
  // The path of the solutions file is worked out from the host program's folder on each call, so
  // nothing about it is kept in the window.
  ShowSolution(result, memo, SolutionsFile(HostExeFolder()));
}

// Refreshes both small pages of a comparison tab from the result table's current row.
// PrecheckSession relies on it: for MemTableFbzW:3 it presses row 3 of DBGridEhFbW, which fills
// FbzW through this method, and then double-clicks DBGridEhFbzW.
void TFormZtbWty::ShowTenderDataOf(platform::forms::MemTable& result, platform::forms::MemTable& data,
                                   TenderDataKind kind, Memo& memo) {
  FillTenderData(result, data, kind);
  ShowSolutionOf(result, memo);
}

void TFormZtbWty::DBGridEhDjMouseDown() { ShowSolutionOf(Tables.Dj, RzMemo1); }
void TFormZtbWty::DBGridEhJsMouseDown() { ShowSolutionOf(Tables.Js, RzMemo2); }
void TFormZtbWty::DBGridEhZhMouseDown() { ShowSolutionOf(Tables.Zh, RzMemo3); }
// The kind has to fit the pair of tables: the bill items and the measures share kItems, while the
// fees and the other items have their own.
void TFormZtbWty::DBGridEhQfWMouseDown() { ShowTenderDataOf(Tables.QfW, Tables.QfzW, TenderDataKind::kFees, RzMemo4); }
void TFormZtbWty::DBGridEhFbWMouseDown() { ShowTenderDataOf(Tables.FbW, Tables.FbzW, TenderDataKind::kItems, RzMemo5); }
void TFormZtbWty::DBGridEhCsWMouseDown() { ShowTenderDataOf(Tables.CsW, Tables.CszW, TenderDataKind::kItems, RzMemo6); }
void TFormZtbWty::DBGridEhQtWMouseDown() { ShowTenderDataOf(Tables.QtW, Tables.QtzW, TenderDataKind::kOther, RzMemo7); }

// A result grid locates in the bid viewer and a tender-data grid in the tender viewer. Both grids
// of a tab pass the same FindingGrid, so the target alone decides which file is shown.
void TFormZtbWty::DBGridEhDjDblClick() { LocateFinding(FindingGrid::kZeroPrices, Tables.Dj, BidTarget()); }
void TFormZtbWty::DBGridEhJsDblClick() { LocateFinding(FindingGrid::kCalculation, Tables.Js, BidTarget()); }
void TFormZtbWty::DBGridEhZhDblClick() { LocateFinding(FindingGrid::kGeneralInfo, Tables.Zh, BidTarget()); }
void TFormZtbWty::DBGridEhQfWDblClick() { LocateFinding(FindingGrid::kFees, Tables.QfW, BidTarget()); }
void TFormZtbWty::DBGridEhQfzWDblClick() { LocateFinding(FindingGrid::kFees, Tables.QfzW, TenderTarget()); }
void TFormZtbWty::DBGridEhFbWDblClick() { LocateFinding(FindingGrid::kBillItems, Tables.FbW, BidTarget()); }
void TFormZtbWty::DBGridEhFbzWDblClick() { LocateFinding(FindingGrid::kBillItems, Tables.FbzW, TenderTarget()); }
void TFormZtbWty::DBGridEhCsWDblClick() { LocateFinding(FindingGrid::kMeasures, Tables.CsW, BidTarget()); }
void TFormZtbWty::DBGridEhCszWDblClick() { LocateFinding(FindingGrid::kMeasures, Tables.CszW, TenderTarget()); }
void TFormZtbWty::DBGridEhQtWDblClick() { LocateFinding(FindingGrid::kOtherItems, Tables.QtW, BidTarget()); }
void TFormZtbWty::DBGridEhQtzWDblClick() { LocateFinding(FindingGrid::kOtherItems, Tables.QtzW, TenderTarget()); }

// The window lives for the length of the modal call. Its viewers are made by the on_show handler,
// and its destructor closes the connections when this function returns.
void ShowPrecheckWindow() {
  TFormZtbWty window;
  window.ShowModal();
}

}  // namespace precheck
