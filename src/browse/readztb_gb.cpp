/*
 * Connects the national window's events to its methods: showing it resets the node ids and narrows
 * the shared model to the sheets in use, the button offers XML files, and the import goes to
 * ImportGbProject.
 */
#include "browse/readztb_gb.h"

#include "browse/gb_import.h"
#include "platform/ui.h"

namespace browse {

TFormReadZtb_Gb::TFormReadZtb_Gb() : BrowseWindow("TFormReadZtb_Gb", kNationalStandard) {
  on_show = [this] { FormShow(); };
  on_close = [this] { FormClose(); };
  RzBitBtn1.on_click = [this] { RzBitBtn1Click(); };
}

// Called on show and again from TreeViewXmClick; the pages are hidden, not removed, so they still
// count in page indexes.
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

void TFormReadZtb_Gb::FormClose() { CloseWindowData(); }

void TFormReadZtb_Gb::RzBitBtn1Click() {
  platform::ui::FileDialog dialog;
  dialog.default_ext = "XML";
  dialog.filter = "备案文件_国际(*.XML)|*.XML";
  dialog.filter_index = 0;
  OpenChosenFile(dialog);
}

void TFormReadZtb_Gb::ImportProject(const std::string& database, platform::xml::Node root) {
  ImportGbProject(SqConXm, database, root, LoadOk);
}

}  // namespace browse
