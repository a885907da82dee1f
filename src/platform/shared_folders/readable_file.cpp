#include "platform/shared_folders/readable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"

namespace platform {

namespace {

// Why a file that was not found could not be reached.
std::string NotFoundReason(int error, bool link_loop) {
  if (error == EACCES) return "没有访问权限";
  if (error == ELOOP && link_loop) return "符号链接成环（它经由别的链接又指回自己），请改正链接";
  if (error == ELOOP) return "符号链接一个接一个超过 40 层，请直接给出文件或缩短链接";
  return "文件不存在";
}

}  // namespace

FileCheck CheckReadableFile(std::string_view path) {
  const auto refuse = [&](std::string_view reason) {
    return FileCheck{false, "无法读取文件“" + (path.empty() ? std::string() : ShownPath(path)) + "”：" + std::string(reason)};
  };
  if (path.empty()) return refuse("文件不存在");
  // Looked at as the opener reaches it, before it is opened: a device or a FIFO is refused without
  // being opened, which alone may wait or act; a link of another user is refused naming it.
  const WalkedName walked = WalkToName(ResolvePath(path));
  if (walked.refused) return FileCheck{false, walked.refused->Refusal()};
  // What a process has open with no path (a pipe given as /dev/stdin) is looked at through its link.
  struct stat status {};
  if (!walked || ::fstatat(walked.folder.get(), walked.name.c_str(), &status, 0) != 0)
    return refuse(NotFoundReason(walked ? errno : walked.error, walked.link_loop));
  if (S_ISDIR(status.st_mode)) return refuse("这是一个文件夹，不是文件");
  if (!S_ISREG(status.st_mode)) return refuse("这不是普通文件（设备、管道或套接字），不能读取");
  const OpenedName opened = OpenName(ResolvePath(path), O_RDONLY);
  if (!opened.refusal.empty()) return FileCheck{false, opened.refusal};
  if (!opened) return refuse(opened.error == EACCES ? "没有读取权限" : "文件无法打开");
  return FileCheck{true, {}};
}

int OpenRegularFile(std::string_view path) {
  OpenedName opened = OpenName(ResolvePath(path), O_RDONLY);
  // A link of another user is refused as an error naming it; anything else but a file is not opened.
  if (!opened.refusal.empty() && opened.error == EPERM) throw OpenRefused(opened.refusal);
  if (!opened) {
    errno = opened.refusal.empty() ? opened.error : EINVAL;
    return -1;
  }
  return opened.descriptor.release();
}

}  // namespace platform
