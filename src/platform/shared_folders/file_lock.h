// A lock that processes take on a file or folder while they read, decide and write it, so that two
// commands working on one project (or one staging folder) at once run one after the other, or the
// second one is told who holds it, instead of both deciding on what they read before the other wrote.
//
// The lock is a flock on the file or folder itself, on a descriptor opened for reading only: anyone who
// may read a thing may lock it, no lock file is made anywhere, and no setting or file mode decides
// which processes meet: every process that works on the same folder locks the same inode. A lock held
// on a folder that was then moved away (an exchange put another folder in its place) is seen by the
// next taker, who locks what the path names now. The holders of a lock are named from the kernel's
// lock table (/proc/locks).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

enum class LockMode {
  kShared,     // a reader: any number of readers hold it together
  kExclusive,  // a writer: it alone holds it
};

// The lock is held by another process beyond the wait: what() is the refusal, naming the path (its
// absolute, normalised form) and the process that holds it ("PATH is in use by process 1234 (kdxml
// host-recalc P); try again once it has ended").
class LockBusyError : public std::runtime_error {
 public:
  LockBusyError(const std::filesystem::path& path, const std::string& holder);
  const std::string& holder() const { return holder_; }

 private:
  std::string holder_;
};

// The lock cannot be taken at all: the thing cannot be opened (no right to read it), a folder to be
// made cannot be made, or the operating system refuses the lock. what() names the path and the real
// reason ("cannot lock PATH: 没有访问权限"). A command never runs on what it could not lock.
class LockUnavailableError : public std::runtime_error {
 public:
  LockUnavailableError(const std::filesystem::path& path, const std::string& reason, int error_number = 0);
  // The operating system's error behind it (errno), 0 when there is none.
  int error_number() const { return error_number_; }

 private:
  int error_number_;
};

// How long a lock that another process holds is waited for: KDXML_LOCK_WAIT in seconds (0: not at
// all), else 5 seconds.
std::chrono::milliseconds LockWait();

// Holds the lock of the file or folder at `path` in `mode` for the length of the scope. When another
// process holds it in a mode that excludes ours, `waiting` (if given) is called once with the holders'
// text and the lock is waited for up to LockWait() (no call when there is no wait); then LockBusyError.
// After the wait the path is looked at again: when another file or folder has taken its place meanwhile,
// that one is locked. A lock this process holds already on the same file or folder is shared by the
// nested scope (it never waits for itself), whatever the modes, and held until the last scope that holds
// it ends, in whatever order the scopes end. LockUnavailableError when the lock cannot be taken at all,
// also when nothing is at the path (any more).
class FileLock {
 public:
  // Holds no lock.
  FileLock() = default;
  explicit FileLock(const std::filesystem::path& path, LockMode mode = LockMode::kExclusive,
                    const std::function<void(std::string_view holders)>& waiting = {});
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  // Lets go of the lock held (its scope), then takes over the other's.
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // The lock of what is at `path`; nullopt when nothing is there (before the wait or after it).
  static std::optional<FileLock> IfExists(const std::filesystem::path& path, LockMode mode,
                                          const std::function<void(std::string_view holders)>& waiting = {});
  // The lock of what is at `path` when no other process holds it now: nullopt when one does, or when
  // nothing is there. Never waits.
  static std::optional<FileLock> IfFree(const std::filesystem::path& path, LockMode mode);
  // The folder at `path`, held exclusively. When nothing is there, the folder is made first under a
  // private name beside it (".kdxml-new-<pid>-XXXXXX", which the next maker in that folder removes once
  // its process has ended), given `mode` (the umask plays no part) and what `prepare` puts into it, locked,
  // and only then renamed into place: no other process ever finds it there unlocked. made() tells
  // whether it was made here. The folder above it must exist. `prepare` is given the private folder as
  // opened (a descriptor, valid during the call: what it puts there it makes through it, *At, never by a
  // path), and gives false with errno set to give up; then, and when the folder cannot be made, LockUnavailableError. A link to nothing at `path`
  // holds its name: LockUnavailableError at once (error_number() EEXIST), never a folder made through it.
  static FileLock OfFolder(const std::filesystem::path& path, mode_t mode,
                           const std::function<void(std::string_view holders)>& waiting = {},
                           const std::function<bool(int made)>& prepare = {});
  // Held exclusively, waited for as a FileLock is (`waiting`, then LockBusyError naming the holders): a
  // short read-modify-write of a file in a folder (FolderLock). A folder that cannot be opened gives a
  // FileLock that holds nothing.
  static FileLock IfLockable(const std::filesystem::path& path,
                             const std::function<void(std::string_view holders)>& waiting = {});

  bool locked() const { return held_; }
  bool made() const { return made_; }

 private:
  struct Key {
    dev_t device = 0;
    ino_t inode = 0;
  };
  FileLock(Key key, bool made) : key_(key), held_(true), made_(made) {}
  void Release() noexcept;

  Key key_;
  bool held_ = false;
  bool made_ = false;
};

}  // namespace platform
