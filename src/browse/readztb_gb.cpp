#include "browse/readztb_gb.h"

#include "browse/gb_import.h"
#include "platform/ui.h"

namespace browse {

TFormReadZtb_Gb::TFormReadZtb_Gb() : BrowseWindow("TFormReadZtb_Gb", kNationalStandard) {
  on_show = [this] { FormShow(); };
  on_close = [this] { FormClose(); };
  RzBitBtn1.on_click = [this] { RzBitBtn1Click(); };
  TreeViewXm.on_click = [this] { TreeViewXmClick(); };
  RzPageControl1.on_change = [this] { RzPageControl1Change(); };
  TreeViewQf.on_click = [this] { TreeViewQfClick(); };
  TreeViewCs.on_click = [this] { TreeViewCsClick(); };
  TreeViewZjCs.on_click = [this] { TreeViewZjCsClick(); };
  TreeViewQt.on_click = [this] { TreeViewQtClick(); };
  TreeViewJrg.on_click = [this] { TreeViewJrgClick(); };
  RzPageControl2.on_change = [this] { RzPageControl2Change(); };
  RzPageControl3.on_change = [this] { RzPageControl3Change(); };
  RzPageControl4.on_change = [this] { RzPageControl4Change(); };
  RzPageControl5.on_change = [this] { RzPageControl5Change(); };
  DBGridEhFb.on_mouse_down = [this] { DBGridEhFbMouseDown(); };
  DBGridEhCs.on_mouse_down = [this] { DBGridEhCsMouseDown(); };
  DBGridEhZyXm.on_mouse_down = [this] { RzPageControl5Change(); };
  DBGridEhCl.on_mouse_down = [this] { RzPageControl4Change(); };
  SetUpGrids(WindowStandard::kNational);
}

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
