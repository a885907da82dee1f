// A lock that processes take on a file or folder path while they read, decide and write it, so that
// two commands working on one path at once run one after the other instead of both deciding on what
// they read before the other wrote.
#pragma once

#include <filesystem>

namespace platform {

// Holds flock(LOCK_EX) on the file "<path>.lock" beside the path (made when missing, and left there:
// removing it would let a later locker lock another file of the same name) for the length of the
// scope; waits while another process holds it. locked() is false when the lock file could not be
// made or locked (a read-only folder): the scope then runs unlocked.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool locked() const { return descriptor_ >= 0; }

 private:
  int descriptor_ = -1;
};

}  // namespace platform
