// TFormReadZtb: the browse window of the regional standard (root 建设项目). It loads a tender, bid,
// control-price or filing file into its staging database and shows it read-only: the project tree on
// the left, a page control of 18 sheets on the right.
//
// Two callers: the electronic-bid window's browse command shows it modally (files chosen with its own
// open button); the pre-check window embeds two of them, calls FormShow, sets ViewerSlot and
// OwnerHandle, loads files through OpenZtbFile and reads StagingDir, NodeProjectIds and the components.
#pragma once

#include <string>

#include "browse/browse_window.h"

namespace browse {

class TFormReadZtb : public BrowseWindow {
 public:
  TFormReadZtb();

  // The pre-check window's load: LoadOk := 0; LoadZtbXml(path); BuildProjectTree when LoadOk is 1.
  // The caller sets ViewerSlot first. Nothing happens while a load runs.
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

  // Builds the project tree from 工程项目 of the folder's ztb.db.
  void BuildProjectTree(const std::string& folder);

 protected:
  void ImportProject(const std::string& database, platform::xml::Node root) override;
  void BuildTree(const std::string& folder) override { BuildProjectTree(folder); }
};

}  // namespace browse
