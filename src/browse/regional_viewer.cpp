/*
 * Resets the regional window on show, with no node ids and 取费标准 active, and passes a loaded file's
 * root to ImportZtbProject.
 */
#include "browse/regional_viewer.h"

#include "browse/ztb_import.h"

namespace browse {

TFormReadZtb::TFormReadZtb() : BrowseWindow("TFormReadZtb", kRegionalStandard) {}

void TFormReadZtb::FormShow() {
  NodeProjectIds.clear();
  RzPageControl1.SetActivePage(TabSheetQfstd);
}

void TFormReadZtb::ImportProject(const std::string& database, platform::xml::Node root) {
  ImportZtbProject(SqConXm, database, root, LoadOk);
}

}  // namespace browse
