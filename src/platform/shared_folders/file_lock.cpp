#include "platform/shared_folders/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/shared_folders/entry_changes.h"
#include "platform/shared_folders/entry_group.h"
#include "platform/shared_folders/file_replace.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/process_identity.h"
#include "platform/shared_folders/stop_cleanup.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/shared_folders/writing_group.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// A lock this process holds: the descriptor whose flock it is, and how many scopes hold it.
struct HeldLock {
  int descriptor = -1;
  int scopes = 0;
};

using InodeKey = std::pair<dev_t, ino_t>;

// The locks this process holds, by the inode locked: a nested scope on a file or folder this process
// holds already shares the lock instead of waiting for itself (a flock of a second descriptor would
// wait for the first), and the lock is let go when the last scope ends, whichever of them that is. A
// child made by fork starts with none: its parent's locks are not its own.
std::mutex held_mutex;
std::map<InodeKey, HeldLock>& HeldLocks() {
  static std::map<InodeKey, HeldLock> held;
  static pid_t owner = ::getpid();
  if (owner != ::getpid()) {
    held.clear();
    owner = ::getpid();
  }
  return held;
}

// The absolute, normalised form of the path: links resolved as far as the path exists, no "." or
// "..", no trailing separator.
fs::path NormalisedPath(const fs::path& path) {
  std::error_code error;
  fs::path normal = fs::weakly_canonical(fs::absolute(path, error), error);
  if (error) normal = fs::absolute(path, error).lexically_normal();
  while (normal.has_relative_path() && !normal.has_filename()) normal = normal.parent_path();
  return normal;
}

std::string FileText(const fs::path& file) { return ReadWholeFile(file); }

// The other processes that hold a flock on the open file or folder, from the kernel's lock table
// (/proc/locks, by device and inode); "another process" when it names none. The table is read in pieces,
// and a line can be passed over when other locks come and go between two pieces: a table that names no
// holder is read again, three times at most.
std::string HoldersOf(int descriptor) {
  struct stat status {};
  std::vector<std::string> holders;
  for (int look = 0; look < 3 && holders.empty() && ::fstat(descriptor, &status) == 0; ++look) {
    char device[64];
    std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(status.st_dev), minor(status.st_dev),
                  static_cast<unsigned long long>(status.st_ino));
    std::istringstream locks(FileText("/proc/locks"));
    for (std::string line; std::getline(locks, line);) {
      std::istringstream fields(line);
      std::vector<std::string> words{std::istream_iterator<std::string>(fields),
                                     std::istream_iterator<std::string>()};
      // "1: FLOCK ADVISORY WRITE 1234 08:01:5678 0 EOF"; a waiter has "->" after the number.
      if (words.size() < 6 || words[1] == "->" || words[1] != "FLOCK" || words[5] != device) continue;
      const std::string& pid = words[4];
      if (pid == std::to_string(::getpid())) continue;
      const std::string holder = ProcessText(std::strtol(pid.c_str(), nullptr, 10));
      bool seen = false;
      for (const std::string& other : holders) seen = seen || other == holder;
      if (!seen) holders.push_back(holder);
    }
  }
  std::string text;
  for (const std::string& holder : holders) text += (text.empty() ? "" : ", ") + holder;
  return text.empty() ? "another process" : text;
}

bool TryLock(int descriptor, LockMode mode) {
  const int operation = (mode == LockMode::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  while (::flock(descriptor, operation) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

std::optional<InodeKey> KeyOf(int descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return std::nullopt;
  return InodeKey{status.st_dev, status.st_ino};
}

// Whether the path still leads to the file or folder of the key as the opener walks it now (links
// followed by its rule, as the open followed them, and a name inside a held folder reached from that
// folder, as the command's every other walk reaches it): never a resolution by name that the open did
// not make.
bool StillLeadsTo(const fs::path& path, const InodeKey& key) {
  struct stat status {};
  return StatName(path, &status) == 0 && status.st_dev == key.first && status.st_ino == key.second;
}

// How many times a lock is taken again when another file or folder took the path's name between its
// open and its lock.
constexpr int kMostTurns = 8;

// The refusal of a path whose name another file or folder took each time it was locked: what stands
// there now, its kind and its owner.
LockUnavailableError NameKeptChanging(const fs::path& path) {
  return LockUnavailableError(path, EntryNowAtText(path) + ", which took the name each time it was locked", ESTALE);
}

// What is at the path, opened for the lock: the folder held under that path (HeldFolders), wherever it
// stands now, as every walk of a name in it reaches it (`held` set: its name is not looked at again);
// else what the opener reaches at the path.
OpenedName OpenToLock(const fs::path& path, bool& held) {
  OpenedName opened;
  opened.descriptor = OpenHeldFolder(path);
  held = static_cast<bool>(opened);
  if (held) return opened;
  // A file or a folder, reached as the opener walks (no link of another user followed).
  return OpenName(path, O_RDONLY | O_NONBLOCK, 0, Expect::kFileOrFolder);
}

// A scope more of a lock this process holds on the inode already; false when it holds none.
bool ShareHeld(const InodeKey& key) {
  const std::lock_guard<std::mutex> guard(held_mutex);
  const auto held = HeldLocks().find(key);
  if (held == HeldLocks().end()) return false;
  ++held->second.scopes;
  return true;
}

void Register(const InodeKey& key, int descriptor) {
  const std::lock_guard<std::mutex> guard(held_mutex);
  HeldLocks()[key] = HeldLock{descriptor, 1};
}

// "cannot lock PATH: REASON", and, where the rights stop it, who may let this user read it
// ("…: 没有访问权限; this user may not read PATH (owner a): its owner a or the administrator may give this
// user the right to read it").
LockUnavailableError Unavailable(const fs::path& path, int error) {
  const std::string way_on = error == EACCES || error == EPERM ? ReadingWayOn(path) : std::string();
  return LockUnavailableError(path, SystemReasonText(error) + (way_on.empty() ? std::string() : "; " + way_on),
                              error);
}

// The refusal of a name that a link to nothing holds: "cannot lock PATH: it is a link to TARGET, which
// does not exist".
LockUnavailableError Unavailable(const fs::path& path, int error, const fs::path& link_target) {
  return LockUnavailableError(path, "it is a link to " + link_target.string() + ", which does not exist",
                              error);
}

// How many times OfFolder makes its folder again after another process's folder came and went.
constexpr int kFolderTurns = 100;

LockUnavailableError NotMade(const fs::path& path, int error) {
  return LockUnavailableError(path, FolderNotMadeText(path, error), error);
}

enum class Wait { kNone, kBounded };

// Locks what is at the path; nullopt when nothing is there. Opens it for reading only: a flock needs
// no more, so that whoever may read a thing may lock it.
std::optional<InodeKey> Acquire(const fs::path& path, LockMode mode,
                                const std::function<void(std::string_view)>& waiting, Wait wait) {
  for (int turn = 1;; ++turn) {
    bool held_folder = false;
    OpenedName opened = OpenToLock(path, held_folder);
    if (!opened.refusal.empty()) throw OpenRefused(opened.refusal);
    if (!opened) {
      if (opened.error == ENOENT || opened.error == ENOTDIR) return std::nullopt;
      throw Unavailable(path, opened.error);
    }
    const int descriptor = opened.descriptor.release();
    const std::optional<InodeKey> key = KeyOf(descriptor);
    if (!key) {
      const int error = errno;
      ::close(descriptor);
      throw Unavailable(path, error);
    }
    if (ShareHeld(*key)) {
      ::close(descriptor);
      return key;
    }
    bool held = TryLock(descriptor, mode);
    if (!held && errno != EWOULDBLOCK) {
      const int error = errno;
      ::close(descriptor);
      throw Unavailable(path, error);
    }
    if (!held) {
      const std::chrono::milliseconds limit = wait == Wait::kNone ? std::chrono::milliseconds(0) : LockWait();
      if (waiting && limit.count() > 0) waiting(HoldersOf(descriptor));
      const auto deadline = std::chrono::steady_clock::now() + limit;
      while (!held && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        held = TryLock(descriptor, mode);
      }
      if (!held) {
        const std::string holders = HoldersOf(descriptor);
        ::close(descriptor);
        throw LockBusyError(path, holders);
      }
    }
    // Moved or replaced while we waited (an exchange put the new project in place): lock what is there now,
    // a number of times; a name that changes each time is refused naming what stands there.
    if (!held_folder && !StillLeadsTo(path, *key)) {
      ::close(descriptor);
      if (turn == kMostTurns) throw NameKeptChanging(path);
      continue;
    }
    Register(*key, descriptor);
    return key;
  }
}

constexpr std::string_view kNewFolderPrefix = ".kdxml-new-";

}  // namespace

LockBusyError::LockBusyError(const fs::path& path, const std::string& holder)
    : std::runtime_error(NormalisedPath(path).string() + " is in use by " + holder + "; try again once it has ended"),
      holder_(holder) {}

LockUnavailableError::LockUnavailableError(const fs::path& path, const std::string& reason, int error_number)
    : std::runtime_error("cannot lock " + NormalisedPath(path).string() + ": " + reason),
      error_number_(error_number) {}

std::chrono::milliseconds LockWait() {
  if (const char* text = std::getenv("KDXML_LOCK_WAIT"); text && *text) {
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (end != text && *end == '\0' && seconds >= 0 && seconds < 1e6)
      return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
  }
  return std::chrono::seconds(5);
}

FileLock::FileLock(const fs::path& path, LockMode mode, const std::function<void(std::string_view)>& waiting) {
  const std::optional<InodeKey> key = Acquire(path, mode, waiting, Wait::kBounded);
  if (!key) throw Unavailable(path, ENOENT);
  key_ = {key->first, key->second};
  held_ = true;
}

std::optional<FileLock> FileLock::IfExists(const fs::path& path, LockMode mode,
                                           const std::function<void(std::string_view)>& waiting) {
  const std::optional<InodeKey> key = Acquire(path, mode, waiting, Wait::kBounded);
  if (!key) return std::nullopt;
  return FileLock(Key{key->first, key->second}, false);
}

std::optional<FileLock> FileLock::IfFree(const fs::path& path, LockMode mode) {
  try {
    if (const std::optional<InodeKey> key = Acquire(path, mode, {}, Wait::kNone))
      return FileLock(Key{key->first, key->second}, false);
  } catch (const LockBusyError&) {
  }
  return std::nullopt;
}

FileLock FileLock::IfLockable(const fs::path& path, const std::function<void(std::string_view)>& waiting) {
  try {
    if (const std::optional<InodeKey> key = Acquire(path, LockMode::kExclusive, waiting, Wait::kBounded))
      return FileLock(Key{key->first, key->second}, false);
  } catch (const LockUnavailableError&) {
    // Not lockable: the write that follows fails on its own, naming its file.
  }
  return FileLock();
}

FileLock FileLock::OfFolder(const fs::path& path, mode_t mode, const std::function<void(std::string_view)>& waiting,
                            const std::function<bool(int made)>& prepare) {
  const fs::path parent = path.parent_path();
  const std::string name = path.filename().string();
  // Each turn ends in the folder locked, a refusal, or another process's folder put there first; a
  // folder that comes and goes without end is given up after a number of turns.
  for (int turn = 0;; ++turn) {
    if (std::optional<FileLock> existing = IfExists(path, LockMode::kExclusive, waiting))
      return std::move(*existing);
    // The folder it goes in, opened once as the opener walks (a link of another user on the way is
    // refused): the private folder is made, prepared and renamed into place through it, never through
    // a path looked up again.
    OpenedName opened = OpenName(parent.empty() ? fs::path(".") : parent, O_RDONLY | O_DIRECTORY, 0, Expect::kFolder);
    if (!opened.refusal.empty() && opened.error == EPERM) throw OpenRefused(opened.refusal);
    if (!opened) throw NotMade(path, opened.refusal.empty() ? opened.error : ENOTDIR);
    const Descriptor at = std::move(opened.descriptor);
    // A link to nothing holds the name: no folder can be put there, and the name is taken.
    if (struct stat status{}; ::fstatat(at.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISLNK(status.st_mode)) throw Unavailable(path, EEXIST, LinkTargetOf(path));
      // Put there just now: locked on the next turn, unless what stands there is never found by the lock.
      if (turn == kFolderTurns) throw NameKeptChanging(path);
      continue;
    }
    if (turn == kFolderTurns) throw NotMade(path, EEXIST);
    RemoveStoppedProcessEntries(parent, kNewFolderPrefix);
    // No stop between the private folder made and its removal or its rename into place.
    const StopsHeld stops_held;
    std::string made_name;
    if (const int error = MakePrivateFolderAt(at.get(), ProcessTag(kNewFolderPrefix), made_name); error != 0)
      throw NotMade(path, error);
    const auto give_up = [&](int error) {
      RemoveEntryAt(at.get(), made_name);
      throw NotMade(path, error);
    };
    // The private folder is prepared, given its mode and locked through its own descriptor, opened once (a
    // name looked up again could be another's by then); prepared while it is still this user's only. The
    // set-group-ID bit it took from its parent stays, as a folder made by mkdir keeps it.
    Descriptor made(::openat(at.get(), made_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat made_status {};
    if (!made || ::fstat(made.get(), &made_status) != 0) give_up(errno);
    if (prepare && !prepare(made.get())) give_up(errno);
    if (::fchmod(made.get(), (mode & 07777) | (made_status.st_mode & S_ISGID)) != 0) give_up(errno);
    // What a folder its group may write gives a folder made in it, whatever the mode asked.
    GiveMadeEntryShare(at.get(), made_name);
    // Nobody else knows the private folder: the lock is had at once, and goes with it into place.
    if (!TryLock(made.get(), LockMode::kExclusive)) give_up(errno);
    const InodeKey key{made_status.st_dev, made_status.st_ino};
    Register(key, made.release());
    std::optional<FileLock> lock(FileLock(Key{key.first, key.second}, true));
    const int error = RenameEntryAt(at.get(), made_name, at.get(), name, RENAME_NOREPLACE);
    if (error == 0) return std::move(*lock);
    lock.reset();
    RemoveEntryAt(at.get(), made_name);
    // Another process put its folder there first: lock that one.
    if (error == EEXIST || error == ENOTEMPTY) continue;
    throw NotMade(path, error);
  }
}

FileLock::FileLock(FileLock&& other) noexcept
    : key_(other.key_), held_(std::exchange(other.held_, false)), made_(std::exchange(other.made_, false)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this == &other) return *this;
  Release();
  key_ = other.key_;
  held_ = std::exchange(other.held_, false);
  made_ = std::exchange(other.made_, false);
  return *this;
}

FileLock::~FileLock() { Release(); }

void FileLock::Release() noexcept {
  if (!std::exchange(held_, false)) return;
  const std::lock_guard<std::mutex> guard(held_mutex);
  auto held = HeldLocks().find(InodeKey{key_.device, key_.inode});
  if (held == HeldLocks().end() || --held->second.scopes > 0) return;
  ::close(held->second.descriptor);  // closing the descriptor releases the lock
  HeldLocks().erase(held);
}

}  // namespace platform
