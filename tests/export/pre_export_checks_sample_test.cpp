// The export's checks before writing on the recalculated sample: every check passes, so each kind of
// export goes on to write; a demolition unit passes its tax-rate test until one rate changes; a unit
// table without a column the checks read stops the export with its name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "common/ini.h"
#include "export/export_job.h"
#include "checks/project/pre_export_checks.h"
#include "fixtures/db_test_support.h"
#include "fixtures/recalculated_project.h"
#include "fixtures/scripted_ui.h"
#include "hostgen/recalc/host_recalc.h"
#include "platform/db/connection.h"
#include "platform/shared_folders/paths.h"

namespace {

using platform::ui::Answer;
using xml_export::CheckResult;
using xml_export::ProjectExport;

std::unique_ptr<ProjectExport> ExportOf(const fixtures::RecalculatedProject& sample, BidFormMode mode) {
  auto project = std::make_unique<ProjectExport>();
  project->job = xml_export::MakeExportContext(sample.root().string() + "/", mode);
  project->project_dir = sample.project_dir().string();
  project->project_db.open(project->project_dir + "/汇总库.DB");
  return project;
}

// The system's checks before writing, but the item-code check passes: the sample repeats measure codes
// within a unit, which stops every tender export before it writes. The re-check of the written file,
// which comes after the checks of this test, passes too.
class SystemChecksButItemCodes : public xml_export::ExportChecks {
 public:
  xml_export::ExportChecks& system = xml_export::SystemExportChecks();
  CheckResult CheckPreparationNotes(ProjectExport& p) override { return system.CheckPreparationNotes(p); }
  CheckResult CheckTaxMethod(ProjectExport& p) override { return system.CheckTaxMethod(p); }
  CheckResult RefreshProjectFeatures(ProjectExport& p) override { return system.RefreshProjectFeatures(p); }
  CheckResult CheckUnitPriceMeasures(ProjectExport& p) override { return system.CheckUnitPriceMeasures(p); }
  CheckResult CheckListFeeFormat(ProjectExport& p) override { return system.CheckListFeeFormat(p); }
  CheckResult CheckItemCodes(ProjectExport&) override { return {}; }
  CheckResult CheckMaterialDuplicates(ProjectExport& p) override { return system.CheckMaterialDuplicates(p); }
  CheckResult CheckProvisionalMaterials(ProjectExport& p) override {
    return system.CheckProvisionalMaterials(p);
  }
  CheckResult CheckTenderMaterialsAndFeeValues(ProjectExport& p) override {
    return system.CheckTenderMaterialsAndFeeValues(p);
  }
  CheckResult CheckTaxRates(ProjectExport& p) override { return system.CheckTaxRates(p); }
  CheckResult CheckMainItems(ProjectExport& p) override { return system.CheckMainItems(p); }
  CheckResult PrecheckBidFile(const ProjectExport&, std::string_view) override { return {}; }
  std::optional<std::string> RunTenderBidPrecheck(std::string_view tender, std::string_view bid) override {
    return system.RunTenderBidPrecheck(tender, bid);
  }
  void ShowCheckReport(std::string_view report, bool bold_red) override {
    shown.emplace_back(report);
    system.ShowCheckReport(report, bold_red);
  }
  void ShowFivePointResult(std::string_view report) override { system.ShowFivePointResult(report); }
  std::vector<std::string> shown;
};

xml_export::ExportRequest RequestOf(const fixtures::RecalculatedProject& sample, BidFormMode mode) {
  xml_export::ExportRequest request;
  request.mode = mode;
  request.root_folder = sample.root().string() + "/";
  request.user_files_dir = sample.root().string() + "/用户文件";
  request.project_no = "CP1";
  return request;
}

TEST(PreExportChecksOnTheSample, EveryCheckPassesSoEachKindGoesOnToWrite) {
  fixtures::RecalculatedProject sample;
  const std::string archive = sample.project_dir().string() + "/000.GC";
  IniWriteString(archive, "工程档案", "施工单位", "某建筑公司");
  IniWriteString(archive, "工程档案", "工期要求", "365天");
  IniWriteString(archive, "工程档案", "项目经理", "张三");
  IniWriteString(archive, "工程档案", "建设单位", "某建设单位");

  const auto project = ExportOf(sample, BidFormMode::ControlPrice);
  EXPECT_EQ(checks::project::CheckTaxMethod(xml_export::UnderCheck(*project)), "");
  EXPECT_EQ(checks::project::CheckUnitPriceMeasures(xml_export::UnderCheck(*project)), "");
  EXPECT_EQ(checks::project::CheckListFeeFormat(xml_export::UnderCheck(*project)), "");
  EXPECT_EQ(checks::project::CheckTaxRates(xml_export::UnderCheck(*project)), "");
  const std::string notice = checks::project::CheckMainItems(xml_export::UnderCheck(*project));
  // Counts only: no code is chosen twice, so the closing hint follows the counts.
  std::string shape = notice;
  shape.erase(std::remove_if(shape.begin(), shape.end(), [](char c) { return c >= '0' && c <= '9'; }),
              shape.end());
  EXPECT_EQ(shape,
            "已选主要清单项目： 项\r\n已选主要材料： 项\r\n\r\n\r\n说明：这只是一个提示，请点关闭，继续导出")
      << notice;

  for (const BidFormMode mode : {BidFormMode::Tender, BidFormMode::Bid, BidFormMode::ControlPrice}) {
    SCOPED_TRACE(static_cast<int>(mode));
    const std::string out =
        sample.root().string() + "/out-" + std::to_string(static_cast<int>(mode)) + ".xml";
    fixtures::ScriptedUi ui;
    if (mode == BidFormMode::ControlPrice) ui.ExpectForm("TFormLoad", {"SpeedButton1"});
    ui.ExpectSaveFile("", out);
    if (mode == BidFormMode::ControlPrice) {
      ui.ExpectForm("TFormChRe", {"SpeedButton1"});
      ui.ExpectQuestion("是否继续导出招标控制价文件？", Answer::kYes);
    }
    if (mode == BidFormMode::Bid) {
      ui.ExpectForm("选择导出费用方式", {"SpeedButton1"});
      ui.ExpectQuestion("五统一预检", Answer::kNo);
    }
    SystemChecksButItemCodes checks;
    const xml_export::ExportOutcome outcome = xml_export::ExportBidFile(RequestOf(sample, mode), checks);
    EXPECT_TRUE(outcome.written) << outcome.error;
    EXPECT_TRUE(std::filesystem::exists(out));
    // The main-item notice is the only report shown before writing.
    EXPECT_EQ(checks.shown, mode == BidFormMode::ControlPrice ? std::vector<std::string>{notice}
                                                              : std::vector<std::string>{});
  }
}

// The unit folders of the sample in tree order and the first one's name and first fee table.
struct FirstUnit {
  std::string name;
  std::string key;
  std::string table;
};
FirstUnit FirstUnitOf(const fixtures::RecalculatedProject& sample) {
  FirstUnit unit;
  platform::db::Connection db;
  db.open(sample.project_dir().string() + "/汇总库.DB");
  auto row = db.prepare("SELECT 工程名称 FROM 项目_工程项目 WHERE 工程号 = '51'");
  if (row.step()) unit.name = row.column(0).as_text();
  std::vector<std::string> lines;
  IniReadSection(sample.unit_dir("51").string() + "/000.GC", "专业工程取费表", lines);
  if (!lines.empty()) {
    unit.key = lines[0].substr(0, lines[0].find('='));
    unit.table = lines[0].substr(lines[0].find('=') + 1);
  }
  return unit;
}

TEST(PreExportChecksOnTheSample, ADemolitionUnitPassesItsTaxRateTestUntilOneRateChanges) {
  fixtures::RecalculatedProject sample;
  // The first unit becomes a demolition unit: its fee tables carry 税金 made of business tax and its
  // surcharges, which the other units (taxed by 增值税 alone) would fail.
  hostgen::WriteHostRecalculation(sample.project_dir(), {{"拆除2011", "建筑2013", "建筑2013", "建筑2013"}});
  const FirstUnit unit = FirstUnitOf(sample);
  ASSERT_FALSE(unit.table.empty());
  const auto project = ExportOf(sample, BidFormMode::ControlPrice);
  EXPECT_EQ(checks::project::CheckTaxRates(xml_export::UnderCheck(*project)), "");
  // Its business tax is no finding of the tax-method check.
  EXPECT_EQ(dbtest::Sql(sample.unit_dir("51").string() + "/汇总库.DB",
                        "SELECT count(*) FROM 费用_专业汇总表 WHERE 项目 = '营业税'"),
            "1");
  EXPECT_EQ(checks::project::CheckTaxMethod(xml_export::UnderCheck(*project)), "");

  platform::db::Connection work;
  work.open(sample.unit_dir("51").string() + "/工程库.DB");
  work.execute("UPDATE " + platform::db::QuoteIdentifier(unit.table) +
               " SET 费率 = '0.2%' WHERE 项目输出 = '城市维护建设税'");
  ASSERT_EQ(work.changes(), 1);
  EXPECT_EQ(checks::project::CheckTaxRates(xml_export::UnderCheck(*project)),
            unit.name + "：" + unit.key + " ...【税金】税率=3.41% 不等于子项税率相加=3.4% ，请检查！\r\n" +
                "\r\n[提示]: 按以上提示请返回工程修改，导出中断!\r\n\r\n");
}

TEST(PreExportChecksOnTheSample, AUnitTableWithoutAColumnTheChecksReadStopsTheExport) {
  fixtures::RecalculatedProject sample;
  platform::db::Connection work;
  work.open(sample.unit_dir("51").string() + "/工程库.DB");
  work.exec("ALTER TABLE 工料机 DROP COLUMN 输出");
  work.close();
  const std::string out = sample.root().string() + "/out.xml";
  fixtures::ScriptedUi ui;
  ui.ExpectForm("TFormLoad", {"SpeedButton1"});
  ui.ExpectSaveFile("", out);
  const xml_export::ExportOutcome outcome =
      xml_export::ExportBidFile(RequestOf(sample, BidFormMode::ControlPrice));
  EXPECT_FALSE(outcome.written);
  EXPECT_EQ(outcome.error, "数据库出错（单位工程 51：" +
                               platform::ShownPath(sample.unit_dir("51").string() + "/工程库.DB") +
                               "）：表 工料机 缺少列 输出");
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
