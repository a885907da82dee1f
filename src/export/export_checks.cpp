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
  constexpr OnFinding stop = OnFinding::kStop;
  constexpr OnFinding ask = OnFinding::kAsk;
  constexpr OnFinding own = OnFinding::kStopSilently;
  static const std::vector<CheckStep> steps = {
      // The preparation notes must be there.
      {.run = &E::CheckPreparationNotes, .tender = stop, .bid = stop, .control_price = stop,
       .rule = FindingRule::kNotEmpty, .show = ShowAs::kMessage, .text = "编制说明不能为空，请检查工程！"},
      // Every unit's fee setting must fit its tax method.
      {.run = &E::CheckTaxMethod, .tender = stop, .bid = stop, .control_price = stop,
       .rule = FindingRule::kNotEmpty, .text = "请检查以下工程取费！ \n\r\n\r", .bold_red = true},
      // The units' overview and features are rewritten; empty features (filing) or a faulty notes
      // sheet stop.
      {.run = &E::RefreshProjectFeatures, .tender = stop, .bid = stop, .control_price = stop,
       .rule = FindingRule::kFeatures, .text = "以下工程特征不能为空，请检查工程！ \n\r\n\r", .bold_red = true},
      // Unit-price measures: the check shows its own report.
      {.run = &E::CheckUnitPriceMeasures, .tender = own, .bid = own, .control_price = own,
       .rule = FindingRule::kNotEmpty, .show = ShowAs::kOwnWindow, .outside_filing_only = true},
      // Tender only: the fee format of the bill lists, the item codes, duplicate main materials and
      // duplicate provisional materials (the last asks).
      {.run = &E::CheckListFeeFormat, .tender = stop},
      {.run = &E::CheckItemCodes, .tender = stop, .text = "分部和措施清单：\r\n", .with_progress = true},
      {.run = &E::CheckMaterialDuplicates, .tender = stop, .text = "\r\n", .with_progress = true,
       .progress = "主要材料"},
      {.run = &E::CheckProvisionalMaterials, .tender = ask,
       .text = "\r\n甲方指定暂估价材料编码或名称有重复，请检查：\r\n", .question = "是否继续导出招标文件？",
       .with_progress = true, .progress = "甲方指定暂估价材料"},
      // Bid and control price: the tender material lists updated, then the fee values checked.
      {.run = &E::CheckTenderMaterialsAndFeeValues, .bid = ask, .control_price = ask,
       .question = "是否继续导出投标文件？"},
      // The tax rates: the bid asks, the others stop.
      {.run = &E::CheckTaxRates, .tender = stop, .bid = ask, .control_price = stop,
       .question = "是否继续导出投标文件？"},
      // Control price: the main items, always shown.
      {.run = &E::CheckMainItems, .control_price = ask, .rule = FindingRule::kAlways,
       .question = "是否继续导出招标控制价文件？"},
  };
  return steps;
}

}  // namespace xml_export
