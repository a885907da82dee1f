#include "common/new_project_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <system_error>

#include "common/import_marker.h"
#include "platform/shared_folders/change_rights.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"

namespace {

// Whether `owner` is another user than this one and the administrator.
bool IsOtherUser(uid_t owner) { return owner != ::geteuid() && owner != 0; }

// Another user's entry at a new project's name: what it is, for the refusal, and whose.
struct TakenName {
  std::string text;  // "PATH is a link of user b (to TARGET)", "PATH is a folder of user b"
  bool link = false;
  uid_t owner = 0;
};

std::optional<TakenName> TakenBy(const std::filesystem::path& given) {
  // "NEW/" names NEW itself, never what a link there leads to.
  std::filesystem::path folder = given;
  while (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0 || !IsOtherUser(status.st_uid)) return std::nullopt;
  const std::string user = platform::UserName(status.st_uid);
  if (S_ISLNK(status.st_mode)) {
    const std::filesystem::path target = platform::LinkTargetOf(folder);
    return TakenName{platform::PathText(folder) + " is a link of user " + user + " (to " +
                         platform::PathText(target) + ")",
                     true, status.st_uid};
  }
  if (!S_ISDIR(status.st_mode)) return std::nullopt;
  const std::string theirs = platform::PathText(folder) + " is a folder of user " + user;
  // A folder this user may not look into may hold a project or not: it is told as unread, not as empty.
  if (::faccessat(AT_FDCWD, folder.c_str(), X_OK, AT_EACCESS) != 0)
    return TakenName{theirs + " that this user may not read", false, status.st_uid};
  for (const std::string_view project_file : {std::string_view("000.GC"), kImportMarkerFile})
    if (platform::FileExists(platform::PathText(folder / project_file))) return std::nullopt;
  return TakenName{theirs, false, status.st_uid};
}

}  // namespace

std::string OtherUsersNewProjectName(const std::filesystem::path& given) {
  const std::optional<TakenName> taken = TakenBy(given);
  return taken ? taken->text : "";
}

std::string NewProjectNameRefusal(const std::filesystem::path& given, bool replacing_asked) {
  const std::optional<TakenName> taken = TakenBy(given);
  if (!taken) return "";
  if (!replacing_asked) return taken->text + std::string(kNewProjectNameRefused);
  const std::string owner = platform::UserName(taken->owner);
  if (taken->link)
    return taken->text +
           ": --overwrite replaces no project through a link another user made; only its owner " + owner +
           " or the administrator may remove the link: ask them to; nothing was changed";
  return taken->text +
         ": --overwrite replaces only a project this user may read and write whole; only its owner " + owner +
         " or the administrator may replace or remove it, or give this user those rights; nothing was "
         "changed";
}
