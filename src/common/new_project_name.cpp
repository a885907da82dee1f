#include "common/new_project_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "common/import_marker.h"
#include "platform/change_rights.h"
#include "platform/paths.h"

namespace {

// Whether `owner` is another user than this one and the administrator.
bool IsOtherUser(uid_t owner) { return owner != ::geteuid() && owner != 0; }

// "NEW/" names NEW itself, never what a link there leads to.
std::filesystem::path NameItself(const std::filesystem::path& given) {
  std::filesystem::path folder = given;
  while (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
  return folder;
}

// "PATH is a link of user b (to TARGET)" when `path` is another user's link; "" otherwise.
std::string OtherUsersLink(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode) || !IsOtherUser(status.st_uid)) return "";
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink(path, error);
  return platform::PathText(path) + " is a link of user " + platform::UserName(status.st_uid) + " (to " +
         platform::PathText(target) + ")";
}

}  // namespace

std::string OtherUsersNewProjectName(const std::filesystem::path& given) {
  const std::filesystem::path folder = NameItself(given);
  if (std::string link = OtherUsersLink(folder); !link.empty()) return link;
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || !IsOtherUser(status.st_uid)) return "";
  const std::string theirs = platform::PathText(folder) + " is a folder of user " + platform::UserName(status.st_uid);
  // A folder this user may not look into may hold a project or not: it is told as unread, not as empty.
  if (::faccessat(AT_FDCWD, folder.c_str(), X_OK, AT_EACCESS) != 0) return theirs + " that this user may not read";
  for (const std::string_view project_file : {std::string_view("000.GC"), kImportMarkerFile})
    if (platform::FileExists(platform::PathText(folder / project_file))) return "";
  return theirs;
}

std::string NewProjectNameRefusal(const std::filesystem::path& given, bool replacing_asked) {
  const std::string taken = OtherUsersNewProjectName(given);
  if (taken.empty()) return "";
  if (!replacing_asked) return taken + std::string(kNewProjectNameRefused);
  const std::filesystem::path folder = NameItself(given);
  struct stat status {};
  const bool link = ::lstat(folder.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
  const std::string owner = platform::UserName(status.st_uid);
  if (link)
    return taken + ": --overwrite replaces no project through a link another user made; only its owner " + owner +
           " or the administrator may remove the link: ask them to; nothing was changed";
  return taken + ": --overwrite replaces only a project this user may read and write whole; only its owner " +
         owner + " or the administrator may replace or remove it, or give this user those rights; nothing was changed";
}
