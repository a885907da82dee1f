// The browse window model that the regional window (TFormReadZtb) and the national one
// (TFormReadZtb_Gb) share: one layout with the same component names, the same private fields, the load
// of an exchange file into a fresh staging database, and the lazily opened sheet queries.
//
// A window variant supplies what differs: the root element, the project-name attribute and the refusal
// text of its standard (ExchangeStandard), and the import that fills the staging database
// (ImportProject). Everything a load does around the import is the model's own (LoadExchangeFile):
//   root test -> sheet queries closed, connection released -> staging folder held (its lock, which
//   another process's window on the same folder waits for or is refused by) -> staging folder rebuilt
//   from the template -> import -> "导入完成！" when LoadOk is 1.
// The window holds its staging folder until the next load takes another one, or until it closes.
// An error of the import (a missing attribute, a failed write: any exception) ends the load with one
// message, the progress window closed, LoadOk 0 and the tree emptied.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browse/detail_tables.h"
#include "browse/draw_rules.h"
#include "platform/db/connection.h"
#include "platform/db/data_set.h"
#include "platform/forms/controls.h"
#include "platform/forms/grid.h"
#include "platform/forms/mem_table.h"
#include "platform/forms/query_row_source.h"
#include "platform/forms/tree_view.h"
#include "platform/ui.h"
#include "platform/xml.h"
#include "staging/staging_folder.h"

namespace browse {

// The files the open button of a window offers.
struct OpenDialogFiles {
  std::string_view default_ext;
  std::string_view filter;
  int filter_index = 0;
};

// What tells the exchange standards apart when a file is opened.
struct ExchangeStandard {
  std::string_view root_element;            // the document element a file of the standard has
  std::string_view project_name_attribute;  // the root's attribute that names the staging folder
  std::string_view wrong_root_message;      // shown when the document element is another one
  std::string_view tree_table;              // the staging table of the project tree
  WindowStandard window;                    // the window's columns, details and drawing rules
  OpenDialogFiles open_dialog;              // what the window's open button asks for
};

inline constexpr ExchangeStandard kRegionalStandard{
    "建设项目", "项目名称", "该文件不属于区标准文件，请重新选择导入！", "工程项目", WindowStandard::kRegional,
    {"gxtb", "投标文件或控制价文件(*.GXTB)|*.GXTB|招标文件(*.GXZB)|*.GXZB|备案文件_区标准(*.XML)|*.XML", 1}};
inline constexpr ExchangeStandard kNationalStandard{
    "ConstructionProject", "Name", "该文件不属于国家标准文件，请重新选择导入！", "工程项目_Gb",
    WindowStandard::kNational, {"XML", "备案文件_国际(*.XML)|*.XML", 0}};

// Messages of the load.
inline constexpr std::string_view kLoadDone = "导入完成！";
inline constexpr std::string_view kStagingNotWritable = "错误: 目标工作库不可写,请重新选择!";
inline constexpr std::string_view kStagingDbOpenFailed = "汇总库打开失败，请尝试重新计算！";
inline constexpr std::string_view kNoStagingTemplate = "浏览用的模板库不存在或无法复制：";
inline constexpr std::string_view kLoadFailed = "导入出错：";

// The sheets of RzPageControl1, in page order: the 13 unit sheets, then the 5 project sheets.
enum class Sheet {
  kQfstd, kQf, kFb, kCs, kZyXm, kQtcs, kQt, kJrg, kCl, kPbCl, kZgCl, kFbrCl, kCbrCl,  // unit
  kXmInfo, kXmfy, kSm, kQtXx, kQtFy,                                                 // project
  kNone,
};
inline constexpr int kSheetCount = 18;
inline constexpr int kUnitSheetCount = 13;

// What a load gives back to its caller.
struct BrowseLoad {
  bool loaded = false;      // the import ran to its end and the project tree is built (LoadOk 1)
  std::string staging_dir;  // the staging folder this load filled; empty when none was prepared
  std::string staging_db;   // its database (ztb.db); empty with the folder
  std::string error;        // the message that stopped the load, as shown; empty when none did
  // The staging folder could not be had: its lock was refused (another window holds it beyond the
  // wait, or no lock can be taken), or it cannot be made or written (the template's copy, or the load
  // into it on a full disk). `error` says why; the file itself was never at fault.
  bool staging_unavailable = false;
  WindowStandard standard = WindowStandard::kRegional;  // the kind of exchange file the window reads
};

// A node of the project tree as the window shows it.
struct TreeEntry {
  std::string caption;
  std::string path;        // the captions from its top node down, joined by "/"
  std::optional<std::string> project_id;  // its entry of NodeProjectIds; none when the tree records none
  int level = 0;           // 0 for a top node
  std::vector<std::size_t> children;  // the indexes of its children in the tree's order
};

// A cell of a sheet's grid as the window draws it; a colour only where it differs from the grid's own.
struct SheetCell {
  std::string text;
  platform::forms::Alignment alignment = platform::forms::Alignment::kLeft;
  bool bold = false;
  std::optional<platform::forms::Color> color;
  std::optional<platform::forms::Color> background;
};

// What a sheet shows: its grid's columns and drawn rows, or for 编制说明 the memo's text.
struct SheetView {
  bool memo = false;
  std::string text;                     // the memo's text (memo only)
  std::string caption;                  // the caption of the panel above the grid (承包人主要材料: the
                                        // unit's price-adjustment method); empty on a sheet without one
  std::vector<std::string> titles;      // each column's title, its field's name where it has none
  std::vector<std::string> fields;      // each column's field
  std::vector<std::vector<SheetCell>> rows;
};

class BrowseWindow : public platform::forms::Form {
 public:
  ~BrowseWindow() override;

  // The window's show event (each window arranges its own sheets) and its close event, which
  // disconnects SqConXm, empties NodeProjectIds and lets go of the staging folder.
  virtual void FormShow() = 0;
  void FormClose();
  // The open button: the open dialog for the files of the window's standard; on a chosen name (blanks
  // around it removed) of an existing file: LoadOk := 0, the path into RzEdit1, then LoadForBrowse in
  // slot 0. A cancelled dialog, an empty name or a missing file does nothing.
  void RzBitBtn1Click();

  // ---- Components (the names the pre-check window and the scripts use) ----
  platform::forms::Panel& RzPanel1;
  platform::forms::Label& RzLabel1;
  platform::forms::Edit& RzEdit1;        // the path of the loaded file
  platform::forms::Button& RzBitBtn1;    // "打开.."
  platform::forms::Panel& RzSizePanel1;  // holds the project tree
  platform::forms::TreeView& TreeViewXm;
  platform::forms::PageControl& RzPageControl1;
  platform::forms::TabSheet& TabSheetQfstd;
  platform::forms::TabSheet& TabSheetQf;
  platform::forms::TabSheet& TabSheetFb;
  platform::forms::TabSheet& TabSheetCs;
  platform::forms::TabSheet& TabSheetZyXm;
  platform::forms::TabSheet& TabSheetQtcs;
  platform::forms::TabSheet& TabSheetQt;
  platform::forms::TabSheet& TabSheetJrg;
  platform::forms::TabSheet& TabSheetCl;
  platform::forms::TabSheet& TabSheetPbCl;
  platform::forms::TabSheet& TabSheetZgCl;
  platform::forms::TabSheet& TabSheetFbrCl;
  platform::forms::TabSheet& TabSheetCbrCl;
  platform::forms::TabSheet& TabSheetXmInfo;
  platform::forms::TabSheet& TabSheetXmfy;
  platform::forms::TabSheet& TabSheetSm;
  platform::forms::TabSheet& TabSheetQtXx;
  platform::forms::TabSheet& TabSheetQtFy;
  // The fee-standard trees on the left of five sheets.
  platform::forms::TreeView& TreeViewQf;
  platform::forms::TreeView& TreeViewCs;
  platform::forms::TreeView& TreeViewZjCs;
  platform::forms::TreeView& TreeViewQt;
  platform::forms::TreeView& TreeViewJrg;
  // The detail page controls under the grids of 分部分项, 单价措施, 材料价格 and 主要清单.
  platform::forms::PageControl& RzPageControl2;
  platform::forms::TabSheet& TabSheetGljFb;  // "工料机分析表"
  platform::forms::TabSheet& TabSheetDeFb;   // "定额信息"
  platform::forms::TabSheet& TabSheetXxlFb;  // "定额消耗量明细"
  platform::forms::PageControl& RzPageControl3;
  platform::forms::TabSheet& TabSheetGljCs;
  platform::forms::TabSheet& TabSheetDeCs;
  platform::forms::TabSheet& TabSheetXxlCs;
  platform::forms::PageControl& RzPageControl4;
  platform::forms::TabSheet& TabSheetCld;  // "工料机明细"
  platform::forms::PageControl& RzPageControl5;
  platform::forms::TabSheet& TabSheetGljZyXm;  // "工料机分析表"
  platform::forms::TabSheet& TabSheetZyXmDe;   // "定额列表"
  platform::forms::Memo& RzMemo1;     // 编制说明
  platform::forms::Panel& RzPanel13;  // the price-adjustment method over 承包人主要材料
  // The sheet grids, each showing its sheet's query (FDQueryQfstd in DBGridEhQfstd, ...).
  platform::forms::Grid& DBGridEhQfstd;
  platform::forms::Grid& DBGridEhQf;
  platform::forms::Grid& DBGridEhFb;
  platform::forms::Grid& DBGridEhCs;
  platform::forms::Grid& DBGridEhZyXm;
  platform::forms::Grid& DBGridEhQtcs;
  platform::forms::Grid& DBGridEhQt;
  platform::forms::Grid& DBGridEhJrg;
  platform::forms::Grid& DBGridEhCl;
  platform::forms::Grid& DBGridEhPbCl;
  platform::forms::Grid& DBGridEhZgCl;
  platform::forms::Grid& DBGridEhFbrCl;
  platform::forms::Grid& DBGridEhCbrCl;
  platform::forms::Grid& DBGridEhXmInfo;
  platform::forms::Grid& DBGridEhXmfy;
  platform::forms::Grid& DBGridEhQtXx;
  platform::forms::Grid& DBGridEhQtFy;
  // The detail tables under the grids and the grids that show them.
  platform::forms::MemTable& MemTableGljFb;
  platform::forms::MemTable& MemTableEhDeFFb;
  platform::forms::MemTable& MemTableEhXxlFb;
  platform::forms::MemTable& MemTableEhGljCs;
  platform::forms::MemTable& MemTableEhDeFCs;
  platform::forms::MemTable& MemTableEhXxlCs;
  platform::forms::MemTable& MemTableGljZyXm;
  platform::forms::MemTable& MemTableEhZyXmDe;
  platform::forms::MemTable& MemTableEhCld;
  platform::forms::Grid& DBGridEhGljFb;
  platform::forms::Grid& DBGridEhDeFFb;
  platform::forms::Grid& DBGridEhXxlFb;
  platform::forms::Grid& DBGridEhGljCs;
  platform::forms::Grid& DBGridEhDeFCs;
  platform::forms::Grid& DBGridEhXxlCs;
  platform::forms::Grid& DBGridEhGljZyXm;
  platform::forms::Grid& DBGridEhZyXmDe;
  platform::forms::Grid& DBGridEhCld;

  // ---- Fields ----
  std::unique_ptr<platform::xml::Document> XmlDoc;  // the document of the last load
  std::string StagingDir;  // folder of the last load whose folder could be prepared; no trailing separator
  int LoadOk = 0;          // 1 once the import ran to its end
  // The 工程ID of every node of TreeViewXm, entry i for the node of absolute index i.
  std::vector<std::string> NodeProjectIds;
  std::string SelectedProjectId;  // the 工程ID of the node chosen last
  std::uintptr_t OwnerHandle = 0;  // set by an embedding window; nothing here reads it

  // The connection on the staging database, open from a load until the next load or the close.
  platform::db::Connection SqConXm;
  // The sheet queries, opened lazily on SqConXm; read-only row sources of their grids.
  platform::forms::QueryRowSource FDQueryQfstd;
  platform::forms::QueryRowSource FDQueryQf;
  platform::forms::QueryRowSource FDQueryFb;
  platform::forms::QueryRowSource FDQueryCs;
  platform::forms::QueryRowSource FDQueryQtcs;
  platform::forms::QueryRowSource FDQueryQt;
  platform::forms::QueryRowSource FDQueryJrg;
  platform::forms::QueryRowSource FDQueryCl;
  platform::forms::QueryRowSource FDQueryPbCl;
  platform::forms::QueryRowSource FDQueryZgCl;
  platform::forms::QueryRowSource FDQueryFbrCl;
  platform::forms::QueryRowSource FDQueryCbrCl;
  platform::forms::QueryRowSource FDQueryXmInfo;
  platform::forms::QueryRowSource FDQueryXmfy;
  platform::forms::QueryRowSource FDQueryQtXx;
  platform::forms::QueryRowSource FDQueryQtFy;
  platform::forms::QueryRowSource FDQueryZyXm;

  // Runs at the start of every load, before the staging database is replaced: a window that keeps
  // its own connection on this window's ztb.db closes it here. (A file deleted while a connection
  // holds it keeps serving that connection its old rows.)
  std::function<void()> on_release_staging;

  // ---- Operations ----
  // Loads a file of the window's standard into a fresh staging database of the slot (the number at
  // the end of the staging folder's name: each of two embedded viewers has its own) and builds the
  // project tree when the import ran to its end. Reports by messages and gives back what the load
  // did; a load asked for while one runs does nothing and gives back an empty result.
  BrowseLoad LoadForBrowse(const std::string& path, int slot);
  // The 序号 of the node of that absolute index of TreeViewXm, read from the tree table by the node's
  // 工程ID: empty for a node that records "0" or none, or whose row has none.
  std::string NodeSerial(std::size_t index);
  // Closes the seventeen sheet queries; with 1, first empties and disconnects SqConXm.
  void CloseQueries(int disconnect);
  // Loads a file of the window's standard into a fresh staging database of the slot (see the file
  // comment), without building the tree. Reports by messages; LoadOk says whether the import ran to
  // its end. Gives back the staging folder it prepared (also kept in StagingDir); empty when it
  // prepared none, or while another load runs (which it leaves alone).
  std::string LoadExchangeFile(const std::string& path, int slot = 0);
  // True while a load runs: the handlers ignore commands meanwhile.
  bool Loading() const { return loading_; }

  // The sheet's tab sheet and query (null for 编制说明, which shows a memo).
  platform::forms::TabSheet& SheetPage(Sheet sheet) const { return *pages_[static_cast<int>(sheet)]; }
  platform::forms::QueryRowSource* SheetQuery(Sheet sheet);
  // The sheet's grid (null for 编制说明).
  platform::forms::Grid* SheetGrid(Sheet sheet);

  // The project tree's table (工程项目 or 工程项目_Gb).
  std::string_view TreeTable() const { return standard_.tree_table; }
  // The sheet of a page; Sheet::kNone when it is none of RzPageControl1's (or null).
  Sheet SheetOf(const platform::forms::TabSheet* page) const;

  // Reopens the query on the rows of one unit of one table, in Sort order, each with its rowid as
  // `id`: "select rowid as id,* from <table> where 工程ID=<project id> [and 取费标准ID=?] order by Sort".
  // The project id comes from NodeProjectIds (integers the staging database assigned); a fee-standard
  // id comes from the file and is bound as a text parameter. Moves to the first row.
  void OpenUnitQuery(platform::forms::QueryRowSource& query, std::string_view table, std::string_view fee_standard_id,
                     std::string_view project_id);

  // ---- The viewer's handlers (bound to the components; public for a window that drives a viewer) ----
  // Chooses the selected node of TreeViewXm: nothing when none is selected, its text is blank or it has
  // no id; else closes every sheet query, sets SelectedProjectId, shows the window's unit view (a node
  // of kind 定额) or project view, and opens the active sheet.
  void TreeViewXmClick();
  // Opens the active sheet's query when it is closed (编制说明: reloads the memo). Nothing before a load.
  void RzPageControl1Change();
  // Clicks on the fee-standard trees: the sheet's query on the rows of the chosen fee standard ("0":
  // the unit as a whole; the top node chooses "0"). An empty tree does nothing.
  void TreeViewQfClick() { FeeTreeClick(Sheet::kQf); }
  void TreeViewCsClick();
  void TreeViewZjCsClick() { FeeTreeClick(Sheet::kQtcs); }
  void TreeViewQtClick() { FeeTreeClick(Sheet::kQt); }
  void TreeViewJrgClick() { FeeTreeClick(Sheet::kJrg); }
  // The detail tables: the table of the active page refilled from the current row of the sheet's
  // query; nothing while that query is closed.
  void RzPageControl2Change();  // 分部分项
  void RzPageControl3Change();  // 单价措施
  void RzPageControl4Change();  // 材料价格
  void RzPageControl5Change();  // 主要清单: the first page, or the 定额列表
  // Presses on the main grids, after the pressed row became current: the details of that row.
  virtual void DBGridEhFbMouseDown() { RzPageControl2Change(); }
  virtual void DBGridEhCsMouseDown() { RzPageControl3Change(); }
  void DBGridEhZyXmMouseDown() { RzPageControl5Change(); }
  void DBGridEhClMouseDown() { RzPageControl4Change(); }

  // ---- What the window shows, as data (browse_view.cpp) ----
  // The nodes of TreeViewXm in the tree's order (index i is the node of absolute index i).
  std::vector<TreeEntry> ProjectTree() const;
  // The index of the first node, in the tree's order, whose caption path or 序号 is the text; nullopt
  // when none is.
  std::optional<std::size_t> NodeIndexByName(std::string_view name);
  // Chooses the node of that index as a click on it does; true when the sheet's tab shows afterwards.
  bool ChooseNodeShowing(std::size_t index, Sheet sheet);
  // Makes the sheet the active page, opens it as a change of page does, and gives what it shows (the
  // current cell left unmarked).
  SheetView ShowSheet(Sheet sheet);

  // ---- Bringing a row into view (browse_locate.cpp; the pre-check window's findings) ----
  // The absolute index of the first node of TreeViewXm whose id in NodeProjectIds is `project_id`.
  std::optional<std::size_t> NodeIndexOf(std::string_view project_id) const;
  // Selects the node of that absolute index and runs the tree's click; nothing when there is none.
  void ChooseNodeAt(std::size_t index);
  // Selects in the sheet's fee-standard tree the first node, in absolute order, whose text is `text`
  // as it stands (the selection stays when none is), then runs the tree's click.
  void ChooseFeeStandard(Sheet sheet, std::string_view text);
  // Makes the first row of the sheet's query, in its order, whose `column` is `text` (the whole value,
  // letter case significant) the current row. False, the current row kept, when none is or the query
  // is closed.
  bool LocateRow(Sheet sheet, std::string_view column, std::string_view text);

 protected:
  BrowseWindow(std::string class_name, const ExchangeStandard& standard);

  // Fills the staging database from the root element; sets LoadOk to 1 as its last step. Errors are
  // exceptions (the model turns them into the one message of a failed load).
  virtual void ImportProject(const std::string& database, platform::xml::Node root) = 0;

  // Builds the project tree of the staging folder after a finished load.
  virtual void BuildTree(const std::string& folder) = 0;
  // The window's view of a chosen node: which tabs show, where they stand, which sheet is active.
  virtual void ShowView(bool unit) = 0;
  // Opens the query of the sheet, which is closed, the window's way.
  virtual void OpenSheet(Sheet sheet) = 0;
  // The sheets both windows open alike: 分部分项, 材料价格, 甲方指定评标材料, 甲方指定暂估价材料,
  // 建设项目信息 and 单项工程汇总 (over the window's tree table); nothing for any other.
  void OpenSharedSheet(Sheet sheet);

  // ---- What both viewers' sheets share (browse_sheets.cpp, browse_layout.cpp) ----
  // The columns of the 承包人主要材料 grid: the 信息差额 set, else the 价格指数 set.
  void SetContractorColumns(bool price_information);

  // A sheet whose rows are divided by fee standard: its tree, its query and its table.
  struct FeeTreeSheet {
    platform::forms::TreeView* tree = nullptr;
    platform::forms::QueryRowSource* query = nullptr;
    std::string_view table;
  };
  FeeTreeSheet FeeTreeOf(Sheet sheet);
  // A click on the sheet's fee-standard tree: nothing when the tree is empty; no selection or the top
  // node chooses "0"; then the sheet's query on the rows of the chosen fee standard.
  void FeeTreeClick(Sheet sheet);

  // The column of the main-items query that names the table an item came from (清单表 or 措施表).
  static constexpr std::string_view kSourceTableColumn = "来源表";
  // Opens FDQueryZyXm on the unit's main items: the 项 rows of 清单表 and of 措施表 whose 主要清单 is 1,
  // those of 措施表 only with a fee standard when `measures_need_fee_standard`; 清单表 first, each in
  // Sort order, every row naming its table in kSourceTableColumn.
  void OpenMainItems(bool measures_need_fee_standard);
  // The columns of every grid and the drawing rules of the grids that have them, by the standard.
  void SetUpGrids();
  // The memo of 编制说明: 内容 of the first 编制表 row named 编制说明, else empty.
  void ShowCompileNotes();
  // Refills a detail table from a multi-line column of the query's current row; nothing while the
  // query is closed.
  static void SplitDetail(const platform::forms::QueryRowSource& query, platform::forms::MemTable& table,
                          std::string_view column, DetailKind kind);
  // Refills the 定额列表 (MemTableEhZyXmDe) with the quotas of the current main item: the 定额 rows
  // that follow the item in its own table (found by its table and KEY), its 描述 rows passed over.
  void FillQuotaList();

  // SelectedProjectId as a value to bind: the whole number it holds, else its text (which matches no
  // 工程ID).
  platform::db::Value ProjectIdValue() const;

  void SetRegionalColumns();
  void SetNationalColumns();

  // Empties the project tree and its ids (a failed load leaves the window empty).
  void ClearProjectTree();

  // What a tree node records in NodeProjectIds, from its row of the tree table.
  using NodeIdOf = std::string (*)(platform::db::DataSet& row, bool top_level);
  // Builds TreeViewXm and NodeProjectIds from a tree table (工程项目, 工程项目_Gb) of the folder's
  // ztb.db, opened on SqConXm: a row whose PARENT is 0 (or else whose LEVEL is 1) is a top node, and
  // every node is followed by its children, the rows whose PARENT is its KEY, in Sort order. Then the
  // first node is selected, the tree expanded and `choose` run. On a failure the tree and the ids are
  // emptied and nothing is chosen; a folder that cannot be opened shows "导入工程库打开失败！".
  void BuildTreeFrom(const std::string& folder, std::string_view table, NodeIdOf id_of,
                     const std::function<void()>& choose);
  // The common start of a click on TreeViewXm: nothing (nullopt) when no node is selected, its text is
  // blank or it has no id; else closes the sheet queries, sets SelectedProjectId from NodeProjectIds
  // and gives the node's kind, the Mark of the table's row with that 工程ID ("" when none).
  std::optional<std::string> ChooseSelectedNode(std::string_view table);

 private:
  // Shows the message that stops a load and keeps it for the load's result.
  void ShowLoadError(const std::string& text, platform::ui::Icon icon);

  // Holds the staging folder of the load, `folder` or, where that is another user's, this user's own
  // (staging::StagingFolderHold), which `folder` then names; the message that stops the load when it
  // cannot (another process holds the folder beyond the wait). False after that message.
  bool HoldStagingFolder(std::string& folder);

  const ExchangeStandard& standard_;
  std::array<platform::forms::TabSheet*, kSheetCount> pages_{};
  staging::StagingFolderHold staging_hold_;
  bool loading_ = false;
  std::string load_error_;  // the message that stopped the running or last load
  bool staging_unavailable_ = false;  // that message says why the staging folder could not be had
};

// The sheet of a page of RzPageControl1 by its caption ("取费标准"), Sheet::kNone when none.
Sheet SheetByCaption(std::string_view caption);
std::string_view SheetCaption(Sheet sheet);

}  // namespace browse
