/*
 * Connects the window's show, close and open-button events to its own methods, offers the regional
 * file types for choice and hands the XML root to ImportZtbProject.
 */
#include "browse/readztb.h"

#include "browse/ztb_import.h"
#include "platform/ui.h"

namespace browse {

TFormReadZtb::TFormReadZtb() : BrowseWindow("TFormReadZtb", kRegionalStandard) {
  // These handlers capture this, so they must not outlive the window or be carried over to a copy.
  on_show = [this] { FormShow(); };
  on_close = [this] { FormClose(); };
  RzBitBtn1.on_click = [this] { RzBitBtn1Click(); };
}

void TFormReadZtb::FormShow() {
  NodeProjectIds.clear();
  RzPageControl1.SetActivePage(TabSheetQfstd);
}

void TFormReadZtb::FormClose() { CloseWindowData(); }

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
