// The mark of a project folder that an import is building. The import writes its databases without
// waiting for the disk at each commit and saves them once at its end (DeferredSync); a crash of the
// process or the machine before that end can leave a half-built folder whose databases are damaged. The
// mark is on the disk before the first database is written and leaves only after the folder is saved,
// so a folder that still carries it is damaged, and every command that opens the project refuses it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shared_folders/file_lock.h"
#include "platform/shared_folders/made_folders.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/stop_cleanup.h"

// The file that marks the folder (inside the project folder).
inline constexpr std::string_view kImportMarkerFile = "导入未完成.txt";

// A mark that could not be removed (MarkImportFinished, HoldImportMarks::Finish): the message names the
// file and the reason; the project stays marked.
class ImportMarkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the mark into the existing project folder; false when it could not be written. A caller stops
// before its first write then, with MarkNotWrittenMessage.
bool MarkImportStarted(std::string_view project_folder);
// The text of a mark that could not be written into the folder, naming the mark's file and the
// operating system's reason (`error_number`, errno as the failed call left it; 0 when unknown).
std::string MarkNotWrittenMessage(std::string_view project_folder, int error_number);
// Writes the mark of a recalculation that replaces the project's databases one by one: a stop part-way
// leaves some units recalculated and others not. Only a recalculation run to its end takes it away
// (RecalculationMayFinish); false when it could not be written.
bool MarkRecalculationStarted(std::string_view project_folder);
// Makes the project folder (and its parents) with the mark already inside: a missing folder is made
// marked under a name of this process beside it and renamed into place, so that no stop leaves it
// there unmarked; an existing folder is marked. False when the folder is not there marked afterwards.
bool MakeMarkedFolder(std::string_view project_folder);
// Removes the mark once the import (or the recalculation) has saved the folder. Throws ImportMarkError
// when the mark cannot be removed.
void MarkImportFinished(std::string_view project_folder);
// What the folder's mark tells. The mark names its writer (process id and start time): while that
// process runs, the work is in progress (also where the reader takes no lock, as the plug-in in another
// host); once it has ended (or in a mark that names no writer, or names this process), the work stopped.
enum class ProjectMark {
  kNone,                  // no mark
  kInProgress,            // another process that still runs is at work on the project
  kStoppedImport,         // an import stopped: the folder is damaged
  kStoppedRecalculation,  // a recalculation stopped: a new one completes it
};
ProjectMark MarkOf(std::string_view project_folder);
// The message for the user when the project folder carries the mark (nullopt when it does not): work
// in progress is the text of a project in use ("PATH is in use by process N (COMMAND); try again once it
// has ended", as platform::LockBusyError says it); stopped work is named as such, with what completes or
// clears it (a stopped recalculation: the command that recalculates the project, said to be one for a
// user who may write the project folder when this user may not; a stopped import: delete the folder
// and import again). Every command that opens a project refuses a marked one with it.
std::optional<std::string> HalfBuiltProjectMessage(std::string_view project_folder);
// The command that the message of a stopped recalculation gives for project `number`, to be pasted as
// printed: by default "kdxml host-recalc NUMBER", the number quoted for the shell where it must be
// (ShellWord). A host that runs its commands otherwise (on a program folder it names) sets its own.
void SetRecalculationCommand(std::function<std::string(std::string_view number)> command);
// True when the folder carries no mark, or the mark of a stopped recalculation, which a new
// recalculation of the whole project completes.
bool RecalculationMayFinish(std::string_view project_folder);

// While a HoldImportMarks lives, MarkImportFinished leaves the mark of the folder it names, and the
// hold's Finish removes it: a command that goes on writing into the project an import has just made
// (its quantity tables, the key 招标文件, the pricing import) keeps the project marked up to its last
// write. MarkImportStarted meanwhile takes the folder off the hold's list again: its new work must end
// by MarkImportFinished too. A hold that ends without Finish (an error, a stop) leaves every mark. A
// hold made while another lives does nothing, its Finish too: the outer one finishes.
class HoldImportMarks {
 public:
  HoldImportMarks();
  ~HoldImportMarks();
  // Removes the marks of the folders finished while the hold lived, once the command's last write is
  // done. Throws ImportMarkError (naming the first file) when a mark cannot be removed; the others are
  // removed all the same.
  void Finish();
  HoldImportMarks(const HoldImportMarks&) = delete;
  HoldImportMarks& operator=(const HoldImportMarks&) = delete;

 private:
  bool holds_ = false;
};

// The project folder an import is about to make or import into, held (platform::FileLock, exclusive)
// from before the import decides anything until the hold ends: an existing folder is locked; a missing
// one is made holding only this process's mark of an import and locked before it appears
// (platform::FileLock::OfFolder), so that a second command on the same project waits for this one and
// no command reads it half made. The import takes over a folder made here with its first mark
// (MarkImportStarted, MakeMarkedFolder); one it never took over (the command was refused first, or
// stopped by SIGINT or SIGTERM) is removed again as the hold ends or the stop cleans up. A process
// killed outright leaves it marked: a stopped import, as any import killed part-way. The missing folders
// above it are made and taken back as platform::MadeFolders does (a link is never one of them); when
// another command takes them back between their making and the folder's, they are made again (a few
// times at most). LockBusyError / LockUnavailableError when the folder cannot be held (a link to
// nothing at its path: error_number() EEXIST); platform::OpenRefused, before anything is made, when a
// link of another user stands anywhere on the way to the folder.
class ImportTargetHold {
 public:
  // Holds nothing.
  ImportTargetHold() = default;
  ImportTargetHold(const std::filesystem::path& folder, const std::function<void(std::string_view)>& waiting);
  ~ImportTargetHold();
  ImportTargetHold(const ImportTargetHold&) = delete;
  ImportTargetHold& operator=(const ImportTargetHold&) = delete;
  // Whether the folder was made by this hold.
  bool made() const { return lock_ && lock_->made(); }

 private:
  platform::HeldFolders held_folders_;             // the folder walked once for the command (name_opener.h)
  std::optional<platform::FileLock> lock_;         // let go last, after the folder made here is gone
  std::list<platform::MadeFolders> made_parents_;  // the folders made above it, one per making
  std::filesystem::path folder_;
  std::uint64_t id_ = 0;
  std::optional<platform::StopCleanup> remove_on_stop_;
};

// True when the folder is one that an ImportTargetHold of this process made and no import has taken
// over yet: an import takes it for a folder that it makes, not for an existing project.
bool IsMadeForThisImport(std::string_view project_folder);
