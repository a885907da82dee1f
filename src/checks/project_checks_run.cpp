// The project checks as a tender export runs them, and how their reports are shown.
#include <functional>
#include <string>

#include "checks/check_report.h"
#include "checks/project_checks.h"
#include "common/pub_progress.h"
#include "platform/ui.h"

namespace {

constexpr std::string_view kCaption = "正在检查工程,请稍候...";

// Runs one check between the progress window's open and close; the step text (when not empty) is shown
// at position 3 of 3.
bool RunInProgress(std::string_view step, const std::function<bool()>& check) {
  ShowProgress(kCaption, "", 0, 3, 0, kProgressOpen);
  if (!step.empty()) ShowProgress(kCaption, step, 0, 3, 3, kProgressStep);
  bool ran = false;
  try {
    ran = check();
  } catch (...) {
    ShowProgress("", "", 0, 0, 0, kProgressClose);
    throw;
  }
  ShowProgress("", "", 0, 0, 0, kProgressClose);
  return ran;
}

}  // namespace

ProjectChecksOutcome RunProjectChecks(platform::db::Connection& connection, std::string_view project_folder,
                                      const ProjectChecksOptions& options) {
  struct Check {
    std::string_view step;
    std::string_view heading;  // put before a non-blank report
    std::function<bool(std::string&)> run;
  };
  const Check checks[] = {
      {"", "分部和措施清单：\r\n",
       [&](std::string& report) { return CheckItemCodes(connection, project_folder, "预算_分部和措施表", report); }},
      {"主要材料", "\r\n", [&](std::string& report) { return CheckMaterialDuplicates(connection, project_folder, report); }},
      {"甲方指定暂估价材料", "\r\n甲方指定暂估价材料编码或名称有重复，请检查：\r\n",
       [&](std::string& report) { return CheckProvisionalMaterials(connection, project_folder, report); }},
  };
  bool findings = false;
  for (size_t i = 0; i < std::size(checks); ++i) {
    std::string report;
    if (!RunInProgress(checks[i].step, [&] { return checks[i].run(report); })) return ProjectChecksOutcome::kNotRun;
    if (IsBlankReport(report)) continue;
    ShowCheckReport(std::string(checks[i].heading) + report);
    if (!options.as_export) {
      findings = true;
      continue;
    }
    // After the first two checks the export stops; after the provisional materials the user decides.
    const bool last = i + 1 == std::size(checks);
    if (!last || platform::ui::MessageBox("是否继续导出招标文件？", "提示", platform::ui::Icon::kWarning,
                                          platform::ui::Buttons::kYesNo) != platform::ui::Answer::kYes) {
      return ProjectChecksOutcome::kFindings;
    }
  }
  return findings ? ProjectChecksOutcome::kFindings : ProjectChecksOutcome::kPassed;
}
