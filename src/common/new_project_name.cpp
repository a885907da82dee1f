#include "common/new_project_name.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "common/import_marker.h"
#include "platform/change_rights.h"
#include "platform/paths.h"

namespace {

// Whether `owner` is another user than this one and the administrator.
bool IsOtherUser(uid_t owner) { return owner != ::geteuid() && owner != 0; }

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
  // "NEW/" names NEW itself, never what a link there leads to.
  std::filesystem::path folder = given;
  while (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
  if (std::string link = OtherUsersLink(folder); !link.empty()) return link;
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || !IsOtherUser(status.st_uid)) return "";
  for (const std::string_view project_file : {std::string_view("000.GC"), kImportMarkerFile})
    if (platform::FileExists(platform::PathText(folder / project_file))) return "";
  return platform::PathText(folder) + " is a folder of user " + platform::UserName(status.st_uid);
}
