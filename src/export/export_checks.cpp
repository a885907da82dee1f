#include "export/export_checks.h"

#include "platform/ui.h"

namespace xml_export {

namespace {

// The checks of the export whose code is not yet in the system pass; the reports are shown as a
// message until the result window is.
class SystemChecks final : public ExportChecks {
 public:
  CheckResult CheckPreparationNotes(ProjectExport&) override { return {}; }
  CheckResult CheckTaxMethod(ProjectExport&) override { return {}; }
  CheckResult RefreshProjectFeatures(ProjectExport&) override { return {}; }
  CheckResult CheckUnitPriceMeasures(ProjectExport&) override { return {}; }
  CheckResult CheckListFeeFormat(ProjectExport&) override { return {}; }
  CheckResult CheckItemCodes(ProjectExport&) override { return {}; }
  CheckResult CheckMaterialDuplicates(ProjectExport&) override { return {}; }
  CheckResult CheckProvisionalMaterials(ProjectExport&) override { return {}; }
  CheckResult CheckTenderMaterialsAndFeeValues(ProjectExport&) override { return {}; }
  CheckResult CheckTaxRates(ProjectExport&) override { return {}; }
  CheckResult CheckMainItems(ProjectExport&) override { return {}; }
  CheckResult PrecheckBidFile(const ProjectExport&, std::string_view) override { return {}; }
  std::optional<std::string> RunTenderBidPrecheck(std::string_view, std::string_view) override {
    return std::nullopt;
  }
  void ShowCheckReport(std::string_view report, bool) override {
    if (!IsBlankReport(report)) platform::ui::ShowMessage(report);
  }
  void ShowFivePointResult(std::string_view report) override {
    platform::ui::ShowMessage(IsBlankReport(report) ? std::string_view("检测完成，未发现五统一问题!") : report);
  }
};

}  // namespace

ExportChecks& SystemExportChecks() {
  static SystemChecks checks;
  return checks;
}

bool IsBlankReport(std::string_view report) {
  for (const char c : report) {
    if (static_cast<unsigned char>(c) > 0x20) return false;
  }
  return true;
}

const std::vector<CheckStep>& ExportCheckSteps() {
  using E = ExportChecks;
  constexpr OnFinding n = OnFinding::kNothing;
  constexpr OnFinding stop = OnFinding::kStop;
  constexpr OnFinding ask = OnFinding::kAsk;
  constexpr OnFinding own = OnFinding::kStopSilently;
  static const std::vector<CheckStep> steps = {
      {8, &E::CheckPreparationNotes, false, "", false, FindingRule::kNotEmpty, ShowAs::kMessage,
       "编制说明不能为空，请检查工程！", false, stop, stop, stop, ""},
      {9, &E::CheckTaxMethod, false, "", false, FindingRule::kNotEmpty, ShowAs::kResultWindow,
       "请检查以下工程取费！ \n\r\n\r", true, stop, stop, stop, ""},
      {10, &E::RefreshProjectFeatures, false, "", false, FindingRule::kFeatures, ShowAs::kResultWindow,
       "以下工程特征不能为空，请检查工程！ \n\r\n\r", true, stop, stop, stop, ""},
      {11, &E::CheckUnitPriceMeasures, true, "", false, FindingRule::kNotEmpty, ShowAs::kOwnWindow, "", false,
       own, own, own, ""},
      {12, &E::CheckListFeeFormat, false, "", false, FindingRule::kNotBlank, ShowAs::kResultWindow, "", false,
       stop, n, n, ""},
      {12, &E::CheckItemCodes, false, "", true, FindingRule::kNotBlank, ShowAs::kResultWindow,
       "分部和措施清单：\r\n", false, stop, n, n, ""},
      {12, &E::CheckMaterialDuplicates, false, "主要材料", true, FindingRule::kNotBlank, ShowAs::kResultWindow,
       "\r\n", false, stop, n, n, ""},
      {12, &E::CheckProvisionalMaterials, false, "甲方指定暂估价材料", true, FindingRule::kNotBlank,
       ShowAs::kResultWindow, "\r\n甲方指定暂估价材料编码或名称有重复，请检查：\r\n", false, ask, n, n,
       "是否继续导出招标文件？"},
      {13, &E::CheckTenderMaterialsAndFeeValues, false, "", false, FindingRule::kNotBlank, ShowAs::kResultWindow,
       "", false, n, ask, ask, "是否继续导出投标文件？"},
      {14, &E::CheckTaxRates, false, "", false, FindingRule::kNotBlank, ShowAs::kResultWindow, "", false, stop,
       ask, stop, "是否继续导出投标文件？"},
      {15, &E::CheckMainItems, false, "", false, FindingRule::kAlways, ShowAs::kResultWindow, "", false, n, n, ask,
       "是否继续导出招标控制价文件？"},
  };
  return steps;
}

}  // namespace xml_export
