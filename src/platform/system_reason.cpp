/*
 * Words an errno value for the user, and settles whether an EIO from a copy really meant a full
 * disk; the two functions share no state.
 */
#include "platform/system_reason.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

std::string SystemReasonText(int error_number) {
  switch (error_number) {
    case ENOSPC:
      return "磁盘空间不足";
    case EDQUOT:
      return "超出磁盘配额";
    case EROFS:
      return "磁盘为只读";
    case EIO:
      return "磁盘读写错误";
    case EACCES:
    case EPERM:
      return "没有访问权限";
    default:
      return std::strerror(error_number);
  }
}

int CopyFailureCause(int error_number, const std::filesystem::path& into) {
  if (error_number != EIO) return error_number;
  struct statvfs disk {};
  if (::statvfs(into.c_str(), &disk) != 0) return error_number;
  // Root may fill the blocks a file system keeps back for it.
  const unsigned long long blocks = ::geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
  // With fragments of 4096 bytes, 255 free ones (1044480 bytes) turn EIO into ENOSPC, while 256
  // (1048576 bytes) leave it EIO.
  constexpr unsigned long long kNoRoom = 1 << 20;
  return blocks * disk.f_frsize < kNoRoom ? ENOSPC : error_number;
}

}  // namespace platform
