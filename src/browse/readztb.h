// TFormReadZtb: the browse window of the regional standard (root 建设项目). It loads a tender, bid,
// control-price or filing file into its staging database and shows it read-only: the project tree on
// the left, a page control of 18 sheets on the right, detail tables under four of them.
//
// Two callers: the electronic-bid window's browse command shows it modally (files chosen with its own
// open button); the pre-check window embeds two of them, calls FormShow, sets ViewerSlot and
// OwnerHandle, loads files through OpenZtbFile, reads StagingDir, NodeProjectIds and the components,
// and calls the handlers below directly.
#pragma once

#include <string>
#include <string_view>

#include "browse/browse_window.h"

namespace browse {

class TFormReadZtb : public BrowseWindow {
 public:
  TFormReadZtb();

  // ---- Loading (the pre-check window's road and the open button) ----
  // LoadOk := 0; LoadZtbXml(path); BuildProjectTree when LoadOk is 1. The caller sets ViewerSlot first.
  // Nothing happens while a load runs.
  void OpenZtbFile(const std::string& path);
  // The open button: the open dialog, then the load of the chosen file (slot 0).
  void RzBitBtn1Click();
  // Loads the file into a fresh staging database (BrowseWindow::LoadExchangeFile).
  void LoadZtbXml(const std::string& path) { LoadExchangeFile(path); }
  // Closes the sheet queries; with 1 also disconnects SqConXm.
  void CloseZtbQueries(int disconnect) { CloseQueries(disconnect); }
  // Show and close events: FormShow empties NodeProjectIds and makes 取费标准 the active sheet;
  // FormClose disconnects SqConXm and empties NodeProjectIds.
  void FormShow();
  void FormClose();

  // ---- The project tree and the sheets ----
  // Builds TreeViewXm and NodeProjectIds from 工程项目 of the folder's ztb.db, then chooses the first
  // node (TreeViewXmClick).
  void BuildProjectTree(const std::string& folder);
  // Chooses the selected node: closes every sheet query, sets SelectedProjectId, shows the 13 unit
  // sheets with 取费标准 active (a unit project) or the 5 project sheets with 建设项目信息 active, and
  // opens the active sheet.
  void TreeViewXmClick();
  // Opens the active sheet's query when it is closed (编制说明: reloads the memo). Nothing before a load.
  void RzPageControl1Change();
  // Rebuilds a fee-standard tree for SelectedProjectId: "取费标准" > "0" > the unit's 取费标准ID values;
  // selects "0".
  void BuildFeeStandardTree(platform::forms::TreeView& tree);
  // Clicks on the fee-standard trees: the sheet's query on the rows of the chosen fee standard ("0":
  // the unit as a whole; the top node chooses "0").
  void TreeViewQfClick();
  void TreeViewCsClick();
  void TreeViewZjCsClick();
  void TreeViewQtClick();
  void TreeViewJrgClick();

  // ---- The detail tables (the table of the active page, from the main grid's current row) ----
  void RzPageControl2Change();  // 分部分项
  void RzPageControl3Change();  // 单价措施
  void RzPageControl4Change();  // 材料价格
  void RzPageControl5Change();  // 主要清单: 工料机分析表 or 定额列表

  std::string TreeTable() const override { return "工程项目"; }
  void ChooseNode() override { TreeViewXmClick(); }
  void ChangeSheet() override { RzPageControl1Change(); }

 protected:
  void ImportProject(const std::string& database, platform::xml::Node root) override;
  void BuildTree(const std::string& folder) override { BuildProjectTree(folder); }

 private:
  void OpenContractorMaterials();
};

}  // namespace browse
