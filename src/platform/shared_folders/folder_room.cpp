#include "platform/shared_folders/folder_room.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// "310 KB", "2.4 MB": a size as a user reads it, rounded up.
std::string SizeText(std::uintmax_t bytes) {
  constexpr std::uintmax_t kKilo = 1024, kMega = 1024 * 1024;
  if (bytes < 10 * kMega) return std::to_string((bytes + kKilo - 1) / kKilo) + " KB";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / static_cast<double>(kMega));
  return text;
}

// The topmost folder of `folder`'s path that lies on the same disk: where that disk is mounted.
fs::path MountOf(const fs::path& folder) {
  struct stat own {};
  if (StatName(folder, &own) != 0) return folder;
  fs::path mount = folder;
  while (mount.has_relative_path()) {
    struct stat above {};
    if (StatName(mount.parent_path(), &above) != 0 || above.st_dev != own.st_dev) break;
    mount = mount.parent_path();
  }
  return mount;
}

}  // namespace

unsigned long long RoomForThisUser(const struct statvfs& disk) {
  return (::geteuid() == 0 ? disk.f_bfree : disk.f_bavail) * static_cast<unsigned long long>(disk.f_frsize);
}

int NewFileRefusal(int folder) {
  struct statvfs disk {};
  if (::fstatvfs(folder, &disk) != 0) return errno;
  if ((disk.f_flag & ST_RDONLY) != 0) return EROFS;
  // The rights of the process's effective user and groups, as the open of a new file is judged.
  if (::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0) return errno;
  // A file system that keeps no count of its file entries gives 0 for their total.
  const unsigned long long entries = ::geteuid() == 0 ? disk.f_ffree : disk.f_favail;
  if (RoomForThisUser(disk) < disk.f_frsize || (disk.f_files != 0 && entries == 0)) return ENOSPC;
  return 0;
}

std::string RoomShortText(const fs::path& folder, std::uintmax_t needed) {
  const fs::path absolute = fs::absolute(folder).lexically_normal();
  const fs::path mount = MountOf(absolute);
  std::string text = "the file takes " + SizeText(needed) + ", and the disk mounted at " + PathText(mount);
  if (mount != absolute) text += " (which holds " + PathText(absolute) + ")";
  const Descriptor opened = [&absolute] {
    OpenedName name = OpenName(absolute, O_RDONLY | O_DIRECTORY, 0, Expect::kFolder);
    return std::move(name.descriptor);
  }();
  struct statvfs disk {};
  if (!opened || ::fstatvfs(opened.get(), &disk) != 0) return text;
  return text + " has " + SizeText(RoomForThisUser(disk)) + " left for it";
}

}  // namespace platform
