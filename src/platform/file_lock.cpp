#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process_identity.h"
#include "platform/system_reason.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// A lock this process holds: the descriptor whose flock it is, and how many scopes hold it.
struct HeldLock {
  int descriptor = -1;
  int scopes = 0;
};

// The locks this process holds, by lock file name: a nested scope on a path this process holds already
// shares the lock instead of waiting for itself, and the lock is let go when the last scope ends,
// whichever of them that is. A child made by fork starts with none: its parent's locks are not its own.
std::mutex held_mutex;
std::map<std::string, HeldLock>& HeldLocks() {
  static std::map<std::string, HeldLock> held;
  static pid_t owner = ::getpid();
  if (owner != ::getpid()) {
    held.clear();
    owner = ::getpid();
  }
  return held;
}

// FNV-1a, 64 bits: the same path gives the same name in every process and every build.
std::string PathHash(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char name[17];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  return name;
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

// The lock folder a program folder was declared for (UseLocksOfProgramFolder); empty when none was.
std::mutex program_folder_mutex;
fs::path& DeclaredLockFolder() {
  static fs::path folder;
  return folder;
}

enum class LockFolderKind {
  kSetting,        // KDXML_LOCK_DIR
  kProgramFolder,  // the program folder's own, shared by its users
  kTemporary,      // the user's own in the system's temporary folder
};

struct ChosenLockFolder {
  fs::path path;
  LockFolderKind kind;
};

ChosenLockFolder ChooseLockFolder() {
  if (const char* folder = std::getenv("KDXML_LOCK_DIR"); folder && *folder)
    return {fs::path(folder), LockFolderKind::kSetting};
  {
    const std::lock_guard<std::mutex> guard(program_folder_mutex);
    if (!DeclaredLockFolder().empty()) return {DeclaredLockFolder(), LockFolderKind::kProgramFolder};
  }
  // The system's temporary folder, not TMPDIR: every command of the user must meet the same locks.
  return {fs::path("/tmp") / ("kdxml-locks-uid" + std::to_string(::geteuid())), LockFolderKind::kTemporary};
}

// Every user of the program folder locks in its lock folder: made as open to them as the program folder
// itself (group and others who may write there may make lock files), with the sticky bit then, so that
// no user removes a lock file another one locks. False with errno when it cannot be made.
bool MakeSharedLockFolder(const fs::path& folder) {
  struct stat program {};
  if (::stat(folder.parent_path().c_str(), &program) != 0) return false;
  if (::mkdir(folder.c_str(), 0700) != 0) return errno == EEXIST;
  mode_t mode = program.st_mode & 0777;
  if (mode & (S_IWGRP | S_IWOTH)) mode |= S_ISVTX;
  ::chmod(folder.c_str(), mode);
  return true;
}

// The lock folder, made when missing; LockUnavailableError when it cannot be made or is no folder: a
// command never runs unlocked without saying so. The temporary folder's must be a private folder of
// this user (not a link, not another user's): anyone may make a folder of that name in /tmp first.
fs::path ReadyLockFolder(const fs::path& path) {
  const auto [folder, kind] = ChooseLockFolder();
  const bool of_program_folder = kind == LockFolderKind::kProgramFolder;
  std::error_code error;
  if (!of_program_folder) fs::create_directories(folder.parent_path(), error);
  const bool made = of_program_folder ? MakeSharedLockFolder(folder)
                                      : ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
  if (!made)
    throw LockUnavailableError(
        path, "the lock folder " + folder.string() + " cannot be made (" + SystemReasonText(errno) + ")");
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0)
    throw LockUnavailableError(
        path, "the lock folder " + folder.string() + " cannot be read (" + SystemReasonText(errno) + ")");
  if (!S_ISDIR(status.st_mode))
    throw LockUnavailableError(path, "the lock folder " + folder.string() + " is no folder");
  if (!of_program_folder && status.st_uid != ::geteuid())
    throw LockUnavailableError(path, "the lock folder " + folder.string() + " belongs to another user");
  return folder;
}

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The holders of the flock on the open lock file, from /proc/locks (its device and inode); the lock
// file's own words (the exclusive holder's pid and command line) when that names none.
std::string HoldersOf(int descriptor, const fs::path& lock_file) {
  struct stat status {};
  std::vector<std::string> holders;
  if (descriptor >= 0 && ::fstat(descriptor, &status) == 0) {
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
  if (holders.empty()) {
    std::istringstream words(FileText(lock_file));
    std::string pid, command;
    if (std::getline(words, pid) && !pid.empty()) {
      std::getline(words, command);
      holders.push_back(ProcessText(std::strtol(pid.c_str(), nullptr, 10), command));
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

// Writes "PID\nCOMMAND LINE\n" into the held lock file, for whoever meets the lock next.
void NameHolder(int descriptor) {
  const long pid = ::getpid();
  const std::string text = std::to_string(pid) + "\n" + CommandLineOf(pid) + "\n";
  if (::ftruncate(descriptor, 0) != 0) return;
  if (::pwrite(descriptor, text.data(), text.size(), 0) < 0) return;
}

}  // namespace

LockBusyError::LockBusyError(const fs::path& path, const std::string& holder)
    : std::runtime_error(NormalisedPath(path).string() + " is in use by " + holder + "; try again once it has ended"),
      holder_(holder) {}

LockUnavailableError::LockUnavailableError(const fs::path& path, const std::string& reason)
    : std::runtime_error("cannot lock " + NormalisedPath(path).string() + ": " + reason +
                         "; KDXML_LOCK_DIR names another lock folder") {}

fs::path LockFolder() { return ChooseLockFolder().path; }

void UseLocksOfProgramFolder(const fs::path& program_folder) {
  std::error_code error;
  const fs::path folder =
      program_folder.empty() ? fs::path() : fs::absolute(program_folder, error).lexically_normal() / kLockFolderName;
  const std::lock_guard<std::mutex> guard(program_folder_mutex);
  DeclaredLockFolder() = folder;
}

std::chrono::milliseconds LockWait() {
  if (const char* text = std::getenv("KDXML_LOCK_WAIT"); text && *text) {
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (end != text && *end == '\0' && seconds >= 0 && seconds < 1e6)
      return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
  }
  return std::chrono::seconds(5);
}

fs::path LockFileOf(const fs::path& path) {
  const fs::path normal = NormalisedPath(path);
  return LockFolder() / (PathHash(normal.string()) + ".lock");
}

FileLock::FileLock(const fs::path& path, LockMode mode,
                   const std::function<void(std::string_view)>& waiting) {
  ReadyLockFolder(path);
  const fs::path lock_file = LockFileOf(path);
  key_ = lock_file.string();
  {
    const std::lock_guard<std::mutex> guard(held_mutex);
    if (auto held = HeldLocks().find(key_); held != HeldLocks().end()) {
      ++held->second.scopes;
      held_ = true;
      return;
    }
  }
  int descriptor = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  // Another user's lock file in a shared lock folder may be only readable to us: a flock needs no more.
  if (descriptor < 0 && errno == EACCES) descriptor = ::open(lock_file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor < 0)
    throw LockUnavailableError(
        path, "the lock file " + lock_file.string() + " cannot be made (" + SystemReasonText(errno) + ")");
  if (!TryLock(descriptor, mode)) {
    if (errno != EWOULDBLOCK) {
      const int error = errno;
      ::close(descriptor);
      throw LockUnavailableError(path, "the lock file " + lock_file.string() + " cannot be locked (" +
                                           SystemReasonText(error) + ")");
    }
    const std::chrono::milliseconds wait = LockWait();
    if (waiting && wait.count() > 0) waiting(HoldersOf(descriptor, lock_file));
    const auto deadline = std::chrono::steady_clock::now() + wait;
    bool held = false;
    while (!held && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      held = TryLock(descriptor, mode);
    }
    if (!held) {
      const std::string holders = HoldersOf(descriptor, lock_file);
      ::close(descriptor);
      throw LockBusyError(path, holders);
    }
  }
  if (mode == LockMode::kExclusive) NameHolder(descriptor);
  const std::lock_guard<std::mutex> guard(held_mutex);
  HeldLocks()[key_] = HeldLock{descriptor, 1};
  held_ = true;
}

FileLock::FileLock(FileLock&& other) noexcept
    : key_(std::move(other.key_)), held_(other.held_) {
  other.held_ = false;
  other.key_.clear();
}

FileLock::~FileLock() {
  if (key_.empty() || !locked()) return;
  const std::lock_guard<std::mutex> guard(held_mutex);
  auto held = HeldLocks().find(key_);
  if (held == HeldLocks().end() || --held->second.scopes > 0) return;
  ::close(held->second.descriptor);  // closing the descriptor releases the lock
  HeldLocks().erase(held);
}

}  // namespace platform
