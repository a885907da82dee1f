// The upgrade of the chosen projects and archives of a folder, where they lie ("升级工程").
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/files.h"
#include "common/import_marker.h"
#include "common/ini.h"
#include "common/progress_window.h"
#include "common/project_reads.h"
#include "common/project_rights.h"
#include "common/text_helpers.h"
#include "conversion/conversion_error.h"
#include "conversion/conversion_job.h"
#include "conversion/job_texts.h"
#include "conversion/unit_upgrade.h"
#include "platform/shared_folders/crash_points.h"
#include "platform/shared_folders/file_lock.h"
#include "platform/shared_folders/file_replace.h"
#include "platform/shared_folders/lock_notes.h"
#include "platform/shared_folders/name_in_any_case.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/stop_cleanup.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/shared_folders/tree_copy.h"
#include "platform/shared_folders/writing_group.h"
#include "platform/ui.h"
#include "unitdata/listed_units.h"

namespace conversion {

namespace {

constexpr std::string_view kUpgradeCaption = "正在升级,请稍候...";

bool IsUpgradedVersion(std::string_view version) {
  return version == "V2010" || version == "V17" || version == "V16";
}

bool IsArchiveName(std::string_view name) {
  return name.find(".V16") != std::string_view::npos || name.find(".V17") != std::string_view::npos;
}

// The archive's name without its version extension: the name of the project folder it upgrades.
std::string ArchiveBase(const std::string& name) {
  std::string base = name;
  ReplaceAll(base, name.substr(name.rfind('.')), "");
  return base;
}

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

enum class RowResult { kUpgraded, kUnchanged, kSkipped, kPassedOver };

// A row judged only once its project's lock is had (another process held it while the rows were
// checked): false when it may be upgraded; true when it is passed over; the upgrade's refusal is thrown.
using JudgeHeldRow = std::function<bool(const std::string& name)>;

// A folder as the kernel knows it: its device and inode.
using Identity = std::pair<dev_t, ino_t>;

// The identity of the folder `project` names, as the opener walks to it (a link at the name followed);
// nullopt when nothing is there.
std::optional<Identity> IdentityOf(const std::filesystem::path& project) {
  struct stat status {};
  if (platform::StatName(project, &status) != 0) return std::nullopt;
  return Identity{status.st_dev, status.st_ino};
}

// One walk of the chosen rows under one quantity rule. Every project is upgraded as a copy beside it
// (a private folder of the same file system) and exchanged with it in one step, so a stop or an error
// at any point leaves the project as it was or upgraded whole, never marked.
class Upgrade {
 public:
  Upgrade(const ConversionRequest& request, std::string rule) : request_(request) {
    context_.TargetIsV17 = request.host_is_v17 ? 1 : 0;
    context_.QuantityRule = std::move(rule);
    context_.UpgradeMode = 1;  // resources keep their own prices
    context_.ProgramFolder = request.program_folder;
    context_.Progress = request.unit_progress;
  }

  // Upgrades the row; `placed` is called as its upgraded project takes the folder's place, in one step
  // with it that no stop falls between.
  // The row's project is the folder held (HeldFolders): `judged` is the one the rows' checks judged; or
  // `judge`, when given, judges it once it is locked, before anything is copied.
  RowResult Row(const std::string& name, const std::string& rule, const std::function<void()>& placed,
                const std::optional<Identity>& judged, const JudgeHeldRow& judge) {
    return IsArchiveName(name) ? Archive(name, placed, judge) : Folder(name, rule, placed, judged, judge);
  }

 private:
  RowResult Archive(const std::string& name, const std::function<void()>& placed, const JudgeHeldRow& judge) {
    const std::string archive = request_.projects_folder + "\\" + name;
    // The archive goes once its project is in place: a second upgrade of it waits for the first, then
    // finds it gone.
    const std::optional<platform::FileLock> archive_lock = LockIfThere(archive);
    if (!archive_lock || !platform::FileExists(archive))
      return Skip("压缩包 " + platform::ShownPath(archive) + " 在列出工程之后已不存在，未升级。");
    const std::string base = ArchiveBase(name);
    if (!platform::IsPlainName(base)) return Skip(BadArchiveText("“" + name + "”去掉扩展名后没有文件夹名"));
    // Unpacked over a copy of the project folder (the user's files in it stay), upgraded there, then
    // put in the folder's place whole; the archive goes only then.
    const std::string project_folder = request_.projects_folder + "\\" + base;
    const std::optional<platform::FileLock> lock = LockIfThere(project_folder);
    if (judge && judge(name)) return RowResult::kPassedOver;
    StagedProject staged(project_folder);
    const UnpackOutcome unpacked = staged.Unpack(archive, WholeProjectRequest(), request_.archives, true);
    if (!unpacked)
      return Skip(unpacked.system_failure ? UnpackFailureText(archive, project_folder, unpacked)
                                          : BadArchiveText(name + "：" + unpacked.reason));
    const std::string project = staged.ProjectText();
    UpgradeStaged(staged, [&] {
      ProjectFolder(project, IniReadString(project + "\\000.gc", "工程档案", "定额规则", ""));
      // The folder's name as its 工程号, as the listing after the upgrade writes it: the project is
      // whole when it takes the folder's place.
      SetIniValue(project + "\\000.gc", "工程档案", "工程号", base);
    });
    // Only over the folder that was there when it was locked: one that another command made meanwhile stays.
    PutInPlace(staged, placed, lock.has_value(), base);
    TellLinksTakenIn(base, staged);
    if (!platform::RemoveFileDurably(platform::ResolvePath(archive)))
      throw ConversionError("工程已升级到 " + platform::ShownPath(project_folder) + "，但无法删除压缩包 " +
                            platform::ShownPath(archive) + "：" + SystemReasonText(errno));
    return RowResult::kUpgraded;
  }

  RowResult Folder(const std::string& name, const std::string& rule, const std::function<void()>& placed,
                   const std::optional<Identity>& judged, const JudgeHeldRow& judge) {
    const std::string folder = request_.projects_folder + "\\" + name;
    const platform::FileLock lock = LockProject(folder);
    // The folder locked is the one the command holds, and the one the rows' checks judged: another
    // user's put at its name since is never taken in as the project.
    const std::filesystem::path project = StagedTarget(folder);
    const std::optional<Identity> held = HeldIdentity(project);
    if (!platform::HeldFolderAtItsName(project) || (judged && held && *held != *judged)) {
      const Identity sought = judged ? *judged : held.value_or(Identity{});
      throw ConversionRefusal(NotUpgradedText(name, MovedProjectText(project, sought.first, sought.second)));
    }
    if (judge && judge(name)) return RowResult::kPassedOver;
    if (const std::optional<std::string> damaged = HalfBuiltProjectMessage(folder)) {
      platform::ui::ShowMessage(*damaged);
      return RowResult::kSkipped;
    }
    StagedProject staged(folder);
    if (const UnpackOutcome copied = staged.CopyTarget(); !copied)
      throw ConversionError("无法升级工程 " + platform::ShownPath(folder) + "：" + copied.reason);
    bool changed = false;
    UpgradeStaged(staged, [&] { changed = ProjectFolder(staged.ProjectText(), rule); });
    // A project upgraded before changes nothing: the copy goes and the folder keeps its files and dates.
    if (!changed) return RowResult::kUnchanged;
    PutInPlace(staged, placed, true, name);
    TellLinksTakenIn(name, staged);
    return RowResult::kUpgraded;
  }

  static void PutInPlace(StagedProject& staged, const std::function<void()>& placed, bool replace,
                         const std::string& number) {
    const platform::StopsHeld held;
    if (const UnpackOutcome put = staged.PutInPlace(replace); !put) {
      if (put.error_number == ESTALE) throw ConversionRefusal(NotUpgradedText(number, put.reason));
      throw ConversionError(put.reason);
    }
    placed();
  }

  // The identity of the folder held at `project`; nullopt when none is held there.
  static std::optional<Identity> HeldIdentity(const std::filesystem::path& project) {
    const platform::Descriptor held = platform::OpenHeldFolder(project);
    struct stat status {};
    if (!held || ::fstat(held.get(), &status) != 0) return std::nullopt;
    return Identity{status.st_dev, status.st_ino};
  }

  static std::string NotUpgradedText(const std::string& number, const std::string& why) {
    return "project " + number + " is not upgraded: " + why;
  }

  // The project in place holds what the user's own links in it led to as its own files and folders,
  // and what they led to stays as it was: both are told, so that nobody takes the old folder for the
  // upgraded unit.
  static void TellLinksTakenIn(const std::string& number, const StagedProject& staged) {
    for (const platform::FollowedLink& link : staged.links_taken_in()) {
      const std::filesystem::path led_to =
          (link.link.parent_path() / platform::ResolvePath(link.target)).lexically_normal();
      const bool unit = link.folder && link.link.parent_path() == staged.target();
      const std::string what = unit ? "its unit " + platform::PathText(link.link.filename())
                                    : platform::PathText(link.link);
      platform::ui::ShowMessage("project " + number + ": " + what + " was a link to " +
                                platform::PathText(led_to) + " and is now a " +
                                (link.folder ? "folder" : "file") + " of the project's own" +
                                (unit ? ", upgraded with it; " : "; ") + platform::PathText(led_to) +
                                " stays as it was, not upgraded");
    }
  }

  // Another command at work on the project is waited for (the wait's note in force), then refused by
  // name (LockBusyError), which stops the upgrade there.
  static platform::FileLock LockProject(const std::string& folder) {
    const std::filesystem::path path = platform::ResolvePath(folder);
    return platform::FileLock(path, platform::LockMode::kExclusive, platform::LockWaitingNote(path));
  }
  // The same for what may not be there: nullopt when nothing is (any more).
  static std::optional<platform::FileLock> LockIfThere(const std::string& file_or_folder) {
    const std::filesystem::path path = platform::ResolvePath(file_or_folder);
    return platform::FileLock::IfExists(path, platform::LockMode::kExclusive, platform::LockWaitingNote(path));
  }

  static RowResult Skip(const std::string& message) {
    platform::ui::ShowMessage(message);
    return RowResult::kSkipped;
  }

  // Runs the upgrade of the staged copy; what stops it names the project's own folder, not the copy.
  static void UpgradeStaged(const StagedProject& staged, const std::function<void()>& upgrade) {
    try {
      upgrade();
    } catch (const std::exception& error) {
      throw ConversionError(staged.AsTarget(error.what()));
    }
  }

  // The project's units upgraded and stamped; true when anything was written.
  bool ProjectFolder(const std::string& project, const std::string& rule) {
    if (rule != "工程项目") return UnitFolder(project, "建筑2013");
    bool changed =
        SetIniValue(project + "\\000.gc", "工程版本", "工程版本", VersionText(request_.host_is_v17));
    std::vector<std::string> entries;
    if (!platform::DirectoryExists(project))
      throw ConversionError("无法读取工程文件夹 " + platform::ShownPath(project));
    ListNames(project + "\\*.*", entries);
    for (const std::string& entry : entries) {
      const std::string unit = project + "\\" + entry;
      if (const std::optional<std::string> unreadable = UnreadableUnit(unit))
        throw ConversionError(*unreadable);
      if (platform::FileExists(unit + "\\000.gc")) changed = UnitFolder(unit, "建筑2013") || changed;
    }
    return changed;
  }

  bool UnitFolder(const std::string& unit, const std::string& default_rule) {
    const std::string ini = unit + "\\000.gc";
    const std::string version = IniReadString(ini, "工程版本", "工程版本", "");
    const std::string rule = IniReadString(ini, "工程档案", "定额规则", default_rule);
    bool changed = false;
    if (!request_.host_is_v17 && IsUpgradedVersion(version))
      changed = UpgradeUnitDatabase(context_, unit, rule, 0) == UnitUpgrade::kUpgraded;
    return SetIniValue(ini, "工程版本", "工程版本", VersionText(request_.host_is_v17)) || changed;
  }

  const ConversionRequest& request_;
  UpgradeContext context_;
};

// The project folder a row upgrades (an archive's: the folder of its name without the extension), as
// the upgrade replaces it: a link there stands for the folder it leads to.
std::filesystem::path RowProject(const ConversionRequest& request, const std::string& name) {
  return StagedTarget(request.projects_folder + "\\" + (IsArchiveName(name) ? ArchiveBase(name) : name));
}

// What the upgrade of a row changes: a folder replaced whole by its upgraded copy; an archive removed
// once its project has replaced the folder of its name, when there is one. The project is upgraded in a
// copy, which reads all it holds: another user's link in it, which the copy never follows, is a read
// refused.
std::vector<platform::PlannedChange> RowChanges(const ConversionRequest& request, const std::string& name) {
  const std::filesystem::path project = RowProject(request, name);
  std::vector<platform::PlannedChange> copied;
  if (const std::optional<platform::RefusedLink> refused = platform::FirstRefusedLinkIn(project))
    copied.push_back({platform::Change::kReadFile, refused->link});
  if (!IsArchiveName(name)) {
    std::vector<platform::PlannedChange> changes = ProjectReplacedWhole(project);
    changes.insert(changes.end(), copied.begin(), copied.end());
    return changes;
  }
  std::vector<platform::PlannedChange> changes{
      {platform::Change::kReplaceEntry, platform::ResolvePath(request.projects_folder + "\\" + name)}};
  std::error_code error;
  if (platform::IsPlainName(ArchiveBase(name)) && std::filesystem::exists(std::filesystem::symlink_status(project, error)))
    for (const platform::PlannedChange& change : ProjectReplacedWhole(project)) changes.push_back(change);
  changes.insert(changes.end(), copied.begin(), copied.end());
  return changes;
}

// What the upgrade reads of the project in `project`: what every command reads there (ProjectReads), and
// the 000.GC and 工程库.DB of each folder of its own that its walk upgrades as a unit (every one holding a
// 000.GC, whether its tree lists it or not), so that a journal the data layer would not use beside one
// of them is named before anything is copied, never thrown away in the copy.
std::vector<platform::PlannedChange> UpgradeReads(const std::filesystem::path& project) {
  std::vector<platform::PlannedChange> reads = ProjectReads(project);
  std::error_code error;
  for (std::filesystem::directory_iterator it(project, error), end; !error && it != end; it.increment(error)) {
    std::error_code looked;
    if (platform::PathText(it->path().filename()).starts_with(".") ||
        !std::filesystem::is_directory(it->symlink_status(looked)) ||
        !platform::FileExists(platform::PathText(platform::EntryInAnyCase(it->path(), "000.GC"))))
      continue;
    for (const char* file : {"000.GC", "工程库.DB"})
      reads.push_back({platform::Change::kReadFile, platform::EntryInAnyCase(it->path(), file)});
  }
  return reads;
}

// Why a chosen row may not be upgraded, judged before anything is copied: `text` as a refusal of the
// upgrade tells it, `passed_over` as --all names the row it passes over.
struct RowRefusal {
  std::string text;
  std::string passed_over;
};

// The text without the "; nothing was changed" that ends a refusal of the whole command.
std::string WithoutNothingChanged(std::string text) {
  constexpr std::string_view kEnd = "; nothing was changed";
  if (text.ends_with(kEnd)) text.resize(text.size() - kEnd.size());
  return text;
}

// "this user may not read …/R/51/工程库.DB (owner b, mode 600): its owner b or the administrator may
// give this user the right to read it".
std::string UnreadableText(const platform::UnreadableEntry& entry) {
  const bool known = entry.owner != static_cast<uid_t>(-1);
  char mode[8];
  std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(entry.mode & 07777));
  return "this user may not read " + platform::PathText(entry.path) +
         (known ? " (owner " + platform::UserName(entry.owner) + ", mode " + mode + ")" : std::string()) + ": " +
         platform::RightGivers(known ? std::optional<uid_t>(entry.owner) : std::nullopt, "read");
}

// The checks of a row before the upgrade's first change, on the folder the upgrade replaces: no folder
// of another user's stands in a unit's place (xml_export::FirstForeignUnitFolder); this user may make
// every change (ProjectChangesRefusal); the project opens as every command opens one
// (ProjectOpenRefusal: no other user's link or FIFO read, no journal not used beside a database); every
// unit its records list is there (MissingListedUnit); and its copy would take in nothing it refuses
// (platform::FirstRefusalIn) nor meet a file or folder this user may not read (FirstUnreadableIn). A
// half-built project is left to the walk, which tells and skips it.
std::optional<RowRefusal> RefusalOfRow(const ConversionRequest& request, const std::string& name) {
  const std::filesystem::path project = RowProject(request, name);
  const std::string number = IsArchiveName(name) ? ArchiveBase(name) : name;
  const std::string folder = platform::PathText(project);
  // Another user's folder put in a unit's place is told as every command tells it, before the rights
  // (which would ask this user for the right to write a folder that is no unit of its project).
  if (!IsArchiveName(name) && platform::DirectoryExists(folder))
    if (const std::optional<std::string> foreign = xml_export::FirstForeignUnitFolder(project))
      return RowRefusal{*foreign, name + " (" + *foreign + ")"};
  if (const std::optional<std::string> refusal = ProjectChangesRefusal(project, RowChanges(request, name))) {
    const std::optional<platform::RefusedLink> link = platform::FirstRefusedLinkIn(project);
    if (link) return RowRefusal{*refusal, name + " (" + link->Text() + ")"};
    // Another user's project is passed over as theirs; this user's own, for what stands in the way.
    const std::optional<uid_t> owner = platform::OwnerOf(project);
    if (owner && *owner != ::geteuid()) return RowRefusal{*refusal, WithOwner(name, project)};
    return RowRefusal{*refusal, name + " (" + WithoutNothingChanged(*refusal) + ")"};
  }
  if (!platform::DirectoryExists(folder) || HalfBuiltProjectMessage(folder)) return std::nullopt;
  std::optional<std::string> refused = ProjectOpenRefusal(project, number, UpgradeReads(project));
  if (!refused && !IsArchiveName(name)) refused = MissingListedUnit(project, number);
  if (!refused)
    if (const std::optional<std::string> copied = platform::FirstRefusalIn(project))
      refused = WithOwner("project " + number, project) + " is not upgraded: " + *copied + "; nothing was changed";
  // A file or folder this user may not read would stop the copy, and the walk with it, part-way.
  if (!refused)
    if (const std::optional<platform::UnreadableEntry> unreadable = platform::FirstUnreadableIn(project))
      refused = WithOwner("project " + number, project) + " is not upgraded: " + UnreadableText(*unreadable) +
                "; nothing was changed";
  if (!refused) return std::nullopt;
  return RowRefusal{*refused, name + " (" + WithoutNothingChanged(*refused) + ")"};
}

// Whether another process holds the lock of the project folder `project` now: its work there is not
// judged before it has ended (a recalculation's private folders in it are its work, no leftovers).
bool InUseByAnother(const std::filesystem::path& project) {
  if (!platform::DirectoryExists(platform::PathText(project))) return false;
  try {
    return !platform::FileLock::IfFree(project, platform::LockMode::kExclusive).has_value();
  } catch (const std::exception&) {
    return false;  // what the lock cannot be had for at all is judged as it stands
  }
}

// The chosen rows checked before anything is copied: a row this user may not upgrade whole, or that
// the upgrade may not read as it stands, is passed over (request.pass_over_unchangeable) and named in
// the outcome, or refuses the upgrade (false, the refusal shown and kept in the outcome). The rows
// passed over by name in `passed`; the folder each row's checks judged in `judged`, which alone the walk
// upgrades. A project another process holds now is judged by the walk once it has its lock: its name
// goes into `in_use`.
bool CheckChosenRows(const ConversionRequest& request, ConversionOutcome& outcome, std::set<std::string>& passed,
                     std::set<std::string>& in_use, std::map<std::string, Identity>& judged) {
  if (request.pass_over_unchangeable) outcome.passed_over = UnreadableProjectFolders(request.projects_folder);
  for (const ListedProject& row : request.rows) {
    if (!row.chosen) continue;
    const std::filesystem::path project = RowProject(request, row.number);
    if (InUseByAnother(project)) {
      in_use.insert(row.number);
      continue;
    }
    if (const std::optional<Identity> identity = IdentityOf(project)) judged[row.number] = *identity;
    const std::optional<RowRefusal> refusal = RefusalOfRow(request, row.number);
    if (!refusal) continue;
    if (!request.pass_over_unchangeable) {
      outcome.error = refusal->text;
      ShowJobError(request, ConversionRefusal(outcome.error));
      return false;
    }
    passed.insert(row.number);
    outcome.passed_over.push_back(refusal->passed_over);
  }
  std::erase_if(outcome.chosen, [&passed](const std::string& name) { return passed.count(name) != 0; });
  platform::HoldPoint("conversion-rows-judged");
  return true;
}

// The judgement of a row in use while the rows were checked, made once its lock is had: a refusal
// passes the row over (request.pass_over_unchangeable, named in the outcome) or refuses the upgrade.
bool PassedOverWhenHeld(const ConversionRequest& request, ConversionOutcome& outcome, const std::string& name) {
  const std::optional<RowRefusal> refusal = RefusalOfRow(request, name);
  if (!refusal) return false;
  if (!request.pass_over_unchangeable) throw ConversionRefusal(refusal->text);
  outcome.passed_over.push_back(refusal->passed_over);
  return true;
}

// Changes the outcome with stops held: a stop's note reads it whole, never half-changed.
void Record(const std::function<void()>& change) {
  const platform::StopsHeld held;
  change();
}

void Walk(const ConversionRequest& request, const std::set<std::string>& passed, const std::set<std::string>& in_use,
          const std::map<std::string, Identity>& judged, ConversionOutcome& outcome) {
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
    if (!project.chosen || passed.count(project.number) != 0) continue;
    Record([&] { outcome.stopped_at = project.number; });
    JudgeHeldRow judge;
    if (in_use.count(project.number) != 0)
      judge = [&](const std::string& name) {
        bool passed_over = false;
        Record([&] { passed_over = PassedOverWhenHeld(request, outcome, name); });
        return passed_over;
      };
    const auto judged_row = judged.find(project.number);
    RowResult result = RowResult::kPassedOver;
    try {
      // The row's project is held (the opener's walk) while the row is worked on, from its lock to its
      // place: what it reads and copies is that folder, wherever another user moves it.
      const platform::HeldFolders row_held;
      platform::HoldFolder(RowProject(request, project.number));
      platform::HoldPoint("conversion-project-held");
      result = upgrade.Row(project.number, project.rule, [&] { outcome.upgraded.push_back(project.number); },
                           judged_row == judged.end() ? std::nullopt : std::optional<Identity>(judged_row->second),
                           judge);
    } catch (const platform::LockBusyError& busy) {
      // --all passes over a project another command holds beyond the wait, naming it, and goes on.
      if (!request.pass_over_unchangeable) throw;
      Record([&] { outcome.passed_over.push_back(project.number + " (in use by " + busy.holder() + ")"); });
    }
    Record([&] {
      if (result == RowResult::kUnchanged) outcome.unchanged.push_back(project.number);
      if (result == RowResult::kSkipped) outcome.skipped.push_back(project.number);
      if (result == RowResult::kPassedOver) std::erase(outcome.chosen, project.number);
      outcome.stopped_at.clear();
    });
  }
}

// A project whose lock could not be had stops the upgrade there, told as a refusal of its lock.
ConversionOutcome Refused(ConversionOutcome& outcome, std::string refusal) {
  outcome.error = std::move(refusal);
  platform::ShowLockRefusal(outcome.error);
  return outcome;
}

}  // namespace

void ShowJobError(const ConversionRequest& request, const std::exception& error) {
  const bool refusal = dynamic_cast<const ConversionRefusal*>(&error) != nullptr ||
                       dynamic_cast<const platform::OpenRefused*>(&error) != nullptr;
  if (refusal && request.show_refusal) return request.show_refusal(error.what());
  platform::ui::ShowMessage(platform::FailureText(error));
}

bool WorkNotAtItsName(ConversionOutcome& outcome) {
  outcome.error = platform::HeldFolders::NameTaken();
  if (!outcome.error.empty()) platform::ui::ShowMessage(outcome.error);
  return !outcome.error.empty();
}

ConversionOutcome UpgradeProjects(const ConversionRequest& request) {
  ConversionOutcome outcome;
  for (const ListedProject& project : request.rows)
    if (project.chosen) outcome.chosen.push_back(project.number);
  try {
    std::set<std::string> passed, in_use;
    std::map<std::string, Identity> judged;
    if (!CheckChosenRows(request, outcome, passed, in_use, judged)) return outcome;
    // Registered before the walk's first change, ended once the outcome is no longer changed.
    std::optional<platform::StopCleanup> note_on_stop;
    if (request.on_stop) note_on_stop.emplace([&request, &outcome] { request.on_stop(outcome); });
    Walk(request, passed, in_use, judged, outcome);
    if (outcome.cancelled) return outcome;
    const std::vector<ListedProject> relisted = ListProjects(request);
    if (request.show_relisted) request.show_relisted(relisted);
  } catch (const platform::LockBusyError& busy) {
    return Refused(outcome, busy.what());
  } catch (const platform::LockUnavailableError& unavailable) {
    return Refused(outcome, unavailable.what());
  } catch (const std::exception& error) {
    outcome.error = platform::FailureText(error);
    ShowJobError(request, error);
    return outcome;
  }
  if (WorkNotAtItsName(outcome)) return outcome;
  platform::ui::ShowMessage("升级完成！");
  outcome.ran = true;
  return outcome;
}

}  // namespace conversion
