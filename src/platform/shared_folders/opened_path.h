// The path of a file or folder a command holds open, for what must name it by a path (a message, a
// check of where it lies), found without /proc.
#pragma once

#include <filesystem>

namespace platform {

// The real path (absolute, no link on it) of what is open as `descriptor`, which was opened by `path`:
// `path` with its links resolved, when that names the same file or folder (device and inode) still;
// empty when it no longer does or cannot be resolved.
std::filesystem::path RealPathOfOpened(int descriptor, const std::filesystem::path& path);

}  // namespace platform
