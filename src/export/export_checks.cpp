#include "export/export_checks.h"

#include "checks/check_report.h"
#include "checks/five_point.h"
#include "checks/project/project_checks.h"
#include "export/fee_values.h"
#include "checks/project/pre_export_checks.h"
#include "export/preparation_notes.h"
#include "export/project_features.h"
#include "checks/recheck/precheck_bid_file.h"
#include "export/tender_materials.h"

namespace xml_export {

namespace {

// The system's checks: the export's own checks, the three project checks and the five-point pre-check
// of the compliance checks, and the result window.
class SystemChecks final : public ExportChecks {
 public:

  CheckResult CheckPreparationNotes(ProjectExport& project) override { return xml_export::CheckPreparationNotes(project); }
  CheckResult CheckTaxMethod(ProjectExport& project) override { return {checks::project::CheckTaxMethod(UnderCheck(project))}; }
  CheckResult RefreshProjectFeatures(ProjectExport& project) override { return xml_export::RefreshProjectFeatures(project); }
  CheckResult CheckUnitPriceMeasures(ProjectExport& project) override {
    return {checks::project::CheckUnitPriceMeasures(UnderCheck(project))};
  }
  CheckResult CheckListFeeFormat(ProjectExport& project) override { return {checks::project::CheckListFeeFormat(UnderCheck(project))}; }
  CheckResult CheckItemCodes(ProjectExport& project) override {
    CheckResult result;
    result.ran = checks::project::CheckItemCodes(project.project_db, project.project_dir, "预算_分部和措施表", result.report);
    return result;
  }
  CheckResult CheckMaterialDuplicates(ProjectExport& project) override {
    CheckResult result;
    result.ran = checks::project::CheckMaterialDuplicates(project.project_db, project.project_dir, result.report);
    return result;
  }
  CheckResult CheckProvisionalMaterials(ProjectExport& project) override {
    CheckResult result;
    result.ran = checks::project::CheckProvisionalMaterials(project.project_db, project.project_dir, result.report);
    return result;
  }
  // The materials are updated first; the fee values give the report the two share.
  CheckResult CheckTenderMaterialsAndFeeValues(ProjectExport& project) override {
    xml_export::CheckTenderMaterials(project);
    return xml_export::CheckFeeValues(project);
  }
  CheckResult CheckTaxRates(ProjectExport& project) override { return {checks::project::CheckTaxRates(UnderCheck(project))}; }
  CheckResult CheckMainItems(ProjectExport& project) override { return {checks::project::CheckMainItems(UnderCheck(project))}; }
  CheckResult PrecheckBidFile(const ProjectExport&, std::string_view file) override {
    std::string error;
    if (std::optional<std::string> report = checks::recheck::PrecheckBidFile(file, &error)) return {std::move(*report)};
    return {"清标预检未能读取文件：" + error + "\r\n", false};
  }
  std::optional<std::string> RunTenderBidPrecheck(std::string_view tender_file, std::string_view bid_file) override {
    checks::FivePointOutcome outcome = checks::RunFivePoint({std::string(tender_file), std::string(bid_file)});
    if (!outcome.ran) return std::nullopt;
    return std::move(outcome.report);
  }
  void ShowCheckReport(std::string_view report, bool bold_red) override {
    ::ShowCheckReport(report, {}, bold_red ? ReportStyle::kBoldRed : ReportStyle::kNormal);
  }
  void ShowFivePointResult(std::string_view report) override { ::ShowFivePointResult(report); }
};

}  // namespace

checks::project::ProjectUnderCheck UnderCheck(ProjectExport& project) {
  return {project.project_db, project.project_dir, project.job.IsBid()};
}

ExportChecks& SystemExportChecks() {
  static SystemChecks checks;
  return checks;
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
