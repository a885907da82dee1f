// Files replaced whole and files that must survive a crash: the temporary file a process writes beside
// its target, the leftovers of processes stopped before they could rename or remove theirs, and files
// written or removed with their folder synced.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/shared_folders/file_lock.h"
#include "platform/shared_folders/paths.h"

namespace platform {

// The file that this process writes before it takes the place of `target`: "<target><tag><pid>" in the
// same folder (so that a rename replaces the target at once).
fs::path ProcessSibling(const fs::path& target, std::string_view tag);
// Removes the files "<target><tag><pid>" that processes which no longer run left beside the target
// (stopped before they could rename or remove them): RemoveStoppedProcessEntries of the target's folder
// with the prefix "<target file name><tag>".
void RemoveStoppedProcessSiblings(const fs::path& target, std::string_view tag);

// "<prefix><pid>": the start of the name of an entry this process owns, which a later run recognises
// as a leftover once this process no longer runs.
std::string ProcessTag(std::string_view prefix);

// Holds the file or folder open at `descriptor` (one this process made, or took, under a name of its
// own: "<prefix><pid>…") as a live process's for as long as its open file lives (the descriptor, or a
// copy of it, open): a lock on it that RemoveStoppedProcessEntries looks at, which tells a live maker
// from a stopped one whatever pid namespace either runs in (a process id means nothing across them). A
// lock on one byte far past any that a database or file_lock.h locks, so that neither meets it. False,
// with errno, where the file system keeps no such locks: the process id alone then tells.
bool HoldAsLive(int descriptor);
// HoldAsLive of the entry `name` of the open folder `folder`, opened without following a link, its
// descriptor kept by this process for as long as the entry stands (let go once the entry is removed):
// for a folder made under such a name, or a file set aside under one, which no descriptor of the
// command's outlives. False only when the name no longer holds an entry (it was removed meanwhile, as
// a stopped process's before it was held); true where it could not be held otherwise.
bool KeepHeldAsLiveAt(int folder, const std::string& name);

// Removes the entries of folder named "<prefix><pid>" or "<prefix><pid>-<anything>" whose maker is known
// to be gone: regular files, and folders with everything in them; links inside are removed as links,
// never followed. Only this user's own entries are taken, and only those whose maker neither holds them
// as live (HoldAsLive: a live command in another pid namespace, which sees no such process, keeps its
// entry) nor runs by its process id here; an entry of this process, of another user, or that cannot be
// opened to look at its lock is kept. An entry made by a build that took no such lock is taken once its
// process id names no process. Never throws.
void RemoveStoppedProcessEntries(const fs::path& folder, std::string_view prefix);
// The same in the folder open at the descriptor `folder` (as a walk ended in it).
void RemoveStoppedProcessEntriesAt(int folder, std::string_view prefix);

// Replaces the file whole so that it survives a crash of the process or the machine: the bytes go to a
// new file in the same folder (MakeNewSibling, ".tmp"), reach the disk, and are renamed over the old
// file, whose read and write bits and group it keeps (KeepReplacedRights: never an execute bit); then the
// folder is synced. A reader, or a process stopped at any point,
// sees the old file or the new one, never a cut one. Leftovers of stopped writes are removed first.
// Inside the folder of a live DeferredSync the file is not synced here but by its persist().
// False when a step fails (the old file, if any, then stays as it was), errno then the failed step's
// error. Just before the rename is a
// crash point (crash_points.h). `before_rename`, when given, is called with the written temporary file
// just before the crash point and the rename (to take a lock on the new file before any other process
// can find it in place); what it throws leaves the old file as it was, removes the temporary file and
// passes on.
bool WriteFileDurably(const fs::path& target, std::string_view bytes,
                      const std::function<void(const fs::path& written)>& before_rename = {});
// Writes all of the bytes to the descriptor; false when the disk refuses them (errno then says why; a
// write that takes nothing is a full disk, ENOSPC).
bool WriteAll(int descriptor, std::string_view bytes);
// Whether a file put in place may take the place of one that is there already.
enum class ExistingTarget { kReplace, kKeep };
enum class Placed { kPlaced, kTargetExists, kFailed };
// Renames the file `from` to `target` in the same file system; in place of a file (kReplace) it keeps that
// file's read and write bits and group (KeepReplacedRights), never its execute bits. With kKeep the existence check and the
// rename are one step (renameat2 RENAME_NOREPLACE; a hard link and the unlink of `from` where the file
// system lacks it): a target that appeared meanwhile is kept and kTargetExists given, `from` left as
// it was. kFailed when the rename itself fails. The file keeps the mode and group of the one it replaces
// (KeepReplacedRights); put where none stands it gets what one made in the target's folder gets
// (GiveMadeEntryShare), wherever it was written first.
Placed PlaceFile(const fs::path& from, const fs::path& target, ExistingTarget existing);
// Removes the file, and its removal reaches the disk (the folder synced). True when it is gone.
bool RemoveFileDurably(const fs::path& target);

// An exclusive lock on a folder (a FileLock, waited for up to LockWait() with the note in force
// (lock_notes.h), then refused naming its holders: LockBusyError), held from construction to
// destruction. It serialises read-modify-write cycles of files in the folder that are replaced whole
// (a lock on the file itself would go with the inode the rename replaces) and leaves no file behind. A
// folder this process holds already (a project a command holds) is shared with that lock. A folder that
// cannot be opened is not locked (the write that follows then fails on its own).
class FolderLock {
 public:
  explicit FolderLock(const fs::path& folder);
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  FileLock lock_;
};

}  // namespace platform
