// The import of one project archive of the other host version into a folder ("导入").
#include <cerrno>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "common/files.h"
#include "common/ini.h"
#include "common/new_project_name.h"
#include "common/project_rights.h"
#include "conversion/conversion_error.h"
#include "conversion/conversion_job.h"
#include "conversion/job_texts.h"
#include "conversion/unit_upgrade.h"
#include "platform/process.h"
#include "platform/shared_folders/crash_points.h"
#include "platform/shared_folders/file_lock.h"
#include "platform/shared_folders/lock_notes.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/ui.h"

namespace conversion {

namespace {

constexpr std::string_view kImportDone =
    "导入成功：\r\n请在V17软件中\r\n单位工程中重建取费设置正确的费率，\r\n重新接收除税信息价，\r\n并重新输入其他项目内容。";
constexpr std::string_view kBlankPath =
    "V16文件名或路径,有空格,不能导入[V16文件不能从桌面导入]。\r\n\r\n注：请修改文件名，或放到其他盘下再导入！";

// Every unit of the unpacked project upgraded under the rule, its prices cleared first.
void ConvertUnits(const ConversionRequest& request, const std::string& project, const std::string& quantity_rule) {
  UpgradeContext context;
  context.TargetIsV17 = request.host_is_v17 ? 1 : 0;
  context.QuantityRule = quantity_rule;
  context.UpgradeMode = 0;  // resources take the library's prices
  context.ProgramFolder = request.program_folder;
  context.Progress = request.unit_progress;
  IniWriteString(project + "\\000.GC", "工程版本", "工程版本", VersionText(request.host_is_v17));
  const std::string rule = IniReadString(project + "\\000.GC", "工程档案", "定额规则", "建筑2013");
  auto import_unit = [&](const std::string& unit, const std::string& unit_rule) {
    IniWriteString(unit + "\\000.GC", "工程档案", "计税方式",
                   unit_rule.find("拆除") != std::string::npos ? "简易计税法" : "一般计税法");
    UpgradeUnitDatabase(context, unit, unit_rule, 1);
  };
  if (rule != "工程项目") {
    import_unit(project, rule);
    return;
  }
  // Only folders that hold a unit (000.GC) are units: a stray folder would otherwise get a 000.GC.
  std::vector<std::string> entries;
  ListNames(project + "\\*.*", entries);
  for (const std::string& entry : entries) {
    const std::string unit = project + "\\" + entry;
    if (entry.find('.') != std::string::npos) continue;
    if (const std::optional<std::string> unreadable = UnreadableUnit(unit))
      throw ConversionError(*unreadable);
    if (!platform::FileExists(unit + "\\000.GC")) continue;
    import_unit(unit, IniReadString(unit + "\\000.GC", "工程档案", "定额规则", "建筑2013"));
  }
}

// The import's steps; a refusal or failure throws ConversionError (or the layers' below).
void Import(const ConversionRequest& request, ConversionOutcome& outcome) {
  const ArchiveSettings& archives = request.archives;
  if (!platform::FindProgram(archives.archiver, platform::PathText(platform::ResolvePath(archives.program_folder))))
    throw ConversionError("缺少模块文件！");
  const std::string& archive = request.archive;
  if (archive.find(' ') != std::string::npos) throw ConversionError(std::string(kBlankPath));
  // The project goes into a folder named after the archive up to its first ".".
  const std::size_t cut = archive.find_last_of("\\/");
  const std::string file_name = cut == std::string::npos ? archive : archive.substr(cut + 1);
  const std::string base = file_name.substr(0, file_name.find('.'));
  const std::string target = request.target_folder + "\\" + base;
  outcome.project_folder = target;
  const std::optional<std::string> rule = PickQuantityRule(request, kNationalRule);
  if (!rule) {
    outcome.cancelled = true;
    return;
  }

  if (!platform::IsPlainName(base)) throw ConversionError(BadArchiveText("“" + file_name + "”没有可作文件夹名的部分"));
  // Another user's folder or link at the project's name would keep the project in their hands, or take
  // it where the link leads: refused, naming it, its owner and, when replacing was asked, what
  // replacing takes.
  if (const std::string refusal = NewProjectNameRefusal(platform::ResolvePath(target), request.replacing_asked);
      !refusal.empty())
    throw ConversionRefusal(refusal);
  // An existing project is held while it is replaced: a command at work on it is waited for (then
  // refused by name), and none reads it meanwhile. A missing one is made in a private folder and put in
  // place only where nothing has appeared meanwhile.
  const std::filesystem::path target_path = platform::ResolvePath(target);
  // The project there is held for the command (the opener's walk: HeldFolders) from its first look: the
  // lock takes it, and the new project takes its place only while it still stands at its name.
  platform::HoldFolder(StagedTarget(target));
  const std::optional<platform::FileLock> lock =
      platform::FileLock::IfExists(target_path, platform::LockMode::kExclusive, platform::LockWaitingNote(target_path));
  platform::HoldPoint("conversion-project-held");
  // The archiver would unpack over the project and the user's changes to it would be gone unasked.
  const std::string kept = "未导入，工程 " + base + " 保持原样。";
  const bool replace = lock.has_value();
  if (replace && !(request.replace_existing && request.replace_existing(base, target))) {
    outcome.kept_existing = true;
    throw ConversionError(kept);
  }
  // The old project goes whole once the new one is in its place: only a user who may remove all of it
  // replaces it.
  if (replace)
    if (const std::optional<std::string> refusal = ProjectChangesRefusal(target_path, ProjectReplacedWhole(target_path)))
      throw ConversionRefusal(*refusal);
  // Unpacked and converted beside the target, then put in its place whole (an existing project goes
  // only then).
  StagedProject staged(target);
  if (const UnpackOutcome unpacked = staged.Unpack(archive, WholeProjectRequest(), archives); !unpacked)
    throw ConversionError(UnpackFailureText(archive, target, unpacked));
  try {
    ConvertUnits(request, staged.ProjectText(), *rule);
  } catch (const std::exception& error) {
    // What stopped the conversion names the project's folder, not the copy it was converted in.
    throw ConversionError(staged.AsTarget(error.what()));
  }
  // A project that another command put there meanwhile is kept.
  if (const UnpackOutcome placed = staged.PutInPlace(replace); !placed) {
    if (placed.error_number == ESTALE)
      throw ConversionRefusal("project " + base + " is not imported: " + placed.reason + "; nothing was changed");
    outcome.kept_existing = !replace && platform::PathExists(target);
    throw ConversionError(outcome.kept_existing ? kept : placed.reason);
  }
}

}  // namespace

ConversionOutcome ImportProjectArchive(const ConversionRequest& request) {
  ConversionOutcome outcome;
  // The project the archive replaces, held from its first look to the end.
  const platform::HeldFolders held_folders;
  try {
    Import(request, outcome);
  } catch (const std::exception& error) {
    outcome.error = platform::FailureText(error);
    ShowJobError(request, error);
    return outcome;
  }
  if (outcome.cancelled || WorkNotAtItsName(outcome)) return outcome;
  platform::ui::ShowMessage(kImportDone);
  outcome.ran = true;
  return outcome;
}

}  // namespace conversion
