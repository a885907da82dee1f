#include "platform/shared_folders/file_replace.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/db/deferred_sync.h"
#include "platform/shared_folders/crash_points.h"
#include "platform/shared_folders/entry_changes.h"
#include "platform/shared_folders/entry_group.h"
#include "platform/shared_folders/lock_notes.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/new_files.h"
#include "platform/shared_folders/stop_cleanup.h"

namespace platform {

namespace {

// Syncs the folder a walk reached (its O_PATH descriptor cannot be synced itself).
bool SyncFolder(int folder) {
  const Descriptor opened(::openat(folder, ".", O_DIRECTORY | O_RDONLY | O_CLOEXEC));
  return opened && ::fsync(opened.get()) == 0;
}

}  // namespace

// Writes all of the bytes to the descriptor; false when the disk refuses them.
bool WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written == 0) errno = ENOSPC;  // the disk took nothing: full
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool WriteFileDurably(const fs::path& target, std::string_view bytes,
                      const std::function<void(const fs::path& written)>& before_rename) {
  // Files of earlier writes that were stopped before their rename.
  RemoveStoppedProcessSiblings(target, ".tmp");
  // An existing file's read and write bits are kept (ReplacedFileMode); what stands at the name is looked
  // at through the folder the new file is made in, and a link there only when the opener would follow it.
  struct stat old_status {};
  const bool existed = [&] {
    const WalkedName walked = WalkToFolderOf(target);
    if (!walked || ::fstatat(walked.folder.get(), walked.name.c_str(), &old_status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISLNK(old_status.st_mode)) return true;
    return FollowsLinkOf(old_status.st_uid) && ::fstatat(walked.folder.get(), walked.name.c_str(), &old_status, 0) == 0;
  }();
  const mode_t mode = existed ? ReplacedFileMode(old_status) : 0666;
  // A stop (SIGINT, SIGTERM) before the rename removes the temporary file.
  std::optional<StopCleanup> remove_on_stop;
  // A new file of this process's own, under a name nobody could take beforehand: the folder may be
  // open to other users.
  NewFile made;
  if (!MakeTemporarySibling(target, made, remove_on_stop)) return false;
  const int descriptor = made.descriptor;
  const std::string temp = made.path.string();
  // An existing file's bits are kept as they were, not narrowed by the umask; a new one takes the umask.
  // Inside a folder that a job builds under a DeferredSync, the file reaches the disk with the job's
  // databases when the job saves them (the rename stays atomic for a stopped process).
  std::error_code absolute_error;
  const fs::path absolute = fs::absolute(target, absolute_error);
  const bool deferred = !absolute_error && db::detail::DefersSyncOf(PathText(absolute));
  int error = 0;  // the first step's failure
  if (!WriteAll(descriptor, bytes) || (existed && ::fchmod(descriptor, mode) != 0) ||
      (!deferred && ::fsync(descriptor) != 0))
    error = errno != 0 ? errno : EIO;
  if (::close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && before_rename) {
    try {
      before_rename(temp);
    } catch (...) {
      RemoveMadeFile(made);
      throw;
    }
  }
  CrashPoint();
  if (error == 0) {
    const StopsHeld held;
    if (!RenameMadeFile(made, target.filename().string())) error = errno;
    remove_on_stop.reset();
  }
  if (error != 0) {
    RemoveMadeFile(made);
    errno = error;
    return false;
  }
  if (!deferred) SyncFolder(made.folder->get());
  return true;
}

Placed PlaceFile(const fs::path& from, const fs::path& target, ExistingTarget existing) {
  // Both names relative to their folders as the opener walks them.
  const WalkedName source = WalkToFolderOf(from);
  const WalkedName place = WalkToFolderOf(target);
  for (const WalkedName* walked : {&source, &place})
    if (walked->refused) throw OpenRefused(walked->refused->Refusal());
  if (!source || !place) {
    errno = !source ? source.error : place.error;
    return Placed::kFailed;
  }
  const int from_folder = source.folder.get();
  const int to_folder = place.folder.get();
  const char* from_name = source.name.c_str();
  const char* to_name = place.name.c_str();
  // A folder held for the command (name_opener.h) that leaves its name is no longer used.
  LetGoOfEntryAt(from_folder, from_name);
  LetGoOfEntryAt(to_folder, to_name);
  // A file put where none stands gets what a file made in that folder gets: a group's folder shares it
  // with the group, whatever the umask and wherever it was written first.
  struct stat standing {}, folder_status{};
  if (::fstatat(to_folder, to_name, &standing, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT &&
      ::fstat(to_folder, &folder_status) == 0)
    GiveMadeEntryShare(from_folder, source.name, &folder_status);
  if (existing == ExistingTarget::kReplace) {
    // The file put in place keeps the read and write bits and the group of the one it replaces, whatever
    // this user's umask, and takes no execute bit from it.
    KeepReplacedRights(from_folder, source.name, to_folder, place.name);
    return ::renameat(from_folder, from_name, to_folder, to_name) == 0 ? Placed::kPlaced : Placed::kFailed;
  }
  if (::renameat2(from_folder, from_name, to_folder, to_name, RENAME_NOREPLACE) == 0) return Placed::kPlaced;
  if (errno == EEXIST) return Placed::kTargetExists;
  if (errno != EINVAL && errno != ENOSYS) return Placed::kFailed;
  // A file system without RENAME_NOREPLACE: a link is made only where no name is.
  if (::linkat(from_folder, from_name, to_folder, to_name, 0) != 0)
    return errno == EEXIST ? Placed::kTargetExists : Placed::kFailed;
  ::unlinkat(from_folder, from_name, 0);
  return Placed::kPlaced;
}

bool RemoveFileDurably(const fs::path& target) {
  const WalkedName walked = WalkToFolderOf(target);
  if (walked.refused) throw OpenRefused(walked.refused->Refusal());
  if (!walked) return walked.error == ENOENT;
  const int folder = walked.folder.get();
  const char* name = walked.name.c_str();
  // An empty folder is removed too, as std::filesystem::remove does (and no longer used where held).
  const bool gone = ::unlinkat(folder, name, 0) == 0 || errno == ENOENT ||
                    (errno == EISDIR && (LetGoOfEntryAt(folder, walked.name), ::unlinkat(folder, name, AT_REMOVEDIR) == 0));
  if (!gone) return false;
  SyncFolder(walked.folder.get());
  return true;
}
FolderLock::FolderLock(const fs::path& folder) {
  const fs::path locked = folder.empty() ? fs::path(".") : folder;
  lock_ = FileLock::IfLockable(locked, LockWaitingNote(locked));
}

fs::path ProcessSibling(const fs::path& target, std::string_view tag) {
  return target.parent_path() / (target.filename().string() + std::string(tag) + std::to_string(::getpid()));
}

void RemoveStoppedProcessSiblings(const fs::path& target, std::string_view tag) {
  RemoveStoppedProcessEntries(target.parent_path(), target.filename().string() + std::string(tag));
}

std::string ProcessTag(std::string_view prefix) { return std::string(prefix) + std::to_string(::getpid()); }

void RemoveStoppedProcessEntries(const fs::path& folder, std::string_view prefix) {
  // The folder is opened once, as the opener walks, and its entries removed through it: a folder put at
  // an entry's name meanwhile is emptied through its own descriptor, a link there is never followed.
  Descriptor opened;
  try {
    opened = OpenFolder(folder.empty() ? fs::path(".") : folder);
  } catch (const OpenRefused&) {
    return;
  }
  if (opened) RemoveStoppedProcessEntriesAt(opened.get(), prefix);
}

namespace {

// The byte of an entry that its maker holds a read lock on for the entry's life (an open file
// description's lock, F_OFD_SETLK, which a process of any pid namespace sees): one byte far past any
// that SQLite locks, and apart from the flock of file_lock.h, so that neither meets it.
constexpr off_t kLiveByte = std::numeric_limits<off_t>::max() - 1;

struct flock LiveByteLock(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLiveByte;
  lock.l_len = 1;
  return lock;
}

// Whether another open file than `descriptor`'s holds its entry as live. False where the file system
// keeps no such locks (its maker could not have held it either).
bool HeldAsLiveByAnother(int descriptor) {
  struct flock lock = LiveByteLock(F_WRLCK);
  return ::fcntl(descriptor, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// Whether the entry `name` of `folder` (`status` as looked at) is held as live by its maker; an entry that
// cannot be opened to look, or that is no longer the one looked at, counts as held.
bool EntryHeldAsLive(int folder, const std::string& name, const struct stat& status) {
  const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (S_ISDIR(status.st_mode) ? O_DIRECTORY : 0);
  const Descriptor opened(::openat(folder, name.c_str(), flags));
  struct stat now {};
  if (!opened || ::fstat(opened.get(), &now) != 0 || now.st_dev != status.st_dev || now.st_ino != status.st_ino)
    return true;
  return HeldAsLiveByAnother(opened.get());
}

// The descriptors KeepHeldAsLiveAt keeps, each let go once its entry is removed (no name left to it).
struct KeptLive {
  std::mutex mutex;
  std::vector<int> descriptors;
};

KeptLive& KeptLiveEntries() {
  static KeptLive* kept = new KeptLive;  // never destroyed: a stop's cleanup may make entries at exit
  return *kept;
}

}  // namespace

bool HoldAsLive(int descriptor) {
  struct flock lock = LiveByteLock(F_RDLCK);
  return ::fcntl(descriptor, F_OFD_SETLK, &lock) == 0;
}

bool KeepHeldAsLiveAt(int folder, const std::string& name) {
  Descriptor opened(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!opened) return errno != ENOENT;
  if (!HoldAsLive(opened.get())) return true;
  // Held from here on; the name still holds it, or it went before it was held.
  struct stat held {}, found{};
  if (::fstat(opened.get(), &held) != 0) return true;
  if (::fstatat(folder, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0 || found.st_dev != held.st_dev ||
      found.st_ino != held.st_ino)
    return false;
  KeptLive& kept = KeptLiveEntries();
  const std::lock_guard lock(kept.mutex);
  std::erase_if(kept.descriptors, [](int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || status.st_nlink > 0) return false;
    ::close(descriptor);
    return true;
  });
  kept.descriptors.push_back(opened.release());
  return true;
}

void RemoveStoppedProcessEntriesAt(int folder, std::string_view prefix) {
  const uid_t user = ::geteuid();
  const auto stale = [prefix, folder, user](const std::string& name, const struct stat& status) {
    // Only files and folders: a link or anything else at such a name is no process's own.
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) return false;
    if (!name.starts_with(prefix)) return false;
    // Another user's is theirs to take away: its lock could not even be looked at.
    if (status.st_uid != user) return false;
    // "<prefix><pid>" or "<prefix><pid>-<anything>".
    std::string digits = name.substr(prefix.size());
    digits = digits.substr(0, digits.find('-'));
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    const auto pid = static_cast<pid_t>(std::stol(digits));
    if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) return false;
    // No process of that id here: its maker may still run in another pid namespace, holding it as live.
    return !EntryHeldAsLive(folder, name, status);
  };
  EmptyFolderAt(folder, false, stale);
}

}  // namespace platform
