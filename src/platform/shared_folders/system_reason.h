// The operating system's reason for a failed file operation, as the system's messages name it.
#pragma once

#include <exception>
#include <filesystem>
#include <string>

namespace platform {

// The reason an error number stands for, in the user's words: "磁盘空间不足" (ENOSPC), "超出磁盘配额"
// (EDQUOT), "磁盘为只读" (EROFS), "磁盘读写错误" (EIO), "没有访问权限" (EACCES, EPERM), "文件或文件夹不存在"
// (ENOENT), "符号链接成环或一个接一个超过 40 层" (ELOOP), and the other numbers a file operation meets;
// "系统错误（错误号 N）" for a number none of them is. Never the C library's own text.
std::string SystemReasonText(int error_number);

// A failure of the C++ library's file system functions as the user reads it: "PATH: REASON" (both
// paths when it names two, "FROM → TO: REASON"), REASON as SystemReasonText words it; the library's own
// text ("filesystem error: status: ...") is never shown.
std::string FileSystemErrorText(const std::filesystem::filesystem_error& error);

// The text of any failure a command did not handle: FileSystemErrorText for a failure of the file
// system functions, the failure's own message otherwise.
std::string FailureText(const std::exception& error);

// The cause of a copy into the folder `into` that failed with `error_number`: a copy cut short is told
// by the C++ library as an I/O error (EIO) whatever stopped it, and one cut short on a file system with
// no room left (less than a megabyte this user may fill) was stopped by a full disk (ENOSPC). Any other
// error number is the cause as it is. Ask before the part copied is removed.
int CopyFailureCause(int error_number, const std::filesystem::path& into);

}  // namespace platform
