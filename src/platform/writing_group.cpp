/*
 * Words the advice for a user who may not write a folder: what stands in the way and who can
 * change it. The checks start from the nearest existing folder at or above the given path, and an
 * empty string means there is no advice. WritingWayOn tries the group's explanation first, then
 * the owner's, and FolderNotMadeText adds the result to the system's reason.
 */
#include "platform/writing_group.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/change_rights.h"
#include "platform/paths.h"
#include "platform/system_reason.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

bool InGroup(gid_t group) {
  // Asked separately because getgroups need not list the effective group.
  if (::getegid() == group) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  // A failed second call gives -1, so `got` is tested before it bounds the search.
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// The nearest folder at or above `given` that is there, with its status; false when none can be looked at.
bool NearestFolder(const fs::path& given, fs::path& folder, struct stat& status) {
  // The first loop drops a trailing slash: "/srv/new/" becomes "/srv/new".
  folder = given;
  while (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
  while (::stat(folder.c_str(), &status) != 0) {
    // Only a missing name leads upwards; any other error ends the search.
    if (errno != ENOENT || !folder.has_relative_path() || folder.parent_path() == folder) return false;
    folder = folder.parent_path();
  }
  return S_ISDIR(status.st_mode);
}

// AT_EACCESS checks the effective user, matching geteuid and getegid here. Making an entry in a
// folder takes both write and search rights.
bool MayWrite(const fs::path& folder) { return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0; }

}  // namespace

std::string NotInWritingGroup(const fs::path& given) {
  fs::path folder;
  struct stat status {};
  if (!NearestFolder(given, folder, status) || MayWrite(folder)) return "";
  const bool group_writes = (status.st_mode & S_IWGRP) != 0 && (status.st_mode & S_IXGRP) != 0;
  const bool others_write = (status.st_mode & S_IWOTH) != 0 && (status.st_mode & S_IXOTH) != 0;
  // Joining the group helps only where the group bits decide. For an outsider mode 0775 gives the
  // text, while 0755 (group cannot write) and 0777 (others can) give none.
  if (!group_writes || others_write || status.st_uid == ::geteuid() || InGroup(status.st_gid)) return "";
  return "this user is not in group " + GroupName(status.st_gid) + ", whose members may write " +
         PathText(folder) + ": the administrator may add this user to it";
}

std::string RightGivers(std::optional<uid_t> owner, std::string_view action) {
  return "its owner" + (owner ? " " + UserName(*owner) : std::string()) +
         " or the administrator may give this user the right to " + std::string(action) + " it";
}

std::string WritingWayOn(const fs::path& given) {
  if (std::string group = NotInWritingGroup(given); !group.empty()) return group;
  fs::path folder;
  struct stat status {};
  if (!NearestFolder(given, folder, status) || MayWrite(folder)) return "";
  const std::string owner = UserName(status.st_uid);
  if (status.st_uid == ::geteuid())
    return "this user's own folder " + PathText(folder) + " is not writable: chmod u+w " + PathText(folder) +
           " gives this user the right to write it";
  return "this user may not write " + PathText(folder) + " (owner " + owner + "): " + RightGivers(status.st_uid, "write");
}

std::string FolderNotMadeText(const fs::path& folder, int error) {
  // The parent is examined because the folder itself was not made. Other errors, such as a full
  // disk, get the reason alone.
  const std::string way_on = error == EACCES || error == EPERM ? WritingWayOn(folder.parent_path()) : std::string();
  return "the folder cannot be made (" + SystemReasonText(error) + ")" + (way_on.empty() ? std::string() : ": " + way_on);
}

}  // namespace platform
