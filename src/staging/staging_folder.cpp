#include "staging/staging_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "staging/staging_schema.h"
#include "common/files.h"
#include "common/settings.h"
#include "platform/shared_folders/change_rights.h"
#include "platform/shared_folders/entry_changes.h"
#include "platform/shared_folders/entry_group.h"
#include "platform/shared_folders/file_replace.h"
#include "platform/shared_folders/lock_notes.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/new_files.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/shared_folders/writing_group.h"

namespace staging {

namespace {

constexpr std::size_t kMaxNameBytes = 120;

bool IsReservedChar(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
         c == '<' || c == '>' || c == '|';
}

// The length of the UTF-8 character that starts with the byte (1 for a stray byte).
std::size_t CharLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string StagingFolderName(std::string_view project_name, int slot) {
  std::string name;
  for (std::size_t i = 0; i < project_name.size();) {
    const auto lead = static_cast<unsigned char>(project_name[i]);
    const std::size_t length = std::min(CharLength(lead), project_name.size() - i);
    if (name.size() + length > kMaxNameBytes) break;
    if (length == 1 && IsReservedChar(lead)) {
      name += '_';
    } else {
      name.append(project_name.substr(i, length));
    }
    i += length;
  }
  if (!name.empty() && name.find_first_not_of('.') == std::string::npos) name.assign(name.size(), '_');
  return name + "_" + std::to_string(slot);
}

std::string StagingFolderPath(std::string_view project_name, int slot) {
  return HostExeFolder() + "\\TMP\\" + StagingFolderName(project_name, slot);
}

std::string StagingTemplatePath() { return HostExeFolder() + "\\" + std::string(kStagingDbName); }

std::string StagingDbPath(std::string_view folder) { return std::string(folder) + "\\" + std::string(kStagingDbName); }

namespace {

// A staging folder is made as open as the folder of the staging folders is, whatever the umask, with the
// sticky bit wherever others may write it, so that only its owner replaces or removes a file in it: the
// ztb.db a load puts there stays the one the load then opens by name.
unsigned SharedFolderMode(const std::filesystem::path& parent) {
  struct stat status {};
  const unsigned mode = ::stat(parent.c_str(), &status) == 0 ? status.st_mode & 01777 : platform::UsualFolderMode();
  return (mode & 022) != 0 ? mode | S_ISVTX : mode;
}

// The owner of what stands at `path` when it is another user's (not followed when it is a link).
std::optional<uid_t> OtherUsersEntry(const std::filesystem::path& path) {
  const std::optional<uid_t> owner = platform::OwnerOf(path);
  if (owner && *owner != ::geteuid()) return owner;
  return std::nullopt;
}

// "a folder of user b" (or a link, or a file), for a refusal.
std::string OtherUsersEntryText(const std::filesystem::path& path, uid_t owner) {
  struct stat status {};
  const bool known = ::lstat(path.c_str(), &status) == 0;
  const std::string what = !known                     ? "an entry"
                           : S_ISLNK(status.st_mode) ? "a link"
                           : S_ISREG(status.st_mode) ? "a file"
                                                     : platform::KindOfEntry(status.st_mode);
  std::string text = what + " of user " + platform::UserName(owner);
  std::error_code error;
  if (known && S_ISLNK(status.st_mode))
    text += " (to " + platform::PathText(std::filesystem::read_symlink(path, error)) + ")";
  return text;
}

// Whether what stands at `path` is a real folder (a link is not looked through).
bool IsRealFolder(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A staging folder of this user's own made before the sticky bit was given, open to others: given it
// now, so that nobody else replaces the ztb.db this load puts there.
void KeepOthersFromReplacing(const std::filesystem::path& folder) {
  // Opened once, never through a link at its name, and changed through what was opened.
  platform::Descriptor opened;
  try {
    opened = platform::OpenFolderNoFollow(folder);
  } catch (const platform::OpenRefused&) {
    return;
  }
  struct stat status {};
  if (!opened || ::fstat(opened.get(), &status) != 0 || status.st_uid != ::geteuid()) return;
  if ((status.st_mode & 022) != 0 && (status.st_mode & S_ISVTX) == 0)
    platform::SetOpenedMode(opened.get(), (status.st_mode & 07777) | S_ISVTX);
}

// Deletes what an earlier load left in the folder, through the folder as opened: a folder in it emptied
// through its own descriptor and removed, a link removed as a link, nothing followed.
void EmptyStagingFolder(const std::filesystem::path& folder) {
  try {
    if (const platform::Descriptor opened = platform::OpenFolderNoFollow(folder)) platform::EmptyFolderAt(opened.get());
  } catch (const platform::OpenRefused&) {
    // A link of another user on the way: nothing is removed through it.
  }
}

// Writes the template's bytes as the staging database, a new file of this user's own put in place by a
// rename: in a folder open to others, a file or link another user put at the name meanwhile is replaced,
// never written into, and what a user loads takes their umask and the group it was made with (only the
// folder is open to others), not the mode and group of what it replaced, nor the group's rights the
// folder gives what is made in it. Gives 0 when every byte is written, else the operating system's reason
// (errno), with nothing of this load left in the folder.
int WriteStagingDb(const std::filesystem::path& database, std::string_view bytes) {
  const platform::NewFile made = platform::MakeNewSibling(database, ".tmp");
  if (made.descriptor < 0) return made.error;
  struct stat status {};
  int error = ::fstat(made.descriptor, &status) == 0 && platform::WriteAll(made.descriptor, bytes) ? 0 : errno;
  if (error == 0 && platform::PlaceFile(made.path, database, platform::ExistingTarget::kReplace) !=
                        platform::Placed::kPlaced)
    error = errno;
  // The loading user's own, through the file as made (the group it had, which this user may give).
  if (error == 0) {
    (void)platform::SetOpenedGroup(made.descriptor, status.st_gid);
    (void)platform::SetOpenedMode(made.descriptor, platform::MadeFileMode());
  }
  if (::close(made.descriptor) != 0 && error == 0) error = errno;
  if (error != 0) platform::RemoveMadeFile(made);
  return error;
}

}  // namespace

std::string OwnStagingFolderPath(std::string_view shared_folder) {
  return std::string(shared_folder) + "." + platform::UserName(::geteuid());
}

std::string StagingFolderHold::Hold(const std::string& folder) {
  namespace fs = std::filesystem;
  const std::string own = OwnStagingFolderPath(folder);
  for (const std::string& candidate : {folder, own}) {
    const fs::path path = platform::ResolvePath(candidate);
    if (lock_ && path == folder_) return candidate;
    const bool shared = candidate == folder;
    // Another user's folder (or anything else of theirs) at the shared name: this user loads into a
    // folder of its own. At its own name, it is refused, naming it.
    // Named by the name itself, never by where a link there leads.
    const auto refuse_other_users = [&](uid_t owner) {
      throw platform::OpenRefused("cannot load into the staging folder " + platform::PathText(path) +
                                  ": it is " + OtherUsersEntryText(path, owner) +
                                  (shared ? ", which is never followed nor opened as a staging folder"
                                          : ", put at the name of this user's own staging folder: another "
                                            "user's entry is never used as one") +
                                  platform::WhoMayRemove(path, owner) +
                                  "; once it is gone, load the file again");
    };
    // Another user's link or FIFO at the shared name is no staging folder of theirs: it is never followed
    // nor opened, and the load is refused naming it rather than sent elsewhere.
    if (const std::optional<uid_t> owner = OtherUsersEntry(path)) {
      if (shared && IsRealFolder(path)) continue;
      refuse_other_users(*owner);
    }
    // The lock is the folder's own: made when missing (its parent first), and a link of this user's
    // standing where the folder belongs is removed as a link, never followed to lock what it points to.
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(path, error))) platform::RemoveFileDurably(path);
    if (!platform::MakeDirectories(platform::PathText(path.parent_path()))) {
      const int error = errno;
      const std::string group = error == EACCES ? platform::WritingWayOn(path.parent_path()) : std::string();
      throw platform::LockUnavailableError(path,
                                           "the folder " + platform::PathText(path.parent_path()) +
                                               " cannot be made (" + platform::SystemReasonText(error) + ")" +
                                               (group.empty() ? std::string() : ": " + group),
                                           error);
    }
    platform::FileLock lock =
        platform::FileLock::OfFolder(path, SharedFolderMode(path.parent_path()), platform::LockWaitingNote(path));
    // Looked at again once held: another user's folder that took the name meanwhile is not this load's.
    if (const std::optional<uid_t> owner = OtherUsersEntry(path)) {
      if (shared) continue;
      refuse_other_users(*owner);
    }
    KeepOthersFromReplacing(path);
    lock_ = std::move(lock);
    folder_ = path;
    return candidate;
  }
  return folder;  // not reached: the own folder is held or refused
}

void StagingFolderHold::Release() {
  lock_.reset();
  folder_.clear();
}

StagingPrepared PrepareStagingFolder(const std::string& folder, int* error_number) {
  const auto not_writable = [error_number](int reason) {
    if (error_number != nullptr) *error_number = reason;
    return StagingPrepared::kNotWritable;
  };
  namespace fs = std::filesystem;
  const std::string database = StagingDbPath(folder);
  const fs::path path = platform::ResolvePath(folder);
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(path, error))) {
    // The link only, through the folder the opener walked to: nothing is deleted through it.
    try {
      platform::RemoveFileDurably(path);
    } catch (const platform::OpenRefused&) {
      return not_writable(EPERM);
    }
  } else if (platform::DirectoryExists(folder)) {
    // Emptied, not removed: the folder itself is what its window holds locked.
    if (platform::FileExists(database)) DeleteFiles(database);
    EmptyStagingFolder(path);
  }
  int not_made = ENOTDIR;
  if (!platform::DirectoryExists(folder) && !platform::MakeDirectories(folder)) not_made = errno;
  if (!platform::DirectoryExists(folder) || fs::is_symlink(fs::symlink_status(path, error))) {
    return not_writable(not_made);
  }
  // A folder that this user may not write (made by another user) takes no copy of the template.
  if (faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return not_writable(errno);

  std::string template_bytes;
  if (!platform::ReadFileBytes(StagingTemplatePath(), template_bytes) || template_bytes.empty()) {
    return StagingPrepared::kNoTemplate;
  }
  // The template was read: what fails from here on is the staging folder's (a full disk, a file there
  // that this user may not replace), told with its reason.
  if (const int error = WriteStagingDb(platform::ResolvePath(database), template_bytes); error != 0)
    return not_writable(error);
  return StagingPrepared::kReady;
}

}  // namespace staging
