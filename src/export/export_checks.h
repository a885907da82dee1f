// The checks the export job runs before it writes, the re-check of the written file and the windows
// that show their reports, behind one interface, and the table that says which check runs in which
// kind of export and what its findings do.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks/check_report.h"
#include "checks/project/pre_export_checks.h"
#include "export/project_export.h"

namespace xml_export {

// What a check gives the job: its report (finding lines, each ended by CR LF) and whether it ran to
// its end. A check that did not (it has shown why) stops the export.
struct CheckResult {
  std::string report;
  bool ran = true;
};

class ExportChecks {
 public:
  virtual ~ExportChecks() = default;

  virtual CheckResult CheckPreparationNotes(ProjectExport& project) = 0;
  virtual CheckResult CheckTaxMethod(ProjectExport& project) = 0;
  // Rewrites the units' overview and feature sections before it reports.
  virtual CheckResult RefreshProjectFeatures(ProjectExport& project) = 0;
  // Shows its own report; a report that is not empty stops the export.
  virtual CheckResult CheckUnitPriceMeasures(ProjectExport& project) = 0;
  virtual CheckResult CheckListFeeFormat(ProjectExport& project) = 0;
  virtual CheckResult CheckItemCodes(ProjectExport& project) = 0;
  virtual CheckResult CheckMaterialDuplicates(ProjectExport& project) = 0;
  virtual CheckResult CheckProvisionalMaterials(ProjectExport& project) = 0;
  // CheckTenderMaterials (which updates the units' tender material lists) then CheckFeeValues.
  virtual CheckResult CheckTenderMaterialsAndFeeValues(ProjectExport& project) = 0;
  virtual CheckResult CheckTaxRates(ProjectExport& project) = 0;
  virtual CheckResult CheckMainItems(ProjectExport& project) = 0;

  // The re-check of a written bid or control-price file.
  virtual CheckResult PrecheckBidFile(const ProjectExport& project, std::string_view file) = 0;
  // The five-point tender/bid pre-check; nullopt when it could not run (it has shown why).
  virtual std::optional<std::string> RunTenderBidPrecheck(std::string_view tender_file, std::string_view bid_file) = 0;

  // The result window with a report (bold and red where the step says so).
  virtual void ShowCheckReport(std::string_view report, bool bold_red) = 0;
  // The five-point result: a report in the result window with its warning, or the all-clear notice.
  virtual void ShowFivePointResult(std::string_view report) = 0;
};

// The project as the pre-export checks read it.
checks::project::ProjectUnderCheck UnderCheck(ProjectExport& project);

// The checks of the system. Checks whose code is not part of the system yet pass with an empty report.
ExportChecks& SystemExportChecks();

// What a step does when its check finds something.
enum class OnFinding {
  kNothing,      // the step does not run in this kind of export
  kStop,         // shown, then the export stops
  kAsk,          // shown, then the step's question: No stops
  kStopSilently  // the check has shown it itself; the export stops
};

// When a report counts as a finding.
enum class FindingRule {
  kNotEmpty,  // any text
  kNotBlank,  // text other than blanks and control characters
  kAlways,    // the report is shown in any case
  kFeatures   // filing: any text (with the heading); otherwise only a report naming the notes sheet
};

enum class ShowAs {
  kMessage,       // the step's fixed message
  kResultWindow,  // the heading and the report in the result window
  kOwnWindow      // the check showed it
};

// One check before writing. The table gives its fields by name, in this order, leaving out the defaults.
struct CheckStep {
  CheckResult (ExportChecks::*run)(ProjectExport&) = nullptr;
  // What a finding does, by kind of export.
  OnFinding tender = OnFinding::kNothing;
  OnFinding bid = OnFinding::kNothing;
  OnFinding control_price = OnFinding::kNothing;
  FindingRule rule = FindingRule::kNotBlank;
  ShowAs show = ShowAs::kResultWindow;
  std::string_view text = {};    // the message, or the heading of the report
  bool bold_red = false;         // the report in bold red
  std::string_view question = {};  // asked after a finding where the kind asks
  bool with_progress = false;    // runs under the progress window "正在检查工程,请稍候..."
  std::string_view progress = {};  // the step text of that window; "" none
  bool outside_filing_only = false;  // a filing export leaves it out
};

// The checks before writing, in the order they run.
const std::vector<CheckStep>& ExportCheckSteps();

}  // namespace xml_export
