// The document and project level of an exported file: the root 建设项目, the party headers, the
// project's other information and other fees, the tree of single projects and unit projects, and the
// save. One ProjectExport holds what the export job has set up for these writers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/date_forms.h"
#include "unitdata/unit_data.h"
#include "platform/db/connection.h"
#include "platform/xml.h"

namespace xml_export {

struct ProjectExport;

// The indicator block of a unit: called with the unit's databases open and its values set, the
// container (指标分析 or 指标分析2013) just appended as the last child of 单位工程, and the date an empty
// descriptor date stands for.
using IndicatorWriter = std::function<void(const ExportContext& job, UnitContext& unit,
                                           platform::xml::Node container, std::string_view today)>;
// The children of 项目其他信息.
using ProjectOtherInfoWriter = std::function<void(ProjectExport& project, platform::xml::Node element)>;

// The writers of other subsystems that the project level calls; replaceable for the tests.
struct ExportSeams {
  IndicatorWriter write_indicators;
  ProjectOtherInfoWriter write_project_other_info;
};
// The writers the system uses.
ExportSeams DefaultExportSeams();

struct ProjectExport {
  ExportContext job;
  bool filing = false;                  // FilingMode: a filing export (造价成果备案)
  std::string project_dir;              // ProjectDir: the project folder, no trailing separator
  platform::db::Connection project_db;  // SqConXm: the project's 汇总库.DB, opened by the export job
  std::string today = TodayText();      // the date an empty descriptor date stands for (year-MM-DD)
  ExportSeams seams = DefaultExportSeams();
  // The bill items and quotas the units left out because their quantity is no number, "单位工程 <工程号>："
  // and the unit's line (UnitContext::items_left_out), in the order written.
  std::vector<std::string> items_left_out;
  // The faults shown on the way that did not stop the export (ExportOutcome::faults).
  std::vector<std::string> faults;
  // Whether the written file may take the place of a target that is there: the user agreed to replace
  // it (false when the target was missing as it was chosen, so one that appears meanwhile stays).
  bool replace_target = true;

  std::string ProjectIniFile() const { return project_dir + "\\000.GC"; }
};

// One row of the project summary 项目_工程汇总 as the export reads it.
struct ProjectSummaryRow {
  std::string unit_no;      // 工程号 (empty on group and project rows)
  std::string remark;       // 备注
  std::string mark;         // Mark
  std::string name;         // 名称
  std::string cost_text;    // 工程造价 as the database layer renders it ("" for no value)
  double cost = 0;          // 工程造价
  double safety_fee = 0;    // 安全文明施工费
  double provisional = 0;   // 暂估价
  double fees_and_taxes = 0;  // 规费、税金计价合计
};

// The rows of 项目_工程汇总 in Sort order; nullopt, after the message "打开库出错", when the table cannot
// be opened; ExportDataError naming the column when the table lacks one of those read. A text that
// is no number reads as 0.
std::optional<std::vector<ProjectSummaryRow>> ReadProjectSummary(platform::db::Connection& project_db);

// The project row: the first row whose trimmed 备注 is "工程项目" and whose trimmed Mark is "1".
const ProjectSummaryRow* FindProjectRow(const std::vector<ProjectSummaryRow>& rows);

// Writes the whole file to `target` through a temporary file beside it that replaces the target only
// once it is complete; each unit goes to the file as soon as it is written, so the document never holds
// more than one unit. A failed save raises ExportSaveError and leaves an earlier target as it was; a
// target that is there at the end while project.replace_target is false is kept (ExportSaveError too).
// `placed`, when given, is called as the file takes the target's place, with stops held: a stop finds
// what it notes (platform::NoteStopLeaves) once the file is in place, and never before.
void WriteProjectXml(ProjectExport& project, std::string_view target, const std::function<void()>& placed = {});

// The 单项工程 and 单位工程 elements under the root, one unit element per unit row, each written by
// WriteUnitProject and then flushed to the file. Nothing is added when the summary cannot be opened.
void WriteProjectTree(ProjectExport& project, platform::xml::Node root, platform::xml::DocumentFileWriter& writer);

// The other project fees are written as an empty element.
void WriteProjectOtherFees(const ProjectExport& project, platform::xml::Node element);

// A document that could not be saved; the message names the file.
class ExportSaveError : public std::runtime_error {
 public:
  // "文件保存失败：TARGET", followed by ": " and the reason in the system's words (SystemReasonText)
  // when `error` (an errno) is given. A file of `size` bytes (the whole document) that met a full disk
  // is told with the room it takes, the disk and its room left (platform::RoomShortText), that TARGET
  // was not written and nothing of the project changed but the refresh every export makes before it
  // writes, and the way on.
  explicit ExportSaveError(std::string_view target, int error = 0, std::uintmax_t size = 0);
};

}  // namespace xml_export
