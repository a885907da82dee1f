#include "platform/db/foreign_entry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "platform/shared_folders/change_rights.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"

namespace platform::db {

std::string ForeignEntryText(std::string_view database) {
  if (database.empty()) return {};
  const uid_t user = ::geteuid();
  std::error_code error;
  const std::filesystem::path file = std::filesystem::absolute(std::filesystem::path(database), error).lexically_normal();
  if (error) return {};
  // From the database up, each entry as it stands (a link not followed): the highest of another user's
  // below the first of this user's.
  std::optional<std::filesystem::path> foreign;
  struct stat found {};
  for (std::filesystem::path entry = file; entry.has_relative_path(); entry = entry.parent_path()) {
    struct stat status {};
    if (::lstat(entry.c_str(), &status) != 0) continue;  // not there (yet): the entry above tells
    if (status.st_uid == user) {
      if (!foreign) return {};
      return EntryOfUserText(*foreign, found);
    }
    foreign = entry;
    found = status;
  }
  return {};
}

}  // namespace platform::db
