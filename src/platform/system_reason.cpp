#include "platform/system_reason.h"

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

}  // namespace platform
