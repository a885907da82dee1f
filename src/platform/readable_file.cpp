/*
 * Decides whether a path names a regular file this process can read, and opens such files.
 * CheckReadableFile stats the path, then makes a trial open through OpenRegularFile and closes it
 * at once, so its answer holds only for that moment.
 */
#include "platform/readable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/paths.h"

namespace platform {

FileCheck CheckReadableFile(std::string_view path) {
  const fs::path resolved = ResolvePath(path);
  const auto refuse = [&](std::string_view reason) {
    return FileCheck{false, "无法读取文件“" + (path.empty() ? std::string() : ShownPath(path)) + "”：" + std::string(reason)};
  };
  // stat first: a device or a FIFO is refused without being opened, which alone may wait or act.
  struct stat status {};
  if (path.empty()) return refuse("文件不存在");
  if (stat(resolved.c_str(), &status) != 0) return refuse(errno == EACCES ? "没有访问权限" : "文件不存在");
  if (S_ISDIR(status.st_mode)) return refuse("这是一个文件夹，不是文件");
  if (!S_ISREG(status.st_mode)) return refuse("这不是普通文件（设备、管道或套接字），不能读取");
  const int descriptor = OpenRegularFile(path);
  if (descriptor < 0) return refuse(errno == EACCES ? "没有读取权限" : "文件无法打开");
  close(descriptor);
  return FileCheck{true, {}};
}

int OpenRegularFile(std::string_view path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the fstat below judges what
  // was really opened, whatever the name led to earlier.
  const int descriptor = open(ResolvePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return -1;
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    // Set after close, which may itself change errno.
    errno = EINVAL;
    return -1;
  }
  return descriptor;
}

}  // namespace platform
