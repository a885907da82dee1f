#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {

FileLock::FileLock(const std::filesystem::path& path) {
  std::filesystem::path lock_file = path;
  while (lock_file.has_relative_path() && !lock_file.has_filename()) lock_file = lock_file.parent_path();
  lock_file += ".lock";
  const int descriptor = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (descriptor < 0) return;
  int rc;
  while ((rc = ::flock(descriptor, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    ::close(descriptor);
    return;
  }
  descriptor_ = descriptor;
}

FileLock::~FileLock() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace platform
