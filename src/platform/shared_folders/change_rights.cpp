#include "platform/shared_folders/change_rights.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

using Verdict = std::optional<ForbiddenChange>;

// A group this user is judged as a member of besides its own (FirstForbiddenChange's `as_member_of`);
// set only for the length of one judgement, on this thread.
thread_local std::optional<gid_t> assumed_group;

// Whether the bits of `status` that its group holds grant `mode` (R_OK, W_OK, X_OK or'ed).
bool GroupBitsGrant(const struct stat& status, int mode) {
  return (!(mode & R_OK) || (status.st_mode & S_IRGRP)) && (!(mode & W_OK) || (status.st_mode & S_IWGRP)) &&
         (!(mode & X_OK) || (status.st_mode & S_IXGRP));
}

// The kernel's answer for this user; with a group assumed, a file or folder of that group that this
// user does not own is judged by its group's bits as well (as the kernel judges a member, ACLs aside).
bool May(const fs::path& path, int mode) {
  if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0) return true;
  if (!assumed_group || errno != EACCES) return false;
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && status.st_gid == *assumed_group && status.st_uid != ::geteuid() &&
         GroupBitsGrant(status, mode);
}

Verdict Forbidden(const fs::path& path, std::string action) {
  return ForbiddenChange{path, std::move(action), OwnerOf(path), {}};
}

// The first folder on the way to `path` that this user may not pass through (the reason `path` cannot be
// looked at), named as one it may not read.
Verdict Unreachable(const fs::path& path) {
  fs::path prefix;
  for (const fs::path& part : path.parent_path()) {
    prefix /= part;
    if (!May(prefix, X_OK)) return Forbidden(prefix, "read");
  }
  return Forbidden(path.parent_path(), "read");
}

// The folder (or what a path that is missing would be made in) gets new entries.
Verdict MakeEntries(const fs::path& folder) {
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) {
    if (errno == ENOENT && folder.has_relative_path() && folder != folder.parent_path())
      return MakeEntries(folder.parent_path());
    return errno == EACCES ? Unreachable(folder) : std::nullopt;
  }
  if (!May(folder, X_OK)) return Forbidden(folder, "read");
  if (!May(folder, W_OK)) return Forbidden(folder, "write");
  return std::nullopt;
}

// Whether the sticky bit of `folder` keeps this user from renaming or removing `entry` in it: only the
// owner of the entry or of the folder may (and a user with the right to override owners, root).
bool StickyKeeps(const struct stat& folder, const struct stat& entry) {
  const uid_t user = ::geteuid();
  return (folder.st_mode & S_ISVTX) != 0 && user != 0 && user != folder.st_uid && user != entry.st_uid;
}

Verdict ReplaceEntry(const fs::path& entry) {
  const fs::path folder = entry.parent_path();
  if (Verdict forbidden = MakeEntries(folder)) return forbidden;
  struct stat own {};
  struct stat above {};
  if (::lstat(entry.c_str(), &own) != 0 || ::stat(folder.c_str(), &above) != 0) return std::nullopt;
  if (StickyKeeps(above, own)) return Forbidden(entry, "replace");
  return std::nullopt;
}

Verdict WriteFile(const fs::path& file) {
  struct stat status {};
  if (::lstat(file.c_str(), &status) != 0) {
    if (errno == ENOENT) return MakeEntries(file.parent_path());
    return errno == EACCES ? Unreachable(file) : std::nullopt;
  }
  if (!May(file, W_OK)) return Forbidden(file, "write");
  return std::nullopt;
}

// Every folder of the tree `folder` (a real folder) emptied: this user lists and writes each one that
// holds anything, and may remove each entry of a sticky one. In name order, depth first.
Verdict EmptyTree(const fs::path& folder) {
  if (!May(folder, R_OK | X_OK)) return Forbidden(folder, "read");
  std::vector<fs::path> entries;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    entries.push_back(it->path());
  // A folder only a group assumed would let this user list cannot be looked into: judged by its own
  // rights alone.
  if (error) return assumed_group ? std::nullopt : Forbidden(folder, "read");
  if (entries.empty()) return std::nullopt;
  if (!May(folder, W_OK)) return Forbidden(folder, "write");
  std::sort(entries.begin(), entries.end());
  struct stat above {};
  if (::stat(folder.c_str(), &above) != 0) return std::nullopt;
  for (const fs::path& entry : entries) {
    struct stat own {};
    if (::lstat(entry.c_str(), &own) != 0) continue;
    if (StickyKeeps(above, own)) return Forbidden(entry, "replace");
    if (S_ISDIR(own.st_mode))
      if (Verdict forbidden = EmptyTree(entry)) return forbidden;
  }
  return std::nullopt;
}

Verdict RemoveTree(const fs::path& folder) {
  if (Verdict forbidden = ReplaceEntry(folder)) return forbidden;
  struct stat own {};
  if (::lstat(folder.c_str(), &own) != 0 || !S_ISDIR(own.st_mode)) return std::nullopt;
  return EmptyTree(folder);
}

Verdict Judge(const PlannedChange& planned) {
  switch (planned.change) {
    case Change::kWriteFile:
      return WriteFile(planned.path);
    case Change::kMakeEntries:
      return MakeEntries(planned.path);
    case Change::kReplaceEntry:
      return ReplaceEntry(planned.path);
    case Change::kRemoveTree:
      return RemoveTree(planned.path);
    case Change::kReadFile:
    case Change::kReadFolder:
      return std::nullopt;
  }
  return std::nullopt;
}

// Whether the list treats `path` as a folder: it removes it whole or makes entries in it.
bool PlannedAsFolder(const fs::path& path, std::span<const PlannedChange> changes) {
  return std::any_of(changes.begin(), changes.end(), [&](const PlannedChange& other) {
    return (other.change == Change::kRemoveTree || other.change == Change::kMakeEntries) && other.path == path;
  });
}

// What a read would find at the end of `walked` (links followed as the opener follows them) when it is
// not what is read: no file where a file is read, no folder where a folder's entries are.
Verdict Unreadable(const PlannedChange& planned, const WalkedName& walked) {
  if (!walked) return std::nullopt;
  struct stat status {};
  if (::fstatat(walked.folder.get(), walked.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  const bool folder_read = planned.change == Change::kReadFolder;
  if (folder_read ? S_ISDIR(status.st_mode) : S_ISREG(status.st_mode)) return std::nullopt;
  const std::string kind = S_ISREG(status.st_mode) ? std::string("a file") : KindOfEntry(status.st_mode);
  return ForbiddenChange{planned.path, {}, status.st_uid,
                         PathText(planned.path) + " is " + kind + " of user " + UserName(status.st_uid) +
                             (folder_read ? ", not a folder: it is never read as one"
                                          : ", not a file: it is never opened as one") +
                             WhoMayRemove(planned.path, status.st_uid)};
}

// A link of another user on the way to the path or at it, or something other than a file where a file
// is written or replaced.
Verdict Untouchable(const PlannedChange& planned, std::span<const PlannedChange> changes) {
  WalkedName followed = WalkToName(planned.path);
  if (followed.refused)
    return ForbiddenChange{followed.refused->link, {}, followed.refused->owner, followed.refused->Refusal()};
  if (planned.change == Change::kReadFile || planned.change == Change::kReadFolder)
    return Unreadable(planned, followed);
  if (planned.change != Change::kWriteFile && planned.change != Change::kReplaceEntry) return std::nullopt;
  // A file written in place is what a link there leads to; an entry replaced is the entry itself (a link
  // this user may follow is replaced as a link).
  const WalkedName walked = planned.change == Change::kWriteFile ? std::move(followed) : WalkToFolderOf(planned.path);
  if (!walked) return std::nullopt;
  struct stat status {};
  if (::fstatat(walked.folder.get(), walked.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  if (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)) return std::nullopt;
  if (S_ISDIR(status.st_mode) && planned.change == Change::kReplaceEntry && PlannedAsFolder(planned.path, changes))
    return std::nullopt;
  return ForbiddenChange{planned.path, {}, status.st_uid,
                         EntryOfUserText(planned.path, status) + ", not a file: it is never opened as one" +
                             WhoMayRemove(planned.path, status.st_uid)};
}

}  // namespace

std::optional<ForbiddenChange> FirstForbiddenChange(std::span<const PlannedChange> changes,
                                                    std::optional<gid_t> as_member_of) {
  assumed_group = as_member_of;
  struct Forget {
    ~Forget() { assumed_group.reset(); }
  } forget;
  for (const PlannedChange& planned : changes) {
    if (Verdict untouchable = Untouchable(planned, changes)) return untouchable;
    if (Verdict forbidden = Judge(planned)) return forbidden;
  }
  return std::nullopt;
}

std::optional<uid_t> OwnerOf(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
  return status.st_uid;
}

std::string UserName(uid_t uid) {
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr && found->pw_name)
    return found->pw_name;
  return std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  std::vector<char> buffer(16384);
  struct group entry {};
  struct group* found = nullptr;
  if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr && found->gr_name)
    return found->gr_name;
  return std::to_string(gid);
}

}  // namespace platform
