// TFormReadZtb_Gb: the browse window of the national standard (root ConstructionProject), the twin of
// TFormReadZtb on the same model. Its open button loads a filing file (slot 0) through LoadGbXml.
//
// What differs from the regional window: six sheets never show (取费标准, 计日工, 发包人材料, 承包人主要
// 材料, 项目其他信息, 项目其他费用) and the fee-standard trees never show, so the fee-divided sheets open
// on all rows of the unit; a 单项工程 node and the root record 工程ID "0" and show the lists of the whole
// construction project; 材料价格 and 甲方指定评标材料 move between the unit and the project view; the
// first detail sheet shows 子目单价计算, the consumption details 不计价材料; and a press on 分部分项 or
// 单价措施 re-arranges the detail sheets by the kind of the pressed row.
#pragma once

#include <string>

#include "browse/browse_window.h"

namespace browse {

class TFormReadZtb_Gb : public BrowseWindow {
 public:
  TFormReadZtb_Gb();

  // Loads the file into a fresh staging database (BrowseWindow::LoadExchangeFile).
  void LoadGbXml(const std::string& path) { LoadExchangeFile(path); }
  // Closes the sheet queries; with 1 also disconnects SqConXm.
  void CloseGbQueries(int disconnect) { CloseQueries(disconnect); }

  // FormShow hides the six sheets and the five fee-standard trees and starts on 费用汇总 (the open
  // button, for national filing files, and the close event are BrowseWindow's).
  void FormShow() override;

  // Builds the project tree from 工程项目_Gb of the folder's ztb.db: a root node and every node whose
  // row has an empty Mark (a 单项工程) record "0", a unit its 工程ID.
  void BuildGbProjectTree(const std::string& folder);
  // Presses on 分部分项 and 单价措施: a 定额 row offers its three detail sheets, any other row one sheet
  // titled "工料机消耗量明细" with its own 定额消耗量明细; then the details of the pressed row.
  void DBGridEhFbMouseDown() override;
  void DBGridEhCsMouseDown() override;

 protected:
  void ImportProject(const std::string& database, platform::xml::Node root) override;
  void BuildTree(const std::string& folder) override { BuildGbProjectTree(folder); }
  // The unit view (9 sheets, 费用汇总 active) or the project view (5 sheets, 建设项目信息 active),
  // 材料价格 and 甲方指定评标材料 moved to their place in it.
  void ShowView(bool unit) override;
  // Every sheet on all rows of the unit (no fee-standard trees here).
  void OpenSheet(Sheet sheet) override;

 private:
  // The six sheets that never show and the five trees, hidden (the show event and every node click).
  void HideUnusedSheets();
  // The detail sheets of a bill grid by the kind of its current row.
  void ArrangeBillDetails(const platform::forms::QueryRowSource& query, platform::forms::PageControl& details,
                          platform::forms::TabSheet& analysis, platform::forms::TabSheet& quota_info,
                          platform::forms::TabSheet& consumption);
};

}  // namespace browse
