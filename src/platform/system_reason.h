// The operating system's reason for a failed file operation, as the system's messages name it.
#pragma once

#include <string>

namespace platform {

// The reason an error number stands for, in the user's words: "磁盘空间不足" (ENOSPC), "超出磁盘配额"
// (EDQUOT), "磁盘为只读" (EROFS), "磁盘读写错误" (EIO), "没有访问权限" (EACCES, EPERM); the C library's
// text for any other number.
std::string SystemReasonText(int error_number);

}  // namespace platform
