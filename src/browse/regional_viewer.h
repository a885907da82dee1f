// TFormReadZtb: the browse window of the regional standard (root 建设项目). It loads a tender, bid,
// control-price or filing file into its staging database and shows it read-only: the project tree on
// the left, a page control of 18 sheets on the right, detail tables under four of them.
//
// Two callers: the electronic-bid window's browse command shows it modally (files chosen with its own
// open button); the pre-check window embeds two of them, calls FormShow, sets OwnerHandle, loads
// files through OpenZtbFile in a slot of each, reads NodeProjectIds and the components, and calls the
// viewer's handlers (BrowseWindow: TreeViewXmClick, RzPageControl1Change, the fee-tree
// clicks, RzPageControl2Change ...) directly.
#pragma once

#include <string>
#include <string_view>

#include "browse/browse_window.h"

namespace browse {

class TFormReadZtb : public BrowseWindow {
 public:
  TFormReadZtb();

  // ---- Loading (the pre-check window's road and the open button) ----
  // LoadForBrowse: LoadOk := 0; the file loaded into the slot's staging folder; BuildProjectTree when
  // LoadOk is 1. Nothing happens while a load runs.
  BrowseLoad OpenZtbFile(const std::string& path, int slot) { return LoadForBrowse(path, slot); }
  // Loads the file into a fresh staging database (BrowseWindow::LoadExchangeFile).
  void LoadZtbXml(const std::string& path) { LoadExchangeFile(path); }
  // Closes the sheet queries; with 1 also disconnects SqConXm.
  void CloseZtbQueries(int disconnect) { CloseQueries(disconnect); }
  // The show event empties NodeProjectIds and makes 取费标准 the active sheet (the open button and
  // the close event are BrowseWindow's).
  void FormShow() override;

  // Builds TreeViewXm and NodeProjectIds from 工程项目 of the folder's ztb.db, then chooses the first
  // node (TreeViewXmClick).
  void BuildProjectTree(const std::string& folder);
  // Rebuilds a fee-standard tree for SelectedProjectId: "取费标准" > "0" > the unit's 取费标准ID values;
  // selects "0".
  void BuildFeeStandardTree(platform::forms::TreeView& tree);

 protected:
  void ImportProject(const std::string& database, platform::xml::Node root) override;
  void BuildTree(const std::string& folder) override { BuildProjectTree(folder); }
  // The 13 unit tabs with 取费标准 active, or the 5 project tabs with 建设项目信息 active.
  void ShowView(bool unit) override;
  void OpenSheet(Sheet sheet) override;

 private:
  void OpenContractorMaterials();
};

}  // namespace browse
