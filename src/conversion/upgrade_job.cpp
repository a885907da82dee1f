// The upgrade of the chosen projects and archives of a folder, where they lie ("升级工程").
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "common/files.h"
#include "common/import_marker.h"
#include "common/ini.h"
#include "common/progress_window.h"
#include "common/text_helpers.h"
#include "conversion/conversion_error.h"
#include "conversion/conversion_job.h"
#include "conversion/job_texts.h"
#include "conversion/unit_upgrade.h"
#include "platform/file_lock.h"
#include "platform/paths.h"
#include "platform/ui.h"

namespace conversion {

namespace {

constexpr std::string_view kUpgradeCaption = "正在升级,请稍候...";

bool IsUpgradedVersion(std::string_view version) {
  return version == "V2010" || version == "V17" || version == "V16";
}

bool IsArchiveName(std::string_view name) {
  return name.find(".V16") != std::string_view::npos || name.find(".V17") != std::string_view::npos;
}

// A project upgraded where it lies carries the mark of unfinished work from its first write to its
// last unit stamped: a stop in between leaves some units upgraded, a project every command refuses.
// An error ends the upgrade with each unit whole (upgraded or as it was), and the mark goes.
class MarkedWhileUpgraded {
 public:
  explicit MarkedWhileUpgraded(std::string folder) : folder_(std::move(folder)) { MarkImportStarted(folder_); }
  ~MarkedWhileUpgraded() {
    try {
      MarkImportFinished(folder_);
    } catch (const ImportMarkError&) {
      // The mark stays; the project is refused as marked.
    }
  }
  MarkedWhileUpgraded(const MarkedWhileUpgraded&) = delete;
  MarkedWhileUpgraded& operator=(const MarkedWhileUpgraded&) = delete;

 private:
  std::string folder_;
};

class ProgressShown {
 public:
  explicit ProgressShown(int rows) : rows_(rows) { ShowProgress(kUpgradeCaption, "", 1, rows_, 1, kProgressOpen); }
  ~ProgressShown() { ShowProgress("", "", 0, 0, 0, kProgressClose); }
  ProgressShown(const ProgressShown&) = delete;
  ProgressShown& operator=(const ProgressShown&) = delete;
  void Step(int row) { ShowProgress(kUpgradeCaption, "", 1, rows_, row, kProgressStep); }

 private:
  int rows_;
};

// One walk of the chosen rows under one quantity rule.
class Upgrade {
 public:
  Upgrade(const ConversionRequest& request, std::string rule) : request_(request) {
    context_.TargetIsV17 = request.host_is_v17 ? 1 : 0;
    context_.QuantityRule = std::move(rule);
    context_.UpgradeMode = 1;  // resources keep their own prices
    context_.ProgramFolder = request.program_folder;
    context_.Progress = request.unit_progress;
  }

  // Upgrades the row's folder or archive; false (told) when it was left alone.
  bool Row(const std::string& name, const std::string& rule) {
    return IsArchiveName(name) ? Archive(name) : Folder(name, rule);
  }

 private:
  bool Archive(const std::string& name) {
    const std::string archive = request_.projects_folder + "\\" + name;
    if (!platform::FileExists(archive)) return true;  // gone since the listing
    const std::string extension = name.substr(name.rfind('.'));
    std::string base = name;
    ReplaceAll(base, extension, "");
    if (!platform::IsPlainName(base)) return Skip("“" + name + "”去掉扩展名后没有文件夹名");
    // Unpacked and upgraded beside the project folder, then put in its place whole; the archive
    // goes only then.
    const std::string project_folder = request_.projects_folder + "\\" + base;
    platform::FileLock lock(platform::ResolvePath(project_folder));
    StagedProject staged(project_folder);
    const UnpackOutcome unpacked = staged.Unpack(archive, WholeProjectRequest(), request_.archives);
    if (!unpacked) return Skip(name + "：" + unpacked.reason);
    const std::string project = staged.ProjectText();
    ProjectFolder(project, IniReadString(project + "\\000.gc", "工程档案", "定额规则", ""));
    if (const UnpackOutcome placed = staged.PutInPlace(); !placed) return Skip(name + "：" + placed.reason);
    DeleteFiles(archive);
    return true;
  }

  bool Folder(const std::string& name, const std::string& rule) {
    const std::string folder = request_.projects_folder + "\\" + name;
    if (const std::optional<std::string> damaged = HalfBuiltProjectMessage(folder)) {
      platform::ui::ShowMessage(*damaged);
      return false;
    }
    MarkedWhileUpgraded marked(folder);
    ProjectFolder(folder, rule);
    return true;
  }

  static bool Skip(const std::string& reason) {
    platform::ui::ShowMessage(BadArchiveText(reason));
    return false;
  }

  void ProjectFolder(const std::string& project, const std::string& rule) {
    if (rule != "工程项目") {
      UnitFolder(project, "建筑2013");
      return;
    }
    IniWriteString(project + "\\000.gc", "工程版本", "工程版本", VersionText(request_.host_is_v17));
    std::vector<std::string> entries;
    ListNames(project + "\\*.*", entries);
    for (const std::string& entry : entries)
      if (platform::FileExists(project + "\\" + entry + "\\000.gc")) UnitFolder(project + "\\" + entry, "建筑2013");
  }

  void UnitFolder(const std::string& unit, const std::string& default_rule) {
    const std::string ini = unit + "\\000.gc";
    const std::string version = IniReadString(ini, "工程版本", "工程版本", "");
    const std::string rule = IniReadString(ini, "工程档案", "定额规则", default_rule);
    if (!request_.host_is_v17 && IsUpgradedVersion(version)) UpgradeUnitDatabase(context_, unit, rule, 0);
    IniWriteString(ini, "工程版本", "工程版本", VersionText(request_.host_is_v17));
  }

  const ConversionRequest& request_;
  UpgradeContext context_;
};

void Walk(const ConversionRequest& request, ConversionOutcome& outcome) {
  // A V17 host only stamps: no quantity is rounded, so no rule is asked.
  std::string rule;
  if (!request.host_is_v17) {
    std::optional<std::string> picked = PickQuantityRule(request, kThreeDecimalsRule);
    if (!picked) {
      outcome.cancelled = true;
      return;
    }
    rule = std::move(*picked);
  }
  Upgrade upgrade(request, rule);
  ProgressShown progress(static_cast<int>(request.rows.size()));
  int row = 0;
  for (const ListedProject& project : request.rows) {
    progress.Step(++row);
    if (!project.chosen) continue;
    outcome.stopped_at = project.number;
    (upgrade.Row(project.number, project.rule) ? outcome.upgraded : outcome.skipped).push_back(project.number);
  }
  outcome.stopped_at.clear();
}

}  // namespace

ConversionOutcome UpgradeProjects(const ConversionRequest& request) {
  ConversionOutcome outcome;
  for (const ListedProject& project : request.rows)
    if (project.chosen) outcome.chosen.push_back(project.number);
  try {
    Walk(request, outcome);
    if (outcome.cancelled) return outcome;
    const std::vector<ListedProject> relisted = ListProjects(request);
    if (request.show_relisted) request.show_relisted(relisted);
  } catch (const std::exception& error) {
    outcome.error = error.what();
    platform::ui::ShowMessage(outcome.error);
    return outcome;
  }
  platform::ui::ShowMessage("升级完成！");
  outcome.ran = true;
  return outcome;
}

}  // namespace conversion
