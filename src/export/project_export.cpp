#include "export/project_export.h"

#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "checks/project/check_support.h"
#include "common/db_helpers.h"
#include "common/exchange_format.h"
#include "common/ini_snapshot.h"
#include "common/number_forms.h"
#include "common/scoped_window.h"
#include "export/party_headers.h"
#include "export/project_other_info.h"
#include "export/unit_project.h"
#include "export/xml_elements.h"
#include "indicators/indicator_driver.h"
#include "platform/db/data_set.h"
#include "platform/shared_folders/crash_points.h"
#include "platform/shared_folders/file_replace.h"
#include "platform/shared_folders/folder_room.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/new_files.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/stop_cleanup.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/text.h"

namespace xml_export {

namespace {

std::string TextOf(platform::db::DataSet& rows, std::string_view column) {
  return rows.has_field(column) ? rows.field(column).as_text() : std::string();
}

// A number column of the host's table: a text that is no number reads as 0.
double NumberOf(platform::db::DataSet& rows, std::string_view column) {
  if (!rows.has_field(column)) return 0;
  const platform::db::Value& value = rows.field(column).value();
  if (value.is_number()) return value.as_double();
  double number = 0;
  return platform::ParseDouble(platform::Trim(value.as_text()), number) ? number : 0;
}

// A group row opens a 单项工程: no 工程号, 备注 holding 工程项目 anywhere, Mark other than "1".
bool IsGroupRow(const ProjectSummaryRow& row) {
  return row.unit_no.empty() && row.remark.find("工程项目") != std::string::npos && row.mark != "1";
}

}  // namespace

ExportSeams DefaultExportSeams() {
  return ExportSeams{
      .write_indicators =
          [](const ExportContext& job, UnitContext& unit, platform::xml::Node container,
             std::string_view today) { indicators::WriteIndicators(job, unit, container, today); },
      .write_project_other_info = WriteProjectOtherInfo,
  };
}

std::optional<std::vector<ProjectSummaryRow>> ReadProjectSummary(platform::db::Connection& project_db) {
  platform::db::DataSet rows;
  if (!DbOpenTable(project_db, rows, "项目_工程汇总", "Sort")) return std::nullopt;
  // A damaged summary would give every unit a total of 0: the export ends naming the column.
  for (const char* column :
       {"工程号", "备注", "Mark", "名称", "工程造价", "安全文明施工费", "暂估价", "规费、税金计价合计"}) {
    if (!rows.has_field(column))
      throw MissingColumnError(checks::project::kProjectSummaryOwner, project_db.shown_file(),
                               "项目_工程汇总", column);
  }
  std::vector<ProjectSummaryRow> summary;
  for (rows.first(); !rows.eof(); rows.next()) {
    ProjectSummaryRow row;
    row.unit_no = TextOf(rows, "工程号");
    row.remark = TextOf(rows, "备注");
    row.mark = TextOf(rows, "Mark");
    row.name = TextOf(rows, "名称");
    if (rows.has_field("工程造价")) {
      const platform::db::Value& cost = rows.field("工程造价").value();
      row.cost_text = cost.is_double() ? FloatToStr(cost.as_double()) : cost.as_text();
    }
    row.cost = NumberOf(rows, "工程造价");
    row.safety_fee = NumberOf(rows, "安全文明施工费");
    row.provisional = NumberOf(rows, "暂估价");
    row.fees_and_taxes = NumberOf(rows, "规费、税金计价合计");
    summary.push_back(std::move(row));
  }
  return summary;
}

const ProjectSummaryRow* FindProjectRow(const std::vector<ProjectSummaryRow>& rows) {
  for (const ProjectSummaryRow& row : rows) {
    if (platform::Trim(row.remark) == "工程项目" && platform::Trim(row.mark) == "1") return &row;
  }
  return nullptr;
}

namespace {

// The file being written in the target's folder ("<target>.part<pid>-<random>", a new file of this
// process: the folder may be open to other users): it replaces the target only once it is complete, and
// is removed when the export ends before, by an error or by a stop (SIGINT, SIGTERM).
class TemporaryTarget {
 public:
  explicit TemporaryTarget(std::string_view target)
      : target_(platform::ResolvePath(target)), remove_on_stop_([this] { Remove(); }) {
    // Files of earlier exports to this target that were stopped before their end.
    platform::RemoveStoppedProcessSiblings(target_, ".part");
    const platform::StopsHeld held;
    made_ = platform::MakeNewSibling(target_, ".part");
    descriptor_ = std::exchange(made_.descriptor, -1);
    error_ = made_.error;
  }
  ~TemporaryTarget() { Remove(); }
  TemporaryTarget(const TemporaryTarget&) = delete;
  TemporaryTarget& operator=(const TemporaryTarget&) = delete;

  // The new file's descriptor, taken over by its writer (-1 when it could not be made: error() says why).
  int TakeDescriptor() { return std::exchange(descriptor_, -1); }
  // The file put in the target's place; without `replace`, only where no target is (one step).
  // `on_placed` is called once it is there, before a stop can come.
  platform::Placed PlaceAtTarget(bool replace, const std::function<void()>& on_placed) {
    // No stop between the rename and its record: a stop's cleanup never removes a file put in place.
    const platform::StopsHeld held;
    errno = 0;
    const platform::Placed placed = platform::PlaceFile(
        made_.path, target_, replace ? platform::ExistingTarget::kReplace : platform::ExistingTarget::kKeep);
    replaced_ = placed == platform::Placed::kPlaced;
    error_ = placed == platform::Placed::kFailed ? errno : 0;
    if (replaced_ && on_placed) on_placed();
    return placed;
  }
  // The operating system's error of a file that could not be made, or of a failed PlaceAtTarget.
  int error() const { return error_; }

 private:
  void Remove() {
    if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
    // Through the folder it was made in: never a name another user put at its path meanwhile.
    if (!replaced_) platform::RemoveMadeFile(std::exchange(made_, {}));
  }

  std::filesystem::path target_;
  platform::NewFile made_;  // the new file; its descriptor is held in descriptor_
  int descriptor_ = -1;
  bool replaced_ = false;
  int error_ = 0;
  platform::StopCleanup remove_on_stop_;  // last: unregistered before the members it reads go
};

}  // namespace

void WriteProjectXml(ProjectExport& project, std::string_view target, const std::function<void()>& placed) {
  const ExportContext& job = project.job;
  const IniSnapshot archive(project.ProjectIniFile());
  platform::xml::Document document = platform::xml::Document::New("1.0", "utf-8");
  platform::xml::Node root = AddElementWithAttributes(document, {}, exchange_format::kProjectElement, true,
                                                      {"数据标准", "文件类型", "项目编号", "项目名称"});
  root.SetAttribute("项目编号", archive.Read("工程档案", "工程编号"));
  root.SetAttribute("项目名称", archive.Read("工程档案", "工程名称"));
  root.SetAttribute("数据标准", "广西造价软件数据交换标准");
  SetInteger(root, "文件类型", static_cast<int>(job.mode));
  if (job.new_standard) {
    root.SetAttribute("计税方式",
                      archive.Read("工程档案", "计税方式", job.host_is_v17 ? "一般计税" : "简易计税"));
    root.SetAttribute("版本号", "V20160720");
  }

  WriteTenderInfo(project,
                  AddElementWithAttributes(document, root, "招标信息", false, kTenderInfoAttributes));
  if (job.IsControlPrice()) {
    WriteControlPriceInfo(project, AddElementWithAttributes(document, root, "招标控制价信息", false,
                                                            kControlPriceInfoAttributes));
  }
  if (job.IsBid()) {
    WriteBidInfo(project, AddElementWithAttributes(document, root, "投标信息", false, kBidInfoAttributes));
  }
  project.seams.write_project_other_info(project, root.AddChild("项目其他信息"));
  WriteProjectOtherFees(project, root.AddChild("项目其他费用"));

  int unsaved = 0;
  std::uintmax_t size = 0;
  {
    TemporaryTarget file(target);
    if (file.error() != 0) throw ExportSaveError(target, file.error());
    platform::HoldPoint("export-part-made");
    platform::xml::DocumentFileWriter writer(document, file.TakeDescriptor());
    WriteProjectTree(project, root, writer);
    if (!writer.Finish()) {
      unsaved = writer.error();
      size = writer.size();
    } else if (const std::string taken = platform::HeldFolders::NameTaken(); !taken.empty()) {
      // What the export wrote into the project (its units' 000.GC, their tender materials) went into the
      // folders it held: the file is put at OUT, as the export's work done, only while they stand at
      // their names.
      throw std::runtime_error(taken);
    } else if (file.PlaceAtTarget(project.replace_target, placed) != platform::Placed::kPlaced) {
      throw ExportSaveError(target, file.error());
    }
  }
  // Told once the file that did not fit is gone: the room left is what the disk has without it.
  if (unsaved != 0) throw ExportSaveError(target, unsaved, size);
}

void WriteProjectTree(ProjectExport& project, platform::xml::Node root,
                      platform::xml::DocumentFileWriter& writer) {
  const std::optional<std::vector<ProjectSummaryRow>> summary = ReadProjectSummary(project.project_db);
  if (!summary) return;
  const ScopedWindow progress =
      ScopedWindow::Progress("正在转换,请稍候...", static_cast<int>(summary->size()));
  platform::xml::Node parent = root;
  bool new_group = true;
  int row_number = 0;
  for (const ProjectSummaryRow& row : *summary) {
    ++row_number;
    if (IsGroupRow(row)) {
      // A group right after a group (no unit between) nests inside it.
      if (new_group) parent = root;
      parent = parent.AddChild(exchange_format::kSingleProjectElement);
      parent.SetAttribute("工程名称", row.name);
      parent.SetAttribute("总造价",
                          project.job.IsTender() || row.cost_text.empty() ? std::string("0") : row.cost_text);
      new_group = false;
    } else if (!row.unit_no.empty()) {
      progress.Step(row_number, row.unit_no);
      const platform::xml::Node unit = parent.AddChild(exchange_format::kUnitElement);
      WriteUnitProject(project, *summary, row.unit_no, unit);
      writer.Flush(unit);  // a finished unit goes to the file and leaves memory
      new_group = true;
    }
  }
}

void WriteProjectOtherFees(const ProjectExport&, platform::xml::Node) {}

namespace {

// What a file that did not fit on its disk is told with: the room it takes and the room left, that no
// file was left and what the project keeps of the export's work (the refresh before the writing), and
// the way on.
std::string NoRoomText(std::string_view target, int error, std::uintmax_t size) {
  if ((error != ENOSPC && error != EDQUOT) || size == 0) return {};
  const std::filesystem::path file = platform::ResolvePath(target);
  return ": " + platform::RoomShortText(file.parent_path(), size) + "; " + platform::ShownPath(target) +
         " was not written, and nothing of the project changed but what every export refreshes before it "
         "writes (its units' 000.GC and tender material lists); room made on that disk lets the export write "
         "it, or it may be written onto another disk";
}

}  // namespace

ExportSaveError::ExportSaveError(std::string_view target, int error, std::uintmax_t size)
    : std::runtime_error("文件保存失败：" + platform::ShownPath(target) +
                         (error != 0 ? ": " + platform::SystemReasonText(error) : std::string()) +
                         NoRoomText(target, error, size)) {}

}  // namespace xml_export
