// A lock that processes take on a file or folder path while they read, decide and write it, so that
// two commands working on one path at once run one after the other, or the second one is told who
// holds it, instead of both deciding on what they read before the other wrote.
//
// The lock is a flock on a file of the lock folder (LockFolder), named by a hash of the path's
// absolute, normalised form (links resolved as far as the path exists): no lock file is ever made
// beside the locked path, where a listing, a packing or a file manager would meet it. The files stay
// in the lock folder (removing one would let a later locker lock another file of the same name).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

enum class LockMode {
  kShared,     // a reader: any number of readers hold it together
  kExclusive,  // a writer: it alone holds it
};

// The lock is held by another process beyond the wait: what() is the refusal, naming the path (its
// absolute, normalised form, as the lock names it) and the process that holds it ("PATH is in use by
// process 1234 (kdxml host-recalc P)").
class LockBusyError : public std::runtime_error {
 public:
  LockBusyError(const std::filesystem::path& path, const std::string& holder);
  const std::string& holder() const { return holder_; }

 private:
  std::string holder_;
};

// The lock cannot be taken at all: the lock folder or the lock file cannot be made (a full or read-only
// disk, KDXML_LOCK_DIR naming a file) or the operating system refuses the lock. what() names the path,
// the reason and the setting that chooses another lock folder ("cannot lock PATH: the lock folder F
// cannot be made (REASON); KDXML_LOCK_DIR names another lock folder"). A command never runs unlocked.
class LockUnavailableError : public std::runtime_error {
 public:
  LockUnavailableError(const std::filesystem::path& path, const std::string& reason);
};

// The name of a program folder's own lock folder, at its top: hidden, in no projects or staging folder.
inline constexpr std::string_view kLockFolderName = ".kdxml-locks";

// The folder of the lock files: KDXML_LOCK_DIR; else the lock folder of the program folder this process
// works in (UseLocksOfProgramFolder), which every user of the program folder shares, made as open to
// them as the program folder is; else, in a process that knows no program folder,
// "/tmp/kdxml-locks-uid<uid>" (the system's temporary folder whatever TMPDIR says, so that every command
// of the user meets the same locks), made private to the user. Commands meet each other's locks only
// in one lock folder.
std::filesystem::path LockFolder();
// Declares the program folder the process works in: its lock folder (kLockFolderName in it) becomes
// the default. The empty path goes back to the temporary folder's.
void UseLocksOfProgramFolder(const std::filesystem::path& program_folder);
// How long a lock that another process holds is waited for: KDXML_LOCK_WAIT in seconds (0: not at
// all), else 5 seconds.
std::chrono::milliseconds LockWait();
// The lock file of `path` in the lock folder (whether or not it exists).
std::filesystem::path LockFileOf(const std::filesystem::path& path);

// Holds the lock of `path` in `mode` for the length of the scope. When another process holds it in a
// mode that excludes ours, `waiting` (if given) is called once with the holders' text and the lock is
// waited for up to LockWait() (no call when there is no wait); then LockBusyError. A lock this process holds
// already on the path is shared by the nested scope (it never waits for itself), and held until the last
// scope that holds it ends, in whatever order the scopes end. Held exclusively, the lock
// file names this process and its command line (unless it is another user's file that this one may only
// read: that is locked all the same). LockUnavailableError when the lock cannot be taken at all.
class FileLock {
 public:
  // Holds no lock.
  FileLock() = default;
  explicit FileLock(const std::filesystem::path& path, LockMode mode = LockMode::kExclusive,
                    const std::function<void(std::string_view holders)>& waiting = {});
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&&) = delete;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool locked() const { return held_; }

 private:
  std::string key_;  // the lock file's name, the key of the process's held locks
  bool held_ = false;
};

}  // namespace platform
