/*
 * Turns errno values and caught exceptions into the text a user reads, and settles the likelier
 * cause of a failed copy. SystemReasonText holds the wordings; FileSystemErrorText puts the paths
 * before its reason, and FailureText chooses between that and the exception's own message.
 * CopyFailureCause gives back a number, so its result can be worded by SystemReasonText like an
 * errno value. No state is kept between calls.
 */
#include "platform/shared_folders/system_reason.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/shared_folders/folder_room.h"
#include "platform/shared_folders/paths.h"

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
    case ENOENT:
      return "文件或文件夹不存在";
    case ELOOP:
      return "符号链接成环或一个接一个超过 40 层";
    case ENOTDIR:
      return "路径中的一项不是文件夹";
    case EISDIR:
      return "这是一个文件夹，不是文件";
    case ENAMETOOLONG:
      return "文件名或路径过长";
    case EEXIST:
      return "已有同名的文件或文件夹";
    case ENOTEMPTY:
      return "文件夹不是空的";
    case EBUSY:
    case ETXTBSY:
      return "文件正被使用";
    case EXDEV:
      return "不能在两个磁盘之间移动";
    case EMFILE:
    case ENFILE:
      return "打开的文件过多";
    case ENOMEM:
      return "内存不足";
    case EFBIG:
      return "文件过大";
    case EMLINK:
      return "链接过多";
    case ENXIO:
    case ENODEV:
      return "设备不存在";
    case EPIPE:
      return "管道的另一端已关闭";
    // On Linux EWOULDBLOCK equals EAGAIN, and ENOTSUP equals EOPNOTSUPP below, so a separate case
    // for either would not compile.
    case EAGAIN:
      return "资源暂时不可用";
    case EINTR:
      return "操作被中断";
    case ETIMEDOUT:
      return "操作超时";
    case EOPNOTSUPP:
      return "文件系统不支持此操作";
    case ESTALE:
      return "网络文件已失效";
    case ENOLCK:
      return "没有可用的文件锁";
    case EINVAL:
      return "参数无效";
    case EBADF:
      return "文件描述符无效";
    default:
      return "系统错误（错误号 " + std::to_string(error_number) + "）";
  }
}

std::string FileSystemErrorText(const std::filesystem::filesystem_error& error) {
  std::string paths = PathText(error.path1());
  if (!error.path2().empty()) paths += " → " + PathText(error.path2());
  const std::string reason = SystemReasonText(error.code().value());
  return paths.empty() ? reason : paths + ": " + reason;
}

std::string FailureText(const std::exception& error) {
  // The pointer form of the cast gives null for other exceptions instead of throwing.
  if (const auto* file_system = dynamic_cast<const std::filesystem::filesystem_error*>(&error))
    return FileSystemErrorText(*file_system);
  return error.what();
}

int CopyFailureCause(int error_number, const std::filesystem::path& into) {
  if (error_number != EIO) return error_number;
  struct statvfs disk {};
  // Without the disk's figures the first error stands, as nothing shows that room ran out.
  if (::statvfs(into.c_str(), &disk) != 0) return error_number;
  // 1 << 20 is 1048576: an EIO with 500000 left becomes ENOSPC, with exactly 1048576 it stays EIO.
  constexpr unsigned long long kNoRoom = 1 << 20;
  return RoomForThisUser(disk) < kNoRoom ? ENOSPC : error_number;
}

}  // namespace platform
