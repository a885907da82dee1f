#include "export/export_job.h"

#include <exception>

#include "common/db_helpers.h"
#include "common/db_journal.h"
#include "common/import_marker.h"
#include "common/ini_snapshot.h"
#include "common/scoped_window.h"
#include "common/text_helpers.h"
#include "export/archive_keys.h"
#include "export/converter_handoff.h"
#include "export/export_options_dialog.h"
#include "export/unit_sections.h"
#include "platform/db/data_set.h"
#include "platform/db/error.h"
#include "platform/shared_folders/crash_points.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/stop_cleanup.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "unitdata/listed_units.h"

namespace xml_export {

namespace {

using platform::ui::Answer;

constexpr std::string_view kSaveFilter =
    "投标文件(*.gxtb)|*.gxtb|招标文件(*.gxzb)|*.gxzb|招标控制价文件(*.gxtb)|*.gxtb|造价成果备案文件(*.xml)|*.xml|"
    "所有文件(*.*)|*.*";

// A question of the job: caption 提示, warning icon, Yes and No; only No stops.
bool AskGoOn(std::string_view question) {
  return platform::ui::MessageBox(question, "提示", platform::ui::Icon::kWarning, platform::ui::Buttons::kYesNo) !=
         Answer::kNo;
}

// The answer to a question whether to go on: the request's when it carries one (a No is kept in the
// outcome, as it stops the job), else the user's.
bool GoOn(const std::optional<bool>& answer, std::string_view question, ExportOutcome& outcome) {
  if (!answer) return AskGoOn(question);
  if (!*answer) outcome.declined_question = std::string(question);
  return *answer;
}

// A finding or failure that ends the job: shown, and kept in the outcome.
void Stop(ExportOutcome& outcome, const std::string& message) {
  platform::ui::ShowMessage(message);
  outcome.error = message;
}

std::string_view NameSuffix(BidFormMode mode) {
  switch (mode) {
    case BidFormMode::Tender: return "_招标";
    case BidFormMode::ControlPrice: return "_控制价";
    default: return "_投标";
  }
}

int FilterIndex(const ExportRequest& request) {
  if (request.filing) return 4;
  switch (request.mode) {
    case BidFormMode::Tender: return 2;
    case BidFormMode::ControlPrice: return 3;
    default: return 1;
  }
}

constexpr std::string_view kReplaceQuestion = "是否覆盖原有文件？";

// The target file: the request's, or the one the user picks in the save dialog; nullopt when there is
// none (or one that cannot be a file name, or an existing file not to be replaced).
std::optional<std::string> ChooseTarget(const ExportRequest& request, ExportOutcome& outcome) {
  platform::ui::FileDialog dialog;
  dialog.filter = std::string(kSaveFilter);
  dialog.filter_index = FilterIndex(request);
  dialog.default_ext = "XML";
  std::string chosen;
  while (true) {
    if (request.target) {
      chosen = *request.target;
    } else {
      dialog.file_name = request.project_no + std::string(NameSuffix(request.mode));
      // Cancelling keeps the name chosen before, so a No to the overwrite question followed by a cancel
      // asks about that name again.
      if (const auto choice = platform::ui::SaveFile(dialog)) chosen = choice->path;
    }
    if (chosen.empty()) return std::nullopt;
    if (chosen.find_first_of("\r\n") != std::string::npos) {
      Stop(outcome, "文件名不能含有换行符！");
      return std::nullopt;
    }
    if (!platform::PathExists(chosen)) return chosen;
    // A target the request names is not asked for again: a No ends the job.
    if (request.target) {
      if (GoOn(request.replace_existing, kReplaceQuestion, outcome)) return chosen;
      return std::nullopt;
    }
    if (request.replace_existing ? *request.replace_existing : AskGoOn(kReplaceQuestion)) return chosen;
  }
}

std::string ProjectDirOf(const ExportRequest& request) {
  std::string dir = platform::Trim(request.user_files_dir) + "\\" + request.project_no;
  while (dir.find("\\\\") != std::string::npos) ReplaceAll(dir, "\\\\", "\\");
  return dir;
}

// The project's summary database, in its safe form: a missing one is never created.
bool OpenProjectSummary(ProjectExport& project, ExportOutcome& outcome) {
  const std::string file = project.project_dir + "\\汇总库.DB";
  try {
    if (platform::FileExists(file)) {
      project.project_db.open(file);
      return true;
    }
  } catch (const platform::db::DbError&) {
  }
  Stop(outcome, WithUnusedJournal("汇总库打开失败，请尝试重新计算！", file));
  return false;
}

// The project folder the request names, opened: a number that is a folder name, a project that is
// whole, its summary database. False after the message that stops the job.
bool OpenProject(const ExportRequest& request, ProjectExport& project, ExportOutcome& outcome) {
  if (!platform::IsPlainName(request.project_no)) {
    Stop(outcome, "工程号“" + request.project_no + "”不是一个工程文件夹名，返回！");
    return false;
  }
  project.project_dir = ProjectDirOf(request);
  if (const std::optional<std::string> damaged = HalfBuiltProjectMessage(project.project_dir)) {
    Stop(outcome, *damaged);
    return false;
  }
  // The units are those the tree lists: one whose folder is not the unit's stops the export before it
  // refreshes any unit's archive.
  if (const std::optional<std::string> fault = FirstUnitFolderFault(platform::ResolvePath(project.project_dir))) {
    Stop(outcome, *fault);
    return false;
  }
  return OpenProjectSummary(project, outcome);
}

// The project tree (tender and control price) and the archive keys the kind needs; false after the
// message of the first that fails.
bool CheckTreeAndArchive(const ExportRequest& request, ProjectExport& project, ExportOutcome& outcome) {
  if (!project.job.IsBid()) {
    if (const std::optional<std::string> fault = ProjectTreeFault(project.project_db)) {
      Stop(outcome, *fault);
      return false;
    }
  }
  const std::vector<std::string> archive = ArchiveFindings(project.ProjectIniFile(), request.mode);
  if (archive.empty()) return true;
  std::string message;
  for (const std::string& line : archive) message += line + "\n";
  Stop(outcome, message);
  return false;
}

bool Applies(const CheckStep& step, const ExportRequest& request, OnFinding& on_finding) {
  switch (request.mode) {
    case BidFormMode::Tender: on_finding = step.tender; break;
    case BidFormMode::ControlPrice: on_finding = step.control_price; break;
    default: on_finding = step.bid; break;
  }
  return on_finding != OnFinding::kNothing && !(step.outside_filing_only && request.filing);
}

// The text the step shows for a report, or nullopt when the report is no finding.
std::optional<std::string> FindingText(const CheckStep& step, const std::string& report, bool filing) {
  switch (step.rule) {
    case FindingRule::kNotEmpty:
      if (report.empty()) return std::nullopt;
      break;
    case FindingRule::kNotBlank:
      if (::IsBlankReport(report)) return std::nullopt;
      break;
    case FindingRule::kAlways:
      break;
    case FindingRule::kFeatures:
      if (filing) {
        if (report.empty()) return std::nullopt;
        break;
      }
      // Outside a filing export only a faulty notes sheet stops; the report is shown alone.
      if (report.find("编制说明") == std::string::npos) return std::nullopt;
      return report;
  }
  return std::string(step.text) + report;
}

CheckResult RunCheck(const CheckStep& step, ProjectExport& project, ExportChecks& checks) {
  if (!step.with_progress) return (checks.*step.run)(project);
  const ScopedWindow progress = ScopedWindow::Progress("正在检查工程,请稍候...", 1);
  if (!step.progress.empty()) progress.Step(0, step.progress);
  return (checks.*step.run)(project);
}

// The checks before writing (ExportCheckSteps), each shown and stopping or asking on its findings as
// its step says: false when the export stops.
bool RunCheckSteps(ProjectExport& project, const ExportRequest& request, ExportChecks& checks,
                   ExportOutcome& outcome) {
  for (const CheckStep& step : ExportCheckSteps()) {
    OnFinding on_finding = OnFinding::kNothing;
    if (!Applies(step, request, on_finding)) continue;
    const CheckResult result = RunCheck(step, project, checks);
    if (!result.ran) return false;
    const std::optional<std::string> shown = FindingText(step, result.report, request.filing);
    if (!shown) continue;
    switch (step.show) {
      case ShowAs::kMessage: platform::ui::ShowMessage(step.text); break;
      case ShowAs::kResultWindow: checks.ShowCheckReport(*shown, step.bold_red); break;
      case ShowAs::kOwnWindow: break;
    }
    if (on_finding == OnFinding::kAsk) {
      if (!GoOn(request.go_on_past_findings, step.question, outcome)) return false;
      continue;
    }
    // A stop: the finding as it was shown.
    outcome.error = step.show == ShowAs::kMessage ? std::string(step.text) : *shown;
    outcome.stopped_on_findings = true;
    return false;
  }
  return true;
}

// The choices of the options dialog of the kind: the request's, or the user's in the dialog.
void ChooseAnalysisTables(const ExportRequest& request, ExportContext& job) {
  job.skip_analysis_tables = false;
  if (!job.IsControlPrice()) return;
  if (request.skip_analysis_tables) {
    job.skip_analysis_tables = *request.skip_analysis_tables;
  } else {
    AskSkipAnalysisTables(job.skip_analysis_tables);
  }
}

void ChooseZeroMeasures(const ExportRequest& request, ExportContext& job) {
  job.skip_zero_measures = false;
  if (!job.IsBid()) return;
  if (request.keep_zero_measures) {
    job.skip_zero_measures = !*request.keep_zero_measures;
  } else {
    AskSkipZeroMeasures(job.skip_zero_measures);
  }
}

constexpr std::string_view kRecheckNotes =
    "\r\n\r\n[清标预检]提示：(1) 差值不等于0将会废标！\r\n"
    "                              (2) 如差值不等于0的清单项目为补充项目并且无人材机时，请忽略提示。\r\n\r\n";

// The re-check of a written bid or control-price file, its findings in the result window.
void RecheckWrittenFile(ProjectExport& project, ExportChecks& checks, ExportOutcome& outcome) {
  CheckResult recheck;
  {
    const ScopedWindow wait = ScopedWindow::Wait("正在清标预检...请稍候...");
    recheck = checks.PrecheckBidFile(project, outcome.file);
  }
  outcome.recheck = recheck.report;
  if (!::IsBlankReport(recheck.report))
    checks.ShowCheckReport(recheck.report + std::string(kRecheckNotes), false);
}

// The tender file of the five-point pre-check: the request's, or, when the user wants the pre-check,
// the one picked in the open dialog; "" for none.
std::string ChoosePrecheckTender(const ExportRequest& request) {
  if (request.precheck_tender) return platform::Trim(*request.precheck_tender);
  if (!AskGoOn("是否需要导入招标文件进行五统一预检？")) return {};
  platform::ui::FileDialog dialog;
  dialog.default_ext = "zbf";
  dialog.filter = "招标文件 (*.gxzb)|*.gxzb|投标文件/控制价文件 (*.gxtb)|*.gxtb|所有文件 (*.*)|*.*";
  dialog.filter_index = 1;
  const auto choice = platform::ui::OpenFile(dialog);
  return choice ? platform::Trim(choice->path) : std::string();
}

// The five-point pre-check of the written bid against a tender file, when one is given.
void OfferFivePointPrecheck(const ExportRequest& request, ExportChecks& checks, ExportOutcome& outcome) {
  const std::string tender_file = ChoosePrecheckTender(request);
  if (tender_file.empty() || outcome.file.empty()) return;
  if (const std::optional<std::string> report = checks.RunTenderBidPrecheck(tender_file, outcome.file)) {
    checks.ShowFivePointResult(*report);
  } else {
    outcome.faults.push_back("五统一预检未能进行：" + tender_file);
  }
}

void SetUpProject(const ExportRequest& request, const ExportSeams& seams, std::string_view today,
                  ProjectExport& project) {
  project.job = MakeExportContext(request.root_folder, request.mode);
  project.job.new_standard = request.new_standard;
  project.job.host_is_v17 = request.host_is_v17;
  project.filing = request.filing;
  project.seams = seams;
  if (!today.empty()) project.today = std::string(today);
}

// Up to the written file: the choices, the target, the project opened and checked, the file written.
// False when the export stopped before writing.
bool CheckAndWrite(const ExportRequest& request, ExportChecks& checks, ProjectExport& project,
                   ExportOutcome& outcome) {
  ChooseAnalysisTables(request, project.job);
  const std::optional<std::string> target = ChooseTarget(request, outcome);
  if (!target) return false;
  outcome.file = *target;
  project.replace_target = platform::PathExists(*target);
  if (!OpenProject(request, project, outcome)) return false;
  if (!CheckTreeAndArchive(request, project, outcome)) return false;
  if (!RunCheckSteps(project, request, checks, outcome)) return false;
  // The checks walked the project's largest tables: a fresh connection leaves their cached pages out of
  // the memory the writing needs.
  project.project_db.close();
  project.project_db.connect();
  ChooseZeroMeasures(request, project.job);
  // From the moment the file is in place, a stop says that it is there and not handed over.
  WriteProjectXml(project, outcome.file, [&] {
    platform::NoteStopLeaves(InPlaceNotHandedOverText(outcome.file, project.replace_target, request.export_again));
  });
  outcome.written = true;
  platform::HoldPoint("export-file-in-place");
  return true;
}

void RunExport(const ExportRequest& request, ExportChecks& checks, const ExportSeams& seams, std::string_view today,
               ExportOutcome& outcome) {
  ProjectExport project;
  SetUpProject(request, seams, today, project);
  const bool written = CheckAndWrite(request, checks, project, outcome);
  outcome.faults.insert(outcome.faults.begin(), project.faults.begin(), project.faults.end());
  if (!written) return;
  project.project_db.close();  // nothing reads the project's databases any more
  outcome.items_left_out = project.items_left_out;
  ShowItemsLeftOut(project.items_left_out);
  if (!project.job.IsTender()) RecheckWrittenFile(project, checks, outcome);
  HandOffToConverter(request, outcome);
  if (outcome.handoff)
    platform::NoteStopLeaves("the file " + platform::ShownPath(outcome.file) + " was written and handed to the converter");
  if (project.job.IsBid() && !request.filing) OfferFivePointPrecheck(request, checks, outcome);
}

}  // namespace

std::optional<std::string> ProjectTreeFault(platform::db::Connection& project_db) {
  platform::db::DataSet rows;
  if (!DbOpenTable(project_db, rows, "项目_工程项目", "Sort")) return std::nullopt;
  std::vector<std::string> names;
  std::int64_t deepest_level = 0;
  for (rows.first(); !rows.eof(); rows.next()) {
    const std::int64_t level = rows.has_field("LEVEL") ? LeadingInteger(rows.field("LEVEL").as_text()) : 0;
    if (level >= 3) deepest_level = level;
    const std::string name = rows.has_field("工程名称") ? platform::Trim(rows.field("工程名称").as_text()) : "";
    if (name.empty()) return "单项工程或单位工程名称有空值，返回！";
    for (const std::string& seen : names) {
      if (platform::EqualsIgnoreAsciiCase(seen, name)) return name + "：整个项目工程名称有重复，返回！";
    }
    names.push_back(name);
  }
  if (deepest_level != 3) return "整个项目工程必须是三级目录，返回！";
  return std::nullopt;
}

std::vector<std::string> ArchiveFindings(const std::string& project_ini, BidFormMode mode) {
  const IniSnapshot archive(project_ini);
  std::vector<std::string> findings;
  for (const RequiredArchiveKey& key : RequiredArchiveKeys(mode)) {
    std::string value = archive.Read("工程档案", key.key);
    // The period counts only before its first 天: "天" alone is empty.
    if (key.key == "工期要求") value = value.substr(0, value.find("天"));
    if (value.empty()) findings.emplace_back(key.message);
  }
  return findings;
}

ExportOutcome ExportBidFile(const ExportRequest& request, ExportChecks& checks, const ExportSeams& seams,
                            std::string_view today) {
  ExportOutcome outcome;
  // A database or table that cannot be opened is passed over as its reader does (an empty section, a
  // unit with its attributes only, a check passed over), its message naming whose file and which table;
  // the outcome records each, so a file written without them is not taken for a whole one.
  const DbOpenFailuresKept open_failures;
  try {
    RunExport(request, checks, seams, today, outcome);
  } catch (const std::exception& error) {
    // One boundary for every failure inside the job: shown, and the job ends where it stands. A failure
    // of the file system functions is told by its path and the reason in the system's words.
    outcome.error = platform::FailureText(error);
    platform::ui::MessageBox(outcome.error, "错误", platform::ui::Icon::kError);
  }
  outcome.faults.insert(outcome.faults.begin(), open_failures.messages().begin(),
                        open_failures.messages().end());
  return outcome;
}

}  // namespace xml_export
