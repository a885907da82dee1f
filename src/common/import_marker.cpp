#include "common/import_marker.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <sstream>
#include <utility>

#include "common/text_helpers.h"
#include "platform/shared_folders/entry_changes.h"
#include "platform/shared_folders/file_lock.h"
#include "platform/shared_folders/file_replace.h"
#include "platform/shared_folders/made_folders.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/new_files.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/process_identity.h"
#include "platform/shared_folders/stop_cleanup.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/shared_folders/writing_group.h"

namespace {

constexpr std::string_view kImportText =
    "此工程的导入没有完成（程序或计算机中途停止），工程已损坏，请删除后重新导入。\r\n";
constexpr std::string_view kRecalculationText =
    "此工程的重新计算没有完成（程序或计算机中途停止），请重新计算工程。\r\n";

// The line after the text that names the mark's writer: its process id and start time.
constexpr std::string_view kWriterLabel = "写入进程: ";

std::function<std::string(std::string_view number)> recalculation_command = [](std::string_view number) {
  return "kdxml host-recalc " + ShellWord(number);
};

std::string MarkerOf(std::string_view project_folder) {
  return std::string(project_folder) + "\\" + std::string(kImportMarkerFile);
}

// The mark's text for the user, then the line naming this process as its writer.
std::string MarkText(std::string_view text) {
  const platform::ProcessIdentity writer = platform::ThisProcess();
  return std::string(text) + std::string(kWriterLabel) + std::to_string(writer.pid) + " " +
         std::to_string(writer.start) + "\r\n";
}

bool WriteMark(std::string_view project_folder, std::string_view text) {
  return platform::WriteFileDurably(platform::ResolvePath(MarkerOf(project_folder)), MarkText(text));
}

// The import's mark in a folder made new (FileLock::OfFolder), as opened.
bool WriteImportMarkAt(int made) {
  return platform::WriteNewFileAt(made, std::string(kImportMarkerFile), MarkText(kImportText));
}

// The writer the mark names; nullopt for a mark that names none (one written before marks named it).
std::optional<platform::ProcessIdentity> WriterOf(std::string_view mark) {
  const std::size_t label = mark.find(kWriterLabel);
  if (label == std::string_view::npos) return std::nullopt;
  std::istringstream numbers(std::string(mark.substr(label + kWriterLabel.size())));
  platform::ProcessIdentity writer;
  if (!(numbers >> writer.pid >> writer.start)) return std::nullopt;
  return writer;
}

struct FoundMark {
  ProjectMark kind = ProjectMark::kNone;
  std::optional<platform::ProcessIdentity> writer;
};

// The folder's mark: none, the work of another process that still runs, or the work of one that
// stopped (a mark whose writer is this process, or that names no writer, is taken as stopped).
FoundMark ReadMark(std::string_view project_folder) {
  const std::string marker = MarkerOf(project_folder);
  if (!platform::FileExists(marker)) return {};
  std::string mark;
  platform::ReadFileBytes(marker, mark);
  FoundMark found{ProjectMark::kStoppedImport, WriterOf(mark)};
  if (found.writer && found.writer->pid != platform::ThisProcess().pid && platform::IsRunning(*found.writer))
    found.kind = ProjectMark::kInProgress;
  else if (mark.starts_with(kRecalculationText))
    found.kind = ProjectMark::kStoppedRecalculation;
  return found;
}

// The folders whose marks a live HoldImportMarks keeps; nullptr when none lives. Kept as their real
// paths: the import and the work after it may spell one folder differently.
std::vector<std::filesystem::path>* held_marks = nullptr;

std::filesystem::path HeldPath(std::string_view project_folder) {
  // Walked by the opener, links followed by its rule: never resolved by the kernel by the whole path.
  const std::filesystem::path path = platform::ResolvePath(project_folder);
  std::optional<platform::RefusedLink> refused;
  return platform::WalkedPath(path, refused).value_or(path.lexically_normal());
}

// Removes the mark; the text of the error when it stays.
std::optional<std::string> RemoveMark(const std::filesystem::path& project_folder) {
  const std::filesystem::path marker = project_folder / std::string(kImportMarkerFile);
  std::string reason;
  try {
    // Through the folder the opener walked to (a link another user put on the way leads nowhere); the
    // removal reaches the disk. Only a file: a folder put at the mark's name is no mark to take away.
    if (platform::RemoveFileDurably(marker)) return std::nullopt;
    reason = platform::SystemReasonText(errno);
  } catch (const platform::OpenRefused& refused) {
    reason = refused.what();
  }
  return "无法删除文件 " + platform::ShownPath(platform::PathText(marker)) + "（" + reason +
         "），工程仍标记为未完成。";
}

// The folders that the ImportTargetHolds of this process hold, by hold: whether the hold made the
// folder, and whether an import has taken it over since (its first mark). Read and changed only
// while stops are held, so that the cleanup of a stop never meets them half changed.
struct HeldTarget {
  std::filesystem::path folder;
  bool made = false;
  bool taken = false;
};
std::map<std::uint64_t, HeldTarget>& HeldTargets() {
  static auto* targets = new std::map<std::uint64_t, HeldTarget>;  // the stop's thread may read it at exit
  return *targets;
}

// An import's first mark takes over the folder a hold of this process made for it.
void TakeOverHeldTarget(std::string_view project_folder) {
  const platform::StopsHeld stops_held;
  const std::filesystem::path folder = HeldPath(project_folder);
  for (auto& [id, target] : HeldTargets())
    if (target.folder == folder) target.taken = true;
}

// Whether the folder holds nothing but a mark that this process wrote.
bool HoldsOnlyOwnMark(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error || entries == std::filesystem::directory_iterator() ||
      platform::PathText(entries->path().filename()) != kImportMarkerFile)
    return false;
  if (entries.increment(error); error || entries != std::filesystem::directory_iterator()) return false;
  const FoundMark mark = ReadMark(platform::PathText(folder));
  const platform::ProcessIdentity self = platform::ThisProcess();
  return mark.writer && mark.writer->pid == self.pid && mark.writer->start == self.start;
}

// Removes the folder of the hold when no import took it over and it holds only the mark it was made
// with (the folders made above it are the hold's MadeFolders'). Called while stops are held (or by the
// stop's own cleanup).
void RemoveUntakenTarget(std::uint64_t id) {
  const auto target = HeldTargets().find(id);
  if (target == HeldTargets().end() || target->second.taken) return;
  const std::filesystem::path& folder = target->second.folder;
  if (!HoldsOnlyOwnMark(folder)) return;
  try {
    if (platform::RemoveFileDurably(folder / std::string(kImportMarkerFile))) platform::RemoveEmptyFolder(folder);
  } catch (const platform::OpenRefused&) {
    // A link another user put on the way since: nothing is removed through it.
  }
}

// The last component of a folder path text: the project's number.
std::string NumberOf(std::string_view project_folder) {
  return platform::PathText(platform::ResolvePath(project_folder).lexically_normal().filename());
}

}  // namespace

bool MarkImportStarted(std::string_view project_folder) {
  if (held_marks) std::erase(*held_marks, HeldPath(project_folder));
  TakeOverHeldTarget(project_folder);
  return WriteMark(project_folder, kImportText);
}

std::string MarkNotWrittenMessage(std::string_view project_folder, int error_number) {
  const std::string reason =
      error_number ? platform::SystemReasonText(error_number) : "磁盘空间不足或没有写入权限";
  return "无法写入文件 " + platform::ShownPath(MarkerOf(project_folder)) + "（" + reason + "），未做改动。";
}

bool MarkRecalculationStarted(std::string_view project_folder) { return WriteMark(project_folder, kRecalculationText); }

bool MakeMarkedFolder(std::string_view project_folder) {
  namespace fs = std::filesystem;
  fs::path folder = platform::ResolvePath(project_folder);
  if (!folder.has_filename()) folder = folder.parent_path();  // a trailing separator names the same folder
  std::error_code error;
  if (fs::is_directory(folder, error)) return MarkImportStarted(project_folder);
  if (!platform::MakeDirectories(platform::PathText(folder.parent_path()))) return false;
  try {
    const platform::FileLock made = platform::FileLock::OfFolder(
        folder, platform::UsualFolderMode(), {}, WriteImportMarkAt);
    if (made.made()) return true;
    errno = EEXIST;  // another process put a folder there meanwhile
  } catch (const platform::LockBusyError&) {
    errno = EBUSY;
  } catch (const platform::LockUnavailableError& unavailable) {
    errno = unavailable.error_number();
  }
  return false;
}

void MarkImportFinished(std::string_view project_folder) {
  if (held_marks) {
    held_marks->push_back(HeldPath(project_folder));
    return;
  }
  if (std::optional<std::string> failure = RemoveMark(platform::ResolvePath(project_folder)))
    throw ImportMarkError(*failure);
}

HoldImportMarks::HoldImportMarks() {
  if (held_marks) return;
  held_marks = new std::vector<std::filesystem::path>;
  holds_ = true;
}

HoldImportMarks::~HoldImportMarks() {
  if (!holds_) return;
  delete held_marks;
  held_marks = nullptr;
}

void HoldImportMarks::Finish() {
  if (!holds_) return;
  const std::vector<std::filesystem::path> folders = std::move(*held_marks);
  held_marks->clear();
  std::optional<std::string> first_failure;
  for (const std::filesystem::path& folder : folders) {
    std::optional<std::string> failure = RemoveMark(folder);
    if (failure && !first_failure) first_failure = std::move(failure);
  }
  if (first_failure) throw ImportMarkError(*first_failure);
}

ProjectMark MarkOf(std::string_view project_folder) { return ReadMark(project_folder).kind; }

std::optional<std::string> HalfBuiltProjectMessage(std::string_view project_folder) {
  const std::string project = platform::ShownPath(project_folder);
  const FoundMark mark = ReadMark(project_folder);
  switch (mark.kind) {
    case ProjectMark::kNone:
      return std::nullopt;
    case ProjectMark::kInProgress:
      return platform::LockBusyError(platform::ResolvePath(project_folder),
                                     platform::ProcessText(mark.writer->pid))
          .what();
    case ProjectMark::kStoppedRecalculation: {
      const std::string stopped =
          "工程 " + project + " 的重新计算没有完成（程序或计算机中途停止），不能使用；";
      const std::string command = recalculation_command(NumberOf(project_folder));
      // The recalculation replaces the project's databases in its folder: a user who may not write
      // there cannot run it, and is told who can.
      if (::faccessat(AT_FDCWD, platform::ResolvePath(project_folder).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return stopped + "本用户不能写入工程文件夹（" + platform::SystemReasonText(errno) +
               "），须由能写入它的用户重新计算工程：" + command + "。";
      return stopped + "请重新计算工程：" + command + "。";
    }
    case ProjectMark::kStoppedImport:
      break;
  }
  return "工程 " + project +
         " 的导入没有完成（程序或计算机中途停止），工程已损坏，不能使用；请删除后重新导入。";
}

void SetRecalculationCommand(std::function<std::string(std::string_view number)> command) {
  recalculation_command = std::move(command);
}

bool RecalculationMayFinish(std::string_view project_folder) {
  const ProjectMark mark = MarkOf(project_folder);
  return mark == ProjectMark::kNone || mark == ProjectMark::kStoppedRecalculation;
}

ImportTargetHold::ImportTargetHold(const std::filesystem::path& folder,
                                   const std::function<void(std::string_view)>& waiting)
    : folder_(HeldPath(platform::PathText(folder))) {
  // The whole way to a new project's folder is looked at before anything is made on it: a link another
  // user put at any folder on the way would lead the folder, its mark and the folders made above it
  // wherever the link points.
  if (const std::optional<platform::RefusedLink> link = platform::FirstRefusedLink(folder))
    throw platform::OpenRefused(link->Refusal() + "; the project's folder is not made through it");
  static std::uint64_t next_id = 0;
  std::uint64_t id = 0;
  {
    const platform::StopsHeld stops_held;
    id = ++next_id;
    HeldTargets()[id] = HeldTarget{folder_};
  }
  const auto forget = [this, id] {
    remove_on_stop_.reset();
    const platform::StopsHeld stops_held;
    HeldTargets().erase(id);
  };
  const std::filesystem::path parent = folder_.parent_path();
  try {
    // The folders above it that are missing are made as the import makes them, and go with it; made
    // again when another command that made them takes them back just before the folder is made in them.
    std::exception_ptr unavailable;
    const platform::FoldersMadeFor made = platform::MakeFoldersFor(made_parents_, parent, [&]() -> int {
      {
        // The folder's removal registered after the parents': a stop removes the folder first.
        const platform::StopsHeld stops_held;
        remove_on_stop_.reset();
        remove_on_stop_.emplace([id] { RemoveUntakenTarget(id); });
      }
      try {
        lock_.emplace(platform::FileLock::OfFolder(folder_, platform::UsualFolderMode(), waiting, WriteImportMarkAt));
        return 0;
      } catch (const platform::LockUnavailableError& error) {
        if (error.error_number() != ENOENT) throw;
        unavailable = std::current_exception();
        return ENOENT;
      }
    });
    if (made.made)
      throw platform::LockUnavailableError(folder_, platform::FolderNotMadeText(folder_, made.made.value()), made.made.value());
    if (made.used) std::rethrow_exception(unavailable);
  } catch (...) {
    forget();
    throw;
  }
  // Held for the command: every name the import reaches in it is reached from the folder locked.
  platform::HoldFolder(folder);
  id_ = id;
  if (!lock_->made()) {
    forget();
    return;
  }
  const platform::StopsHeld stops_held;
  HeldTargets()[id].made = true;
}

ImportTargetHold::~ImportTargetHold() {
  if (!made()) return;
  {
    const platform::StopsHeld stops_held;
    RemoveUntakenTarget(id_);
    HeldTargets().erase(id_);
  }
  remove_on_stop_.reset();
  // Then the folders made above it go, where they are empty.
}

bool IsMadeForThisImport(std::string_view project_folder) {
  const platform::StopsHeld stops_held;
  const std::filesystem::path folder = HeldPath(project_folder);
  for (const auto& [id, target] : HeldTargets())
    if (target.folder == folder && target.made && !target.taken) return true;
  return false;
}
