#include "export/export_job.h"

#include <exception>

#include "common/import_marker.h"
#include "common/ini.h"
#include "common/ini_snapshot.h"
#include "common/db_helpers.h"
#include "common/scoped_window.h"
#include "common/text_helpers.h"
#include "export/archive_keys.h"
#include "export/export_options_dialog.h"
#include "platform/db/data_set.h"
#include "platform/db/error.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui.h"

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

// Step 3: the target file; nullopt when the user gave none (or one that cannot be a file name).
std::optional<std::string> ChooseTarget(const ExportRequest& request) {
  platform::ui::FileDialog dialog;
  dialog.filter = std::string(kSaveFilter);
  dialog.filter_index = FilterIndex(request);
  dialog.default_ext = "XML";
  std::string chosen;
  while (true) {
    dialog.file_name = request.project_no + std::string(NameSuffix(request.mode));
    // Cancelling keeps the name chosen before, so a No to the overwrite question followed by a cancel
    // asks about that name again.
    if (const auto choice = platform::ui::SaveFile(dialog)) chosen = choice->path;
    if (chosen.empty()) return std::nullopt;
    if (chosen.find_first_of("\r\n") != std::string::npos) {
      platform::ui::ShowMessage("文件名不能含有换行符！");
      return std::nullopt;
    }
    if (!platform::PathExists(chosen) || AskGoOn("是否覆盖原有文件？")) return chosen;
  }
}

std::string ProjectDirOf(const ExportRequest& request) {
  std::string dir = platform::Trim(request.user_files_dir) + "\\" + request.project_no;
  while (dir.find("\\\\") != std::string::npos) ReplaceAll(dir, "\\\\", "\\");
  return dir;
}

// Step 5, in its safe form: a missing summary database is never created.
bool OpenProjectSummary(ProjectExport& project) {
  const std::string file = project.project_dir + "\\汇总库.DB";
  try {
    if (platform::FileExists(file)) {
      project.project_db.open(file);
      return true;
    }
  } catch (const platform::db::DbError&) {
  }
  platform::ui::ShowMessage("汇总库打开失败，请尝试重新计算！");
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

// Steps 8 to 15: false when the export stops.
bool RunCheckSteps(ProjectExport& project, const ExportRequest& request, ExportChecks& checks) {
  for (const CheckStep& step : ExportCheckSteps()) {
    OnFinding on_finding = OnFinding::kNothing;
    if (!Applies(step, request, on_finding)) continue;
    CheckResult result;
    if (step.with_progress) {
      const ScopedWindow progress = ScopedWindow::Progress("正在检查工程,请稍候...", 1);
      if (!step.progress.empty()) progress.Step(0, step.progress);
      result = (checks.*step.run)(project);
    } else {
      result = (checks.*step.run)(project);
    }
    if (!result.ran) return false;
    const std::optional<std::string> shown = FindingText(step, result.report, request.filing);
    if (!shown) continue;
    switch (step.show) {
      case ShowAs::kMessage: platform::ui::ShowMessage(step.text); break;
      case ShowAs::kResultWindow: checks.ShowCheckReport(*shown, step.bold_red); break;
      case ShowAs::kOwnWindow: break;
    }
    if (on_finding == OnFinding::kAsk ? !AskGoOn(step.question) : true) return false;
  }
  return true;
}

constexpr std::string_view kRecheckNotes =
    "\r\n\r\n[清标预检]提示：(1) 差值不等于0将会废标！\r\n"
    "                              (2) 如差值不等于0的清单项目为补充项目并且无人材机时，请忽略提示。\r\n\r\n";

// Steps 19 to 22: the validation-file entry, ztb.ini and the converter.
void HandOff(const ExportRequest& request, ExportOutcome& outcome) {
  const std::string tools = request.root_folder + "集成工具\\";
  const std::string mapping = tools + "GxZb.QnSys";
  const std::string validation =
      IniReadString(mapping, request.new_standard ? "区标准验证文件_南宁" : "区标准验证文件_全区", "文件名", "");
  IniWriteString(mapping, "区标准验证文件", "文件名", validation);
  const std::string handoff = tools + "ztb.ini";
  if (request.filing) IniWriteString(handoff, "备案", "备案", "1");
  IniWriteString(handoff, "招投标文件", "文件名", outcome.file);
  outcome.handoff = true;
  if (platform::FileExists(handoff)) {
    outcome.converter = platform::PathText(platform::ResolvePath(tools + "PXmlC.exe"));
    outcome.converter_started = platform::StartDetached(outcome.converter, {});
  }
  platform::ui::ShowMessage("转换完毕!");
  if (!outcome.converter.empty() && !outcome.converter_started) {
    platform::ui::ShowMessage("未能启动转换程序：" + platform::ShownPath(outcome.converter));
  }
}

// Step 23.
void OfferFivePointPrecheck(ExportChecks& checks, const std::string& bid_file) {
  if (!AskGoOn("是否需要导入招标文件进行五统一预检？")) return;
  platform::ui::FileDialog dialog;
  dialog.default_ext = "zbf";
  dialog.filter = "招标文件 (*.gxzb)|*.gxzb|投标文件/控制价文件 (*.gxtb)|*.gxtb|所有文件 (*.*)|*.*";
  dialog.filter_index = 1;
  const auto choice = platform::ui::OpenFile(dialog);
  const std::string tender_file = choice ? platform::Trim(choice->path) : std::string();
  if (tender_file.empty() || bid_file.empty()) return;
  if (const std::optional<std::string> report = checks.RunTenderBidPrecheck(tender_file, bid_file)) {
    checks.ShowFivePointResult(*report);
  }
}

void RunExport(const ExportRequest& request, ExportChecks& checks, const ExportSeams& seams, std::string_view today,
               ExportOutcome& outcome) {
  ProjectExport project;
  project.job = MakeExportContext(request.root_folder, request.mode);
  project.job.new_standard = request.new_standard;
  project.job.host_is_v17 = request.host_is_v17;
  project.filing = request.filing;
  project.seams = seams;
  if (!today.empty()) project.today = std::string(today);
  // Until the file is written, a database or table that cannot be read ends the export: a file written
  // without it would look whole.
  std::optional<DbOpenFailuresEnd> database_failures_end(std::in_place);

  // Steps 1 and 2.
  project.job.skip_analysis_tables = false;
  if (project.job.IsControlPrice()) AskSkipAnalysisTables(project.job.skip_analysis_tables);

  const std::optional<std::string> target = ChooseTarget(request);
  if (!target) return;
  outcome.file = *target;

  if (!platform::IsPlainName(request.project_no)) {
    platform::ui::ShowMessage("工程号“" + request.project_no + "”不是一个工程文件夹名，返回！");
    return;
  }
  project.project_dir = ProjectDirOf(request);
  if (const std::optional<std::string> damaged = HalfBuiltProjectMessage(project.project_dir)) {
    platform::ui::ShowMessage(*damaged);
    return;
  }
  if (!OpenProjectSummary(project)) return;

  if (!project.job.IsBid()) {
    if (const std::optional<std::string> fault = ProjectTreeFault(project.project_db)) {
      platform::ui::ShowMessage(*fault);
      return;
    }
  }
  const std::vector<std::string> archive = ArchiveFindings(project.ProjectIniFile(), request.mode);
  if (!archive.empty()) {
    std::string message;
    for (const std::string& line : archive) message += line + "\n";
    platform::ui::ShowMessage(message);
    return;
  }

  if (!RunCheckSteps(project, request, checks)) return;
  // The checks walked the project's largest tables: a fresh connection leaves their cached pages out of
  // the memory the writing needs.
  project.project_db.close();
  project.project_db.connect();

  project.job.skip_zero_measures = false;
  if (project.job.IsBid()) AskSkipZeroMeasures(project.job.skip_zero_measures);

  WriteProjectXml(project, outcome.file);
  outcome.written = true;
  database_failures_end.reset();
  project.project_db.close();  // nothing reads the project's databases any more
  outcome.items_left_out = project.items_left_out;
  if (!project.items_left_out.empty()) {
    std::string notice = "以下清单项目的工程量不是数值，未导出：";
    for (const std::string& item : project.items_left_out) notice += "\r\n" + item;
    platform::ui::MessageBox(notice, "提示", platform::ui::Icon::kInformation, platform::ui::Buttons::kOk);
  }

  if (!project.job.IsTender()) {
    CheckResult recheck;
    {
      const ScopedWindow wait = ScopedWindow::Wait("正在清标预检...请稍候...");
      recheck = checks.PrecheckBidFile(project, outcome.file);
    }
    outcome.recheck = recheck.report;
    if (!::IsBlankReport(recheck.report)) checks.ShowCheckReport(recheck.report + std::string(kRecheckNotes), false);
  }

  HandOff(request, outcome);
  if (project.job.IsBid() && !request.filing) OfferFivePointPrecheck(checks, outcome.file);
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
  try {
    RunExport(request, checks, seams, today, outcome);
  } catch (const std::exception& error) {
    // One boundary for every failure inside the job: shown, and the job ends where it stands.
    outcome.error = error.what();
    platform::ui::MessageBox(outcome.error, "错误", platform::ui::Icon::kError);
  }
  return outcome;
}

}  // namespace xml_export
