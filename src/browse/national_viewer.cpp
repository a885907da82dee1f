/*
 * Prepares the national-standard window when it is shown, by clearing the recorded node ids and
 * hiding the sheets it does without, and passes a file's root to ImportGbProject.
 */
#include "browse/national_viewer.h"

#include "browse/gb_import.h"

namespace browse {

TFormReadZtb_Gb::TFormReadZtb_Gb() : BrowseWindow("TFormReadZtb_Gb", kNationalStandard) {}

// Only visibility flags change, so the pages keep their places in the page control.
void TFormReadZtb_Gb::HideUnusedSheets() {
  for (platform::forms::TabSheet* page :
       {&TabSheetQtXx, &TabSheetQtFy, &TabSheetQfstd, &TabSheetFbrCl, &TabSheetCbrCl, &TabSheetJrg}) {
    page->tab_visible = false;
  }
  for (platform::forms::TreeView* tree : {&TreeViewQf, &TreeViewCs, &TreeViewZjCs, &TreeViewQt, &TreeViewJrg}) {
    tree->visible = false;
  }
}

void TFormReadZtb_Gb::FormShow() {
  NodeProjectIds.clear();
  HideUnusedSheets();
  RzPageControl1.SetActivePage(TabSheetQf);
}

void TFormReadZtb_Gb::ImportProject(const std::string& database, platform::xml::Node root) {
  ImportGbProject(SqConXm, database, root, LoadOk);
}

}  // namespace browse
