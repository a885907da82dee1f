#include "browse/readztb.h"

#include "browse/ztb_import.h"
#include "platform/ui.h"

namespace browse {

TFormReadZtb::TFormReadZtb() : BrowseWindow("TFormReadZtb", kRegionalStandard) {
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
  // A press on a main grid (after the pressed row became current) refills the details of that row;
  // moving with the keyboard does not.
  DBGridEhFb.on_mouse_down = [this] { RzPageControl2Change(); };
  DBGridEhCs.on_mouse_down = [this] { RzPageControl3Change(); };
  DBGridEhZyXm.on_mouse_down = [this] { RzPageControl5Change(); };
  DBGridEhCl.on_mouse_down = [this] { RzPageControl4Change(); };
  SetUpGrids(WindowStandard::kRegional);
}

void TFormReadZtb::FormShow() {
  NodeProjectIds.clear();
  RzPageControl1.SetActivePage(TabSheetQfstd);
}

void TFormReadZtb::FormClose() { CloseWindowData(); }

void TFormReadZtb::OpenZtbFile(const std::string& path) { OpenAndBuild(path); }

void TFormReadZtb::RzBitBtn1Click() {
  platform::ui::FileDialog dialog;
  dialog.default_ext = "gxtb";
  dialog.filter = "投标文件或控制价文件(*.GXTB)|*.GXTB|招标文件(*.GXZB)|*.GXZB|备案文件_区标准(*.XML)|*.XML";
  dialog.filter_index = 1;
  OpenChosenFile(dialog);
}

void TFormReadZtb::ImportProject(const std::string& database, platform::xml::Node root) {
  ImportZtbProject(SqConXm, database, root, LoadOk);
}

}  // namespace browse
