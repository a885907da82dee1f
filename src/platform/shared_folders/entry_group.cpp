#include "platform/shared_folders/entry_group.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/shared_folders/entry_changes.h"
#include "platform/shared_folders/name_in_any_case.h"
#include "platform/shared_folders/name_opener.h"

namespace platform {

namespace {

// The file or folder `name` of the open folder `folder` opened without following a link, with its
// status: an invalid descriptor for anything else or what cannot be opened. A file is opened O_PATH
// only: closing a descriptor opened for reading would let go of the locks the data layer holds on it.
// A folder is opened for listing where this user may, else O_PATH too.
Descriptor OpenEntry(int folder, const std::string& name, struct stat& status) {
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
      !(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)))
    return {};
  Descriptor opened(S_ISDIR(status.st_mode)
                        ? ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                        : -1);
  if (!opened) opened = Descriptor(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat now {};
  // What was opened is what was looked at.
  if (!opened || ::fstat(opened.get(), &now) != 0 || now.st_dev != status.st_dev || now.st_ino != status.st_ino)
    return {};
  return opened;
}

// The mode and group of the entry open at `entry` (status `status`) set, the group first (a change of
// group may clear the set-group-ID bit). An O_PATH descriptor takes its mode through fchmodat2, or
// /proc's link to the very entry opened where the kernel lacks it.
void SetModeAndGroup(int entry, const struct stat& status, mode_t mode, gid_t group) {
  if (group != status.st_gid) (void)::fchownat(entry, "", static_cast<uid_t>(-1), group, AT_EMPTY_PATH);
  if (::fchmod(entry, mode) == 0 || SetPathDescriptorMode(entry, mode) == 0) return;
  const std::string opened = "/proc/self/fd/" + std::to_string(entry);
  (void)::chmod(opened.c_str(), mode);
}

// The mode `mode` with the group given the rights its owner has.
mode_t WithOwnersRightsForGroup(mode_t mode) { return mode | ((mode & 0700) >> 3); }

// GiveMadeEntryShare for the entry open at `entry` (status `status`), made for a folder whose status is
// `folder`; with `whole_tree`, a folder's entries the same, each for its folder as given its share.
void ShareAsMade(int entry, const struct stat& status, const struct stat& folder, bool whole_tree) {
  // A folder everyone may write (a sticky 1777 one) is no group's: what is made there stays its maker's.
  if (!(folder.st_mode & S_IWGRP) || (folder.st_mode & S_IWOTH)) return;
  // The folder's group, where it gives it to what is made in it, or where this user is in it.
  if (status.st_gid != folder.st_gid &&
      (!((folder.st_mode & S_ISGID) || InGroup(folder.st_gid)) ||
       ::fchownat(entry, "", static_cast<uid_t>(-1), folder.st_gid, AT_EMPTY_PATH) != 0))
    return;
  struct stat now {};
  if (::fstat(entry, &now) != 0) return;
  mode_t mode = WithOwnersRightsForGroup(now.st_mode & 07777);
  if (S_ISDIR(now.st_mode) && (folder.st_mode & S_ISGID)) mode |= S_ISGID;
  if (mode != (now.st_mode & 07777)) SetModeAndGroup(entry, now, mode, now.st_gid);
  if (!whole_tree || !S_ISDIR(now.st_mode) || ::fstat(entry, &now) != 0) return;
  std::vector<std::string> names;
  if (!FolderEntryNames(entry, names)) return;
  for (const std::string& name : names) {
    struct stat inside {};
    if (const Descriptor opened = OpenEntry(entry, name, inside)) ShareAsMade(opened.get(), inside, now, true);
  }
}

// KeepReplacedRights for the entry open at `entry` (status `status`), in place of the one open at `old`
// (status `old_status`), of the same kind.
void KeepRights(int entry, const struct stat& status, int old, const struct stat& old_status) {
  mode_t mode = S_ISDIR(status.st_mode) ? old_status.st_mode & 07777 : ReplacedFileMode(old_status);
  gid_t group = old_status.st_gid;
  if (group != status.st_gid && ::geteuid() != 0 && !InGroup(group)) {
    // The group cannot be given: this user's own group gets no more than everyone else had.
    group = status.st_gid;
    mode = (mode & ~static_cast<mode_t>(S_ISGID | 070)) | ((mode & (mode >> 3) & 07) << 3);
  }
  SetModeAndGroup(entry, status, mode, group);
  if (!S_ISDIR(status.st_mode)) return;
  struct stat now {};
  if (::fstat(entry, &now) != 0) return;
  std::vector<std::string> names;
  if (!FolderEntryNames(entry, names)) return;
  for (const std::string& name : names) {
    struct stat inside {}, old_inside{};
    const Descriptor opened = OpenEntry(entry, name, inside);
    if (!opened) continue;
    const Descriptor replaced = old >= 0 ? OpenEntry(old, name, old_inside) : Descriptor();
    if (replaced && (inside.st_mode & S_IFMT) == (old_inside.st_mode & S_IFMT))
      KeepRights(opened.get(), inside, replaced.get(), old_inside);
    else
      ShareAsMade(opened.get(), inside, now, true);
  }
}

}  // namespace

int SetEntryGroup(const std::filesystem::path& path, gid_t group) {
  const WalkedName walked = WalkToFolderOf(path);
  if (walked.refused) throw OpenRefused(walked.refused->Refusal());
  if (!walked) return walked.error;
  return ::fchownat(walked.folder.get(), walked.name.c_str(), static_cast<uid_t>(-1), group, AT_SYMLINK_NOFOLLOW) == 0
             ? 0
             : errno;
}

int SetOpenedGroup(int opened, gid_t group) {
  return ::fchown(opened, static_cast<uid_t>(-1), group) == 0 ? 0 : errno;
}

bool InGroup(gid_t group) {
  if (::getegid() == group) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

mode_t ReplacedFileMode(const struct stat& replaced) {
  mode_t mode = replaced.st_mode & 0666;
  // This user's file, which everyone could write where it took another user's file's rights whole.
  if (replaced.st_uid != ::geteuid()) mode &= ~static_cast<mode_t>(S_IWOTH);
  return mode;
}

void KeepReplacedRights(int folder, const std::string& name, int old_folder, const std::string& old_name) {
  struct stat status {}, old_status{};
  const Descriptor old = OpenEntry(old_folder, old_name, old_status);
  if (!old) return;
  const Descriptor entry = OpenEntry(folder, name, status);
  if (!entry || (status.st_mode & S_IFMT) != (old_status.st_mode & S_IFMT)) return;
  // The entry replaced is read through the folder it stands in: a folder of it this user may not list
  // gives its entries what they get as made.
  KeepRights(entry.get(), status, old.get(), old_status);
}

void GiveMadeEntryShare(int folder, const std::string& name, const struct stat* put_in) {
  struct stat status {}, folder_status{};
  if (put_in) folder_status = *put_in;
  else if (::fstat(folder, &folder_status) != 0) return;
  const Descriptor entry = OpenEntry(folder, name, status);
  if (entry) ShareAsMade(entry.get(), status, folder_status, false);
}

void KeepReplacedRightsOf(const std::filesystem::path& entry, const std::filesystem::path& replaced) {
  const WalkedName walked = WalkToFolderOf(entry);
  const WalkedName old = WalkToFolderOf(replaced);
  if (walked && old) KeepReplacedRights(walked.folder.get(), walked.name, old.folder.get(), old.name);
}

RemovedFilesRights::RemovedFilesRights(int folder, std::initializer_list<std::string_view> names)
    : folder_(::fcntl(folder, F_DUPFD_CLOEXEC, 0)) {
  if (!folder_) return;
  for (const std::string_view name : names) {
    // Held O_PATH: the file is looked at, never read, and outlives its name.
    struct stat status {};
    Descriptor held = OpenEntry(folder_.get(), EntryNameIn(folder_.get(), name), status);
    if (held && S_ISREG(status.st_mode)) held_.emplace_back(std::string(name), std::move(held));
  }
}

RemovedFilesRights::~RemovedFilesRights() {
  for (const auto& [name, old] : held_) {
    struct stat status {}, old_status{};
    const Descriptor entry = OpenEntry(folder_.get(), EntryNameIn(folder_.get(), name), status);
    if (entry && S_ISREG(status.st_mode) && ::fstat(old.get(), &old_status) == 0)
      KeepRights(entry.get(), status, old.get(), old_status);
  }
}

}  // namespace platform
