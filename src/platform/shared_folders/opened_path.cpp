/*
 * Accepts a resolved name only once its stat matches the descriptor's fstat.
 */
#include "platform/shared_folders/opened_path.h"

#include <sys/stat.h>

#include <system_error>

namespace platform {

std::filesystem::path RealPathOfOpened(int descriptor, const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(path, error);
  // Inode numbers repeat across file systems, so the device must match too.
  struct stat opened {}, named {};
  if (error || ::fstat(descriptor, &opened) != 0 || ::stat(real.c_str(), &named) != 0 ||
      opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
    return {};
  // Holds as of the stat calls; later renames don't update it.
  return real;
}

}  // namespace platform
