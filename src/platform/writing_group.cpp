#include "platform/writing_group.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/change_rights.h"
#include "platform/paths.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

bool InGroup(gid_t group) {
  if (::getegid() == group) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

}  // namespace

std::string NotInWritingGroup(const fs::path& given) {
  fs::path folder = given;
  while (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
  struct stat status {};
  while (::stat(folder.c_str(), &status) != 0) {
    if (errno != ENOENT || !folder.has_relative_path() || folder.parent_path() == folder) return "";
    folder = folder.parent_path();
  }
  if (!S_ISDIR(status.st_mode) || ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0)
    return "";
  const bool group_writes = (status.st_mode & S_IWGRP) != 0 && (status.st_mode & S_IXGRP) != 0;
  const bool others_write = (status.st_mode & S_IWOTH) != 0 && (status.st_mode & S_IXOTH) != 0;
  if (!group_writes || others_write || status.st_uid == ::geteuid() || InGroup(status.st_gid)) return "";
  return "this user is not in group " + GroupName(status.st_gid) + ", whose members may write " +
         PathText(folder) + ": the administrator may add this user to it";
}

}  // namespace platform
