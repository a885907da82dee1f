// 五统一: the gates of the comparison run and the comparisons in their order.
#include "checks/compare/five_unified.h"

#include <string>

#include "platform/text.h"
#include "platform/ui.h"
#include "checks/compare/staging_rows.h"

namespace checks::compare {

namespace {

std::string ProjectNumber(platform::db::Connection& db) {
  const StagingRows rows = StagingRows::Read(db, "select 属性值 from 项目信息 where 属性名称='项目编号'");
  return rows.empty() ? std::string() : rows.At(0, 0).text;
}

}  // namespace

bool ComparesWithTender(std::string_view bid_path) {
  std::string text = platform::Trim(bid_path);
  const std::size_t dot = text.find('.');
  if (dot != std::string::npos) text.erase(0, dot + 1);
  return platform::AsciiUpper(text).find("GXTB") != std::string::npos;
}

void RunFiveUnifiedChecks(std::string_view bid_path, platform::db::Connection& bid, platform::db::Connection& tender,
                          const ResultTables& tables) {
  if (platform::AsciiUpper(platform::Trim(bid_path)).find(".GXZB") != std::string::npos) return;
  if (!tender.is_open()) {
    platform::ui::ShowMessage("五统一检查需要导入招标文件！");
    return;
  }
  const std::string tender_number = ProjectNumber(tender);
  const std::string bid_number = ProjectNumber(bid);
  if (tender_number != bid_number) {
    // Each of the first two lines ends in LF CR, as the message has always been written.
    platform::ui::ShowMessage("招标文件项目编号=" + tender_number + "\n\r投标文件项目编号=" + bid_number +
                              "\n\r请检查两个文件是否同一个项目！");
    return;
  }
  CompareBoqItems(bid, tender, "清单表", tables.FbW);
  CompareBoqItems(bid, tender, "措施表", tables.CsW);
  CompareOtherItems(bid, tender, tables.QtW);
  CompareProvisionalMaterials(bid, tender, tables.QtW);
  CompareDaywork(bid, tender, tables.QtW);
  CompareFees(bid, tender, tables.QfW);
}

}  // namespace checks::compare
