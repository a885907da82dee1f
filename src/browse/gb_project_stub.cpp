// The national project import until its loader lands: the staging database is opened and renumbered,
// nothing of the file is written yet.
#include "browse/gb_import.h"
#include "browse/ztb_import.h"
#include "common/db_helpers.h"
#include "platform/ui.h"

namespace browse {

void ImportGbProject(platform::db::Connection& connection, const std::string& database, platform::xml::Node,
                     int& load_ok) {
  if (!DbOpen(connection, database)) {
    platform::ui::ShowMessage("汇总库打开失败，请尝试重新计算！");
    return;
  }
  RenumberStagingRows(connection);
  load_ok = 1;
}

}  // namespace browse
