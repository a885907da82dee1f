// The project checks as a tender export runs them, and how their reports are shown.
#include <functional>
#include <optional>
#include <string>

#include "checks/check_report.h"
#include "checks/project/project_checks.h"
#include "common/scoped_window.h"
#include "platform/db/error.h"
#include "platform/shared_folders/paths.h"
#include "platform/ui.h"
#include "unitdata/listed_units.h"
#include "unitdata/unit_data.h"

namespace checks::project {

namespace {

// A check that cannot read what it needs (a column a table lacks) raises the data's error: it is shown,
// and the check counts as not run.
bool RunShowingDataFault(const std::function<bool(std::string&)>& check, std::string& report) {
  try {
    return check(report);
  } catch (const xml_export::ExportDataError& error) {
    platform::ui::ShowMessage(error.what());
  } catch (const platform::db::DbError& error) {
    if (error.disk_full()) throw;
    platform::ui::ShowMessage(error.what());
  }
  report.clear();
  return false;
}

}  // namespace

ProjectChecksOutcome RunProjectChecks(platform::db::Connection& connection, std::string_view project_folder,
                                      const ProjectChecksOptions& options) {
  // The units are those the project's tree lists: one whose folder is not the unit's is named first, and
  // nothing is checked.
  if (const std::optional<std::string> fault =
          xml_export::FirstUnitFolderFault(platform::ResolvePath(project_folder))) {
    platform::ui::ShowMessage(*fault);
    return ProjectChecksOutcome::kNotRun;
  }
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
    bool ran = false;
    {
      // Each check runs between the progress window's open and close, its step shown at 3 of 3.
      const auto progress = ScopedWindow::Progress("正在检查工程,请稍候...", 3);
      if (!checks[i].step.empty()) progress.Step(3, checks[i].step);
      ran = RunShowingDataFault(checks[i].run, report);
    }
    if (!ran) return ProjectChecksOutcome::kNotRun;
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

}  // namespace checks::project
