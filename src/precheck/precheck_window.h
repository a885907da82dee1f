// TFormZtbWty (投标文件预检以及五统一检查): checks a bid or control-price file on its own and against
// its tender file. Two embedded regional browse windows load the files into staging databases; the
// window reads them through connections of its own, read-only, and lists the findings in seven result
// tables, one per result tab.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "browse/regional_viewer.h"
#include "checks/compare/result_tables.h"
#include "platform/db/connection.h"
#include "platform/forms/controls.h"
#include "platform/forms/grid.h"
#include "platform/forms/mem_table.h"
#include "precheck/locate_finding.h"
#include "precheck/precheck_job.h"

namespace precheck {

class TFormZtbWty : public platform::forms::Form {
 public:
  TFormZtbWty();
  ~TFormZtbWty() override;

  // ---- Components ----
  platform::forms::Panel& RzPanel1;
  platform::forms::Label& RzLabel1;
  platform::forms::Edit& RzEdit1;  // the bid file's path
  platform::forms::Button& RzBitBtn1;
  platform::forms::Label& RzLabel2;
  platform::forms::Edit& RzEdit2;  // the tender file's path
  platform::forms::Button& RzBitBtn2;
  platform::forms::Button& RzBitBtn3;  // 开始预检
  platform::forms::PageControl& RzPageControl1;
  platform::forms::TabSheet& TabSheetTb;
  platform::forms::TabSheet& TabSheetZb;
  platform::forms::TabSheet& TabSheetReHz;
  platform::forms::TabSheet& TabSheetDj;
  platform::forms::TabSheet& TabSheetJs;
  platform::forms::TabSheet& TabSheetZh;
  platform::forms::TabSheet& TabSheetQfW;
  platform::forms::TabSheet& TabSheetFbW;
  platform::forms::TabSheet& TabSheetCsW;
  platform::forms::TabSheet& TabSheetQtW;
  // The summary page: headings SpeedButton1..3, the result buttons SpeedButton4..10 and their counts.
  platform::forms::Button& SpeedButton1;
  platform::forms::Button& SpeedButton2;
  platform::forms::Button& SpeedButton3;
  platform::forms::Button& SpeedButton4;
  platform::forms::Button& SpeedButton5;
  platform::forms::Button& SpeedButton6;
  platform::forms::Button& SpeedButton7;
  platform::forms::Button& SpeedButton8;
  platform::forms::Button& SpeedButton9;
  platform::forms::Button& SpeedButton10;
  platform::forms::Label& RzLabel5;
  platform::forms::Label& RzLabel6;
  platform::forms::Label& RzLabel7;
  platform::forms::Label& RzLabel8;
  platform::forms::Label& RzLabel9;
  platform::forms::Label& RzLabel10;
  platform::forms::Label& RzLabel11;
  // Result grids and the memos of their reference solutions.
  platform::forms::Grid& DBGridEhDj;
  platform::forms::Grid& DBGridEhJs;
  platform::forms::Grid& DBGridEhZh;
  platform::forms::Grid& DBGridEhQfW;
  platform::forms::Grid& DBGridEhFbW;
  platform::forms::Grid& DBGridEhCsW;
  platform::forms::Grid& DBGridEhQtW;
  platform::forms::Grid& DBGridEhQfzW;
  platform::forms::Grid& DBGridEhFbzW;
  platform::forms::Grid& DBGridEhCszW;
  platform::forms::Grid& DBGridEhQtzW;
  platform::forms::Memo& RzMemo1;
  platform::forms::Memo& RzMemo2;
  platform::forms::Memo& RzMemo3;
  platform::forms::Memo& RzMemo4;
  platform::forms::Memo& RzMemo5;
  platform::forms::Memo& RzMemo6;
  platform::forms::Memo& RzMemo7;
  // The small page controls of the comparison tabs: "参考解决方法" and "招标文件数据".
  platform::forms::PageControl& RzPageControl2;
  platform::forms::PageControl& RzPageControl3;
  platform::forms::PageControl& RzPageControl4;
  platform::forms::PageControl& RzPageControl5;
  // The eleven in-memory tables (MemTableDj ... MemTableQfzW).
  checks::compare::ResultTables Tables;

  // ---- State ----
  // Read-only connections on the staging databases; open only while a file of that side is loaded.
  platform::db::Connection SqConXmtb;                  // the bid or control-price file
  platform::db::Connection SqConXmzb;                  // the tender file
  std::unique_ptr<browse::TFormReadZtb> BidViewer;     // slot 1, embedded in TabSheetTb
  std::unique_ptr<browse::TFormReadZtb> TenderViewer;  // slot 0, embedded in TabSheetZb

  // ---- Handlers ----
  void FormShow();
  void FormClose();
  void RzBitBtn1Click();  // the bid file
  void RzBitBtn2Click();  // the tender file
  void RzBitBtn3Click();  // 开始预检: RunPrecheck on the files shown, its outcome shown
  void RzPageControl1Change();
  // The mouse-down handlers of the seven result grids: the reference solution of the current row, and
  // on the comparison tabs the tender's own row.
  void DBGridEhDjMouseDown();
  void DBGridEhJsMouseDown();
  void DBGridEhZhMouseDown();
  void DBGridEhQfWMouseDown();
  void DBGridEhFbWMouseDown();
  void DBGridEhCsWMouseDown();
  void DBGridEhQtWMouseDown();
  // The double clicks of the eleven grids: the current row's place in BidViewer (result grids) or
  // TenderViewer (tender-data grids).
  void DBGridEhDjDblClick();
  void DBGridEhJsDblClick();
  void DBGridEhZhDblClick();
  void DBGridEhQfWDblClick();
  void DBGridEhQfzWDblClick();
  void DBGridEhFbWDblClick();
  void DBGridEhFbzWDblClick();
  void DBGridEhCsWDblClick();
  void DBGridEhCszWDblClick();
  void DBGridEhQtWDblClick();
  void DBGridEhQtzWDblClick();

  // ---- Operations of the run ----
  // Loads a file into its viewer as the open buttons do after their dialog: the path trimmed, a path
  // that names no readable file refused with a message; the file's edit box shows it when it loaded.
  // The viewer's load is given back (not loaded when nothing was loaded at all).
  browse::BrowseLoad LoadBidFile(const std::string& path);
  browse::BrowseLoad LoadTenderFile(const std::string& path);
  void DefineResultTables();
  // A run that ended: each result button's count, then the summary page.
  void ShowOutcome(const PrecheckOutcome& outcome);
  // True while a run is under way: loading, running again and closing are refused meanwhile.
  bool Running() const { return running_; }

  // A result tab on the summary page: its button, its count label and its table, in the page's order.
  struct SummaryEntry {
    platform::forms::Button& button;
    platform::forms::Label& label;
    platform::forms::MemTable& table;
  };
  std::vector<SummaryEntry> Summary();

 private:
  friend PrecheckOutcome RunPrecheck(TFormZtbWty& window, const PrecheckRequest& request);
  struct Side;
  void LoadFile(Side side);
  browse::BrowseLoad LoadPath(const Side& side, const std::string& path);
  browse::BrowseLoad LoadWithoutDialog(const Side& side, const std::string& path);
  Side BidSide();
  Side TenderSide();
  void HideCounts();
  void EmbedViewer(browse::TFormReadZtb& viewer, platform::forms::TabSheet& sheet,
                   platform::db::Connection& connection);
  void ShowSolutionOf(platform::forms::MemTable& result, platform::forms::Memo& memo);
  void ShowTenderDataOf(platform::forms::MemTable& result, platform::forms::MemTable& data,
                        checks::compare::TenderDataKind kind, platform::forms::Memo& memo);
  // Where a double click shows its finding: the bid or the tender side.
  LocateTarget BidTarget() { return {RzPageControl1, TabSheetTb, BidViewer.get()}; }
  LocateTarget TenderTarget() { return {RzPageControl1, TabSheetZb, TenderViewer.get()}; }
  bool running_ = false;
};

// Shows the window modally; it frees its viewers and closes its connections when it closes.
void ShowPrecheckWindow();

}  // namespace precheck
