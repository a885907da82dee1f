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

// The items form the middle: facts go before them and materials behind, each joined by its own
// separator. Facts "A" without items give "A" and a trailing separator, while items "B" alone stay
// "B".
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

// A failed run gives false here too, so a caller must read ran to tell it from a run that found
// nothing.
bool FivePointOutcome::HasFindings() const { return ran && !IsBlankReport(report); }

FivePointOutcome RunFivePoint(const FivePointRequest& request) {
  FivePointRun run;
  return run.Run(request);
}

// Run closes the store itself; this close covers an exception other than FivePointError, which
// passes through Run and skips that step.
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

void FivePointRun::MakeStore() {
  try {
    if (!CreateScratchTables()) throw FivePointError("工程库打开失败！");
  } catch (const FivePointError&) {
    // The message thrown above goes out unchanged; other exceptions have their own text appended
    // to it.
    throw;
  } catch (const std::exception& e) {
    throw FivePointError(std::string("工程库打开失败！") + e.what());
  }
}

// Turns the loader's false into the exception Run catches, so the bid is not loaded once the
// tender has failed.
void FivePointRun::LoadFile(std::string_view file_name, std::string_view tag) {
  std::string error;
  if (!ImportTenderFile(file_name, tag, &error)) throw FivePointError(error);
}

std::string FivePointRun::CompareLoaded() {
  std::string facts;
  std::string items;
  std::string materials;
  try {
    // The comparisons share one transaction, and the commit is reached only when each of them has
    // returned.
    platform::db::Transaction transaction(FDZtb);
    facts = CompareProjectInfo();
    items = CompareTenderBidItems();
    if (SkipEvaluationMaterials == 0) materials = CompareMaterials();
    transaction.commit();
  } catch (const std::exception& e) {
    throw FivePointError(std::string("五统一预检出错：") + e.what());
  }
  return JoinFivePointReport(facts, items, materials, SkipEvaluationMaterials == 0);
}

FivePointOutcome FivePointRun::Run(const FivePointRequest& request) {
  FivePointOutcome outcome;
  // Must be set before the loads. CompareLoaded reads it again, so a run started here compares no
  // materials and adds no 单价=0 hint.
  SkipEvaluationMaterials = 1;
  try {
    MakeStore();
    LoadFile(request.tender_file, kTenderTag);
    LoadFile(request.bid_file, kBidTag);
    outcome.report = CompareLoaded();
    // Set last, so ran is true only beside a complete report; after a FivePointError, error holds
    // the reason instead.
    outcome.ran = true;
  } catch (const FivePointError& e) {
    outcome.error = e.what();
  }
  FDZtb.close();
  if (!outcome.ran) ShowFailure(outcome.error);
  return outcome;
}

}  // namespace checks

// Pass only the report of a run whose ran is true: a failed run leaves its report empty, which
// must not be shown as a check without findings.
void ShowFivePointResult(std::string_view report) {
  if (IsBlankReport(report)) {
    platform::ui::ShowMessage("检测完成，未发现五统一问题!");
    return;
  }
  ShowCheckReport(std::string(report) + std::string(kPartSeparator) +
                  "警告：请认真检查以上信息，如投标文件不响应招标文件，将有可能扣分或废标！" + std::string(kPartSeparator));
}
