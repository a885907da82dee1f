// The export job's re-check of a control-price file it has just written from the recalculated sample.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks/check_report.h"
#include "export/export_checks.h"
#include "export/export_job.h"
#include "fixtures/recalculated_project.h"
#include "fixtures/scripted_ui.h"

namespace {

using platform::ui::Answer;
using xml_export::CheckResult;
using xml_export::ProjectExport;

// The checks before writing pass; the re-check is the system's; the result window records what it gets.
class SystemRecheckOnly : public xml_export::ExportChecks {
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
  CheckResult PrecheckBidFile(const ProjectExport& project, std::string_view file) override {
    // Only this check goes to the real implementation, so any difference found in the written file
    // comes from the system's own re-check.
    return xml_export::SystemExportChecks().PrecheckBidFile(project, file);
  }
  std::optional<std::string> RunTenderBidPrecheck(std::string_view, std::string_view) override { return {}; }
  void ShowCheckReport(std::string_view report, bool) override { shown.emplace_back(report); }
  void ShowFivePointResult(std::string_view) override {}
  std::vector<std::string> shown;
};

TEST(RecheckJob, TheWrittenFileIsRecheckedAndADifferenceShownWithoutStopping) {
  fixtures::RecalculatedProject project;
  xml_export::ExportRequest request;
  request.mode = BidFormMode::ControlPrice;
  request.root_folder = project.root().string() + "/";
  request.user_files_dir = request.root_folder + "用户文件";
  request.project_no = "CP1";
  // Performs one whole export with its own scripted dialogs and recorder, and returns the
  // re-check's report with the texts shown. Both runs save to the same out.gxtb, so the second
  // must also answer the question about overwriting.
  const auto run = [&](const xml_export::ExportSeams& seams, bool replace) {
    fixtures::ScriptedUi ui;
    ui.ExpectForm("TFormLoad", {"SpeedButton1"});
    ui.ExpectSaveFile("", request.root_folder + "out.gxtb");
    if (replace) ui.ExpectQuestion("是否覆盖原有文件？", Answer::kYes);
    ui.ExpectQuestion("是否继续导出招标控制价文件？", Answer::kYes);
    SystemRecheckOnly checks;
    const xml_export::ExportOutcome outcome = xml_export::ExportBidFile(request, checks, seams, "2020-01-02");
    EXPECT_TRUE(outcome.written);
    EXPECT_TRUE(outcome.handoff);
    EXPECT_EQ(ui.Messages().back(), "转换完毕!");
    // A re-check that did not take place yields this text, so it cannot be mistaken for a blank
    // report.
    return std::make_pair(outcome.recheck.value_or("(not run)"), checks.shown);
  };

  // As written, the recalculated sample adds up: the report is blank and not shown; only the main-item
  // notice of a control price is.
  const auto [as_written, shown_once] = run(xml_export::DefaultExportSeams(), false);
  EXPECT_TRUE(IsBlankReport(as_written)) << as_written;
  ASSERT_EQ(shown_once.size(), 1u);
  EXPECT_EQ(shown_once.front().find("[清标预检]"), std::string::npos) << shown_once.front();

  // A unit total set off while its indicator block is written is found in the saved file.
  xml_export::ExportSeams seams = xml_export::DefaultExportSeams();
  bool changed = false;
  // This replaces the default indicator writer for the run, so the run writes no indicator blocks
  // of its own. It serves as a hook into the document before it is saved.
  seams.write_indicators = [&](const xml_export::ExportContext&, xml_export::UnitContext&,
                               platform::xml::Node container, std::string_view) {
    // The writer may be called for several units. The flag limits the change to the first, so that
    // a single wrong total is looked for.
    if (changed) return;
    platform::xml::Node unit = container.Parent();
    unit.SetAttribute("总造价", "1");
    changed = true;
  };
  const auto [report, shown] = run(seams, true);
  // One changed total appears at two levels: in the unit, where 总造价=1 disagrees with the fee
  // summary, and in the 单项工程 above it.
  EXPECT_TRUE(report.starts_with("◇[单位工程] ")) << report;
  EXPECT_NE(report.find("：总造价=1  ■  费用汇总表投标报价="), std::string::npos) << report;
  EXPECT_NE(report.find("☆[单项工程] "), std::string::npos) << report;
  // The main-item notice of the first run appears again, and the re-check's report is the one
  // window more. It comes last and starts with the report itself, followed by the [清标预检] prompt.
  ASSERT_EQ(shown.size(), shown_once.size() + 1);
  EXPECT_TRUE(shown.back().starts_with(report + "\r\n\r\n[清标预检]提示：")) << shown.back();
}

TEST(RecheckJob, AFileThatCannotBeReadBackIsReportedNotPassed) {
  // A default project is enough, because the check must already fail on reading the file.
  const ProjectExport project;
  const CheckResult result = xml_export::SystemExportChecks().PrecheckBidFile(project, "/nonexistent/out.gxtb");
  // Not having run is kept apart from having found nothing: ran is false and the report says why,
  // where a blank report would look like a pass.
  EXPECT_FALSE(result.ran);
  EXPECT_TRUE(result.report.starts_with("清标预检未能读取文件：")) << result.report;
}

}  // namespace
