// TFormReadZtb_Gb: the browse window of the national standard (root ConstructionProject), the twin of
// TFormReadZtb on the same model. Its open button loads a filing file (slot 0) through LoadGbXml.
#pragma once

#include <string>

#include "browse/browse_window.h"

namespace browse {

class TFormReadZtb_Gb : public BrowseWindow {
 public:
  TFormReadZtb_Gb();

  // The open button: the open dialog for national filing files, then the load of the chosen file.
  void RzBitBtn1Click();
  // Loads the file into a fresh staging database (BrowseWindow::LoadExchangeFile).
  void LoadGbXml(const std::string& path) { LoadExchangeFile(path); }
  // Closes the sheet queries; with 1 also disconnects SqConXm.
  void CloseGbQueries(int disconnect) { CloseQueries(disconnect); }

  void FormShow();
  void FormClose();

  // Builds the project tree from 工程项目_Gb of the folder's ztb.db.
  void BuildGbProjectTree(const std::string& folder);

 protected:
  void ImportProject(const std::string& database, platform::xml::Node root) override;
  void BuildTree(const std::string& folder) override { BuildGbProjectTree(folder); }
};

}  // namespace browse
