#include "platform/db/side_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/shared_folders/change_rights.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"

namespace platform::db {

namespace {

// What stands at a name that is no regular file: "a FIFO", "a folder", "a link", ...
std::string EntryKind(mode_t mode) {
  if (S_ISLNK(mode)) return "a link";
  const std::string kind = KindOfEntry(mode);
  return kind.empty() ? "an entry" : kind;
}

// Who may take the journal away, so that the database is read without it.
std::string WhoMayRemoveJournal(const std::filesystem::path& journal, const struct stat& status) {
  if (MayRemoveEntry(journal, status.st_uid)) return "this user may remove it";
  return "user " + UserName(status.st_uid) + " (its owner) or the administrator may remove it";
}

}  // namespace

bool IsSideFileName(std::string_view name) {
  return (name.size() > 8 && name.ends_with("-journal")) || (name.size() > 4 && name.ends_with("-wal"));
}

std::string DatabaseOfSideFile(std::string_view name) {
  for (std::string_view suffix : {"-journal", "-wal"})
    if (name.ends_with(suffix)) name.remove_suffix(suffix.size());
  return std::string(name);
}

bool MayUseSideFileWith(const struct stat& side, const struct stat& database) {
  if (!S_ISREG(side.st_mode)) return false;
  if (side.st_uid == ::geteuid()) return true;
  return side.st_uid == database.st_uid || (side.st_gid == database.st_gid && (database.st_mode & S_IWGRP));
}

std::string SideFileNotUsedText(const std::string& path, const struct stat& status, std::string_view why) {
  return "the journal " + ShownPath(path) + " is not used: " + std::string(why) + "; " +
         WhoMayRemoveJournal(path, status);
}

std::optional<std::string> SideFileRefusal(const std::string& path, const struct stat& side,
                                           const struct stat* database) {
  if (!S_ISREG(side.st_mode))
    return SideFileNotUsedText(
        path, side, "it is no file (" + EntryKind(side.st_mode) + " of user " + UserName(side.st_uid) + ")");
  // Only the database's writers leave a journal to roll back into it; beside no database it is a
  // leftover, which a database made at that name later must never take in.
  if (database && MayUseSideFileWith(side, *database)) return std::nullopt;
  if (!database && side.st_uid == ::geteuid())
    return SideFileNotUsedText(path, side, "its database is missing");
  return SideFileNotUsedText(
      path, side,
      "it is another user's (owner " + UserName(side.st_uid) + "), who may not write the database");
}

std::optional<std::string> SideFileRefusalAt(int folder, const std::string& name, const std::string& path,
                                             const struct stat& side) {
  struct stat database {};
  if (::fstatat(folder, DatabaseOfSideFile(name).c_str(), &database, 0) == 0)
    return SideFileRefusal(path, side, &database);
  // A file beside a database this user cannot look at is left to the database's open.
  if (errno != ENOENT && S_ISREG(side.st_mode)) return std::nullopt;
  return SideFileRefusal(path, side, nullptr);
}

std::optional<std::string> RefusedSideFileText(const std::string& path) {
  // The journal itself, a link included, and its database, in the folder the opener walks to.
  const WalkedName walked = WalkToFolderOf(path);
  struct stat status {};
  if (!walked || ::fstatat(walked.folder.get(), walked.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
    return std::nullopt;
  return SideFileRefusalAt(walked.folder.get(), walked.name, path, status);
}

}  // namespace platform::db
