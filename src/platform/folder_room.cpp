#include "platform/folder_room.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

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

}  // namespace platform
