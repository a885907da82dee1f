// The run of the five-point pre-check and how its result is shown.
#include <exception>
#include <string>

#include "checks/check_report.h"
#include "checks/five_point.h"
#include "common/db_helpers.h"
#include "checks/scratch_store.h"
#include "platform/db/transaction.h"
#include "platform/ui.h"

namespace {

// Parts of the report are joined by LF CR LF CR, as the system has always written them.
constexpr std::string_view kPartSeparator = "\n\r\n\r";

void ShowFailure(const std::string& text) {
  platform::ui::MessageBox(text, "五统一预检", platform::ui::Icon::kError);
}

}  // namespace

std::string JoinFivePointReport(std::string_view facts, std::string_view items, std::string_view materials,
                                bool materials_compared) {
  std::string report(items);
  if (!facts.empty()) report = std::string(facts) + std::string(kPartSeparator) + report;
  if (!materials.empty()) {
    report += std::string(kPartSeparator) + "请检查以下材料信息：" + std::string(kPartSeparator) + std::string(materials);
  }
  // The hint explains the zero-price material findings.
  if (materials_compared && report.find("单价=0") != std::string::npos) {
    report += std::string(kPartSeparator) + "提示：材料单价=0为工程材料缺项或材料编码与招标不一致，请检查工程。";
  }
  return report;
}

namespace checks {

bool FivePointOutcome::HasFindings() const { return ran && !IsBlankReport(report); }

FivePointOutcome RunFivePoint(const FivePointRequest& request) {
  FivePointOutcome outcome;
  FivePointRun run;
  outcome.ran = run.Run(request.tender_file, request.bid_file, outcome.report);
  return outcome;
}

FivePointRun::~FivePointRun() {
  XmlDoc.reset();
  FDZtb.close();
}

bool FivePointRun::CreateScratchTables() {
  // A private in-memory database per run: nothing is left on disk, nothing is inherited.
  FDZtb.close();
  FDZtb.open_memory();
  for (const checks::ScratchTable& table : checks::ScratchTables()) {
    if (!DbCreateTableIn(FDZtb, "main", table.name, table.field_specs)) return false;
  }
  return true;
}

bool FivePointRun::Run(std::string_view tender_file, std::string_view bid_file, std::string& report) {
  report.clear();
  std::string facts;
  std::string materials;
  SkipEvaluationMaterials = 1;
  try {
    if (!CreateScratchTables()) {
      ShowFailure("工程库打开失败！");
      return false;
    }
  } catch (const std::exception& e) {
    ShowFailure(std::string("工程库打开失败！") + e.what());
    return false;
  }
  std::string error;
  if (!ImportTenderFile(tender_file, kTenderTag, &error) || !ImportTenderFile(bid_file, kBidTag, &error)) {
    FDZtb.close();
    ShowFailure(error);
    return false;
  }
  try {
    platform::db::Transaction transaction(FDZtb);
    facts = CompareProjectInfo();
    report = CompareTenderBidItems();
    if (SkipEvaluationMaterials == 0) materials = CompareMaterials();
    transaction.commit();
  } catch (const std::exception& e) {
    FDZtb.close();
    report.clear();
    ShowFailure(std::string("五统一预检出错：") + e.what());
    return false;
  }
  report = JoinFivePointReport(facts, report, materials, SkipEvaluationMaterials == 0);
  FDZtb.close();
  return true;
}

}  // namespace checks

void ShowFivePointResult(std::string_view report) {
  if (IsBlankReport(report)) {
    platform::ui::ShowMessage("检测完成，未发现五统一问题!");
    return;
  }
  ShowCheckReport(std::string(report) + std::string(kPartSeparator) +
                  "警告：请认真检查以上信息，如投标文件不响应招标文件，将有可能扣分或废标！" + std::string(kPartSeparator));
}
