// The operating system's reason for a failed file operation, as the system's messages name it.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// The reason an error number stands for, in the user's words: "磁盘空间不足" (ENOSPC), "超出磁盘配额"
// (EDQUOT), "磁盘为只读" (EROFS), "磁盘读写错误" (EIO), "没有访问权限" (EACCES, EPERM); the C library's
// text for any other number.
std::string SystemReasonText(int error_number);

// The cause of a copy into the folder `into` that failed with `error_number`: a copy cut short is told
// by the C++ library as an I/O error (EIO) whatever stopped it, and one cut short on a file system with
// no room left (less than a megabyte this user may fill) was stopped by a full disk (ENOSPC). Any other
// error number is the cause as it is. Ask before the part copied is removed.
int CopyFailureCause(int error_number, const std::filesystem::path& into);

}  // namespace platform
