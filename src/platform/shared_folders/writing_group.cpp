/*
 * Words what would let this user read, write or enter something refused to them: joining a group,
 * a chmod of their own entry, or asking its owner or the administrator. Rights are tested for the
 * effective user, and an empty text means there is no advice to give. GroupThatMay decides whether
 * membership is what is missing; the reading and writing texts both draw on it through
 * NotInGroupThatMay. The writing side judges the nearest existing entry, since the path given may
 * not be made yet.
 */
#include "platform/shared_folders/writing_group.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/shared_folders/change_rights.h"
#include "platform/shared_folders/entry_group.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The nearest entry at or above `given` that is there, with its status; false when none can be looked at.
bool NearestEntry(const fs::path& given, fs::path& found, struct stat& status) {
  // With only /a present, "/a/b/new/" loses its trailing slash, then climbs through /a/b to /a.
  found = given;
  while (!found.has_filename() && found.has_relative_path()) found = found.parent_path();
  while (::stat(found.c_str(), &status) != 0) {
    // Only a missing entry lets the search climb. Any other error, such as a folder that may not
    // be entered, ends it, because what lies above would not explain the refusal.
    if (errno != ENOENT || !found.has_relative_path() || found.parent_path() == found) return false;
    found = found.parent_path();
  }
  return true;
}

// The nearest folder at or above `given` that is there, with its status; false when none can be looked at.
bool NearestFolder(const fs::path& given, fs::path& folder, struct stat& status) {
  // A nearest entry that is a plain file gives false; the search does not go on to the folder
  // holding it.
  return NearestEntry(given, folder, status) && S_ISDIR(status.st_mode);
}

// Making a name in a folder takes both the write and the search bit.
bool MayWrite(const fs::path& folder) { return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0; }

// "read" or "write", as a refusal names what `mode` asks.
std::string_view ActionOf(int mode) { return (mode & W_OK) != 0 ? "write" : (mode & R_OK) != 0 ? "read" : "enter"; }

std::string NotInGroupText(gid_t group, int mode, const fs::path& path) {
  return "this user is not in group " + GroupName(group) + ", whose members may " + std::string(ActionOf(mode)) +
         " " + PathText(path) + ": the administrator may add this user to it";
}

// The bits of `status` that grant `mode` to the class whose bits start at `shift` (6 owner, 3 group, 0
// others).
bool Grants(const struct stat& status, int mode, int shift) {
  // For mode 0640 and shift 3 this leaves 4: reading is granted to the group, writing is not.
  const mode_t bits = (status.st_mode >> shift) & 7;
  return (!(mode & R_OK) || (bits & 4)) && (!(mode & W_OK) || (bits & 2)) && (!(mode & X_OK) || (bits & 1));
}

}  // namespace

std::optional<gid_t> GroupThatMay(const fs::path& given, int mode) {
  fs::path found;
  struct stat status {};
  if (!NearestEntry(given, found, status) || ::faccessat(AT_FDCWD, found.c_str(), mode, AT_EACCESS) == 0)
    return std::nullopt;
  // Membership helps only if the group's bits grant what the others' bits do not. The system
  // judges an owner by the owner bits alone, so joining would change nothing for them, nor for a
  // user already in the group. A folder of mode 0770 owned by someone else passes for an outsider
  // asking W_OK | X_OK.
  if (!Grants(status, mode, 3) || Grants(status, mode, 0) || status.st_uid == ::geteuid() || InGroup(status.st_gid))
    return std::nullopt;
  return status.st_gid;
}

std::string NotInGroupThatMay(const fs::path& given, int mode) {
  const std::optional<gid_t> group = GroupThatMay(given, mode);
  if (!group) return "";
  fs::path found;
  struct stat status {};
  // Looked up again because GroupThatMay hands back only the group, while the text must name the
  // entry judged, which may stand above `given`.
  NearestEntry(given, found, status);
  return NotInGroupText(*group, mode, found);
}

std::string ReadingWayOn(const fs::path& path) {
  // A folder on the way that this user may not enter stops it first; else the thing itself.
  const WalkedName walked = WalkToName(path);
  fs::path blocked = path;
  int mode = R_OK;
  if (!walked && walked.error == EACCES && !walked.stopped_at.empty()) {
    blocked = walked.stopped_at;
    mode = X_OK;
  }
  struct stat status {};
  if (::stat(blocked.c_str(), &status) != 0) return "";
  // Using a folder's contents takes search as well as read; for a folder on the way, X_OK is
  // already the whole question.
  if (S_ISDIR(status.st_mode)) mode |= X_OK;
  if (::faccessat(AT_FDCWD, blocked.c_str(), mode, AT_EACCESS) == 0) return "";
  const std::string action(ActionOf(mode));
  const std::string shown = PathText(blocked);
  // Own entries come before the group advice, as their owner can mend them alone. A folder on the
  // way with mode 0600 is told as "not open to it", with chmod u+rx.
  if (status.st_uid == ::geteuid())
    return "this user's own " + std::string(S_ISDIR(status.st_mode) ? "folder " : "file ") + shown + " is not " +
           (mode == X_OK ? "open to it" : "readable") + ": chmod u+" + (S_ISDIR(status.st_mode) ? "rx " : "r ") +
           shown + " gives this user the right to " + action + " it";
  if (const std::string group = NotInGroupThatMay(blocked, mode); !group.empty()) return group;
  return "this user may not " + action + " " + shown + " (owner " + UserName(status.st_uid) + "): " +
         RightGivers(status.st_uid, action);
}

std::string UnreadableFileText(const fs::path& path) {
  const WalkedName walked = WalkToFolderOf(path);
  const std::string shown = PathText(path);
  if (!walked) {
    // Advice on rights fits only EACCES; a refused link or a missing folder gets no text here.
    if (walked.refused || walked.error != EACCES) return "";
    // A folder on the way this user may not enter: the way on names it.
    return shown + ": " + SystemReasonText(EACCES) + "; " + ReadingWayOn(path);
  }
  struct stat status {};
  // Looked up in the folder already opened and without following a link, so a link, folder or FIFO
  // at the name yields no text.
  if (::fstatat(walked.folder.get(), walked.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(status.st_mode))
    return "";
  // errno is read only after faccessat has failed, so it holds that call's reason.
  if (::faccessat(walked.folder.get(), walked.name.c_str(), R_OK, AT_EACCESS) == 0 || errno != EACCES) return "";
  // Four octal digits and the final NUL fit: 0640 prints as "0640", 04755 as "4755".
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
  return shown + " (owner " + UserName(status.st_uid) + ", mode " + mode + "): " +
         SystemReasonText(EACCES) + "; " + ReadingWayOn(path);
}

std::string NotInWritingGroup(const fs::path& given) {
  fs::path folder;
  struct stat status {};
  if (!NearestFolder(given, folder, status)) return "";
  return NotInGroupThatMay(folder, W_OK | X_OK);
}

std::string RightGivers(std::optional<uid_t> owner, std::string_view action) {
  return "its owner" + (owner ? " " + UserName(*owner) : std::string()) +
         " or the administrator may give this user the right to " + std::string(action) + " it";
}

std::string WritingWayOn(const fs::path& given) {
  // The group advice goes first, being the more exact; it is empty for a folder this user owns,
  // which leaves that case to the chmod text below.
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
  // The right to make a folder lies with its parent, so that is what is judged. Other errors, such
  // as ENOSPC, end after the reason in brackets.
  const std::string way_on = error == EACCES || error == EPERM ? WritingWayOn(folder.parent_path()) : std::string();
  return "the folder cannot be made (" + SystemReasonText(error) + ")" + (way_on.empty() ? std::string() : ": " + way_on);
}

}  // namespace platform
