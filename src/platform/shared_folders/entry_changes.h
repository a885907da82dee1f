// The changes a command makes to the entries of folders: removing, emptying, renaming, making a folder,
// setting a mode or a time. Each is made relative to the folder the opener walked to (name_opener.h),
// never by a path looked up again, so that another user who swaps a folder on the way for a link
// meanwhile never leads the change somewhere else: a link of another user on the way is refused, and a
// link at the last name is changed as a link (removed, renamed), never followed.
//
// Ordinary failures come back as an errno (0: done); a refusal of the opener (another user's link on the
// way) is thrown as OpenRefused, as OpenFile throws it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/shared_folders/name_opener.h"

namespace platform {

// Which entries of a folder EmptyFolderAt takes away: given the entry's name and what it is
// (lstat, never followed), true to remove it. None: every entry.
using EntryFilter = std::function<bool(const std::string& name, const struct stat& status)>;

// The names in the open folder `folder` (a descriptor of it, O_PATH or not), "." and ".." left out, in
// name order: true, or false with errno when it cannot be read. Never throws.
bool FolderEntryNames(int folder, std::vector<std::string>& names);

// Removes the entries of the open folder `folder` (a descriptor of it, O_PATH or not): a file, a link
// (the link itself, nothing it leads to) or anything else is unlinked; a folder is opened without
// following a link, emptied the same way through its own descriptor and removed. With `stop_at_failure`
// the first entry that cannot go ends it. True when every entry taken went (an entry gone meanwhile
// counts as gone). Entries are taken in name order. Never throws.
bool EmptyFolderAt(int folder, bool stop_at_failure = false, const EntryFilter& take = {});

// Removes the entry `name` of the open folder `folder`: a folder emptied through its own descriptor and
// removed, anything else unlinked (a link as a link). 0, or the errno of the first failure. Never throws.
int RemoveEntryAt(int folder, const std::string& name);

// Removes what stands at `path` as RemoveEntryAt does, through the folder the opener walked to: 0, or
// errno (ENOENT when nothing stands there). A link at `path` is removed as a link.
int RemoveEntry(const std::filesystem::path& path);

// Opens the folder `path` for emptying or reading its entries: the folders on the way walked by the
// opener, the folder itself never a link (O_NOFOLLOW; ELOOP when it is one, ENOTDIR when it is no
// folder). -1 with errno for an ordinary failure.
Descriptor OpenFolderNoFollow(const std::filesystem::path& path);

// Renames the entry `from` to `to` (renameat2 with `flags`: 0, RENAME_NOREPLACE or RENAME_EXCHANGE),
// each through the folder the opener walked to: 0, or errno. A link at `from` is renamed as a link.
// A file system without renameat2's flags gives EINVAL, as renameat2 does.
int RenameEntry(const std::filesystem::path& from, const std::filesystem::path& to, unsigned flags = 0);

// RenameEntry of `from` with RENAME_EXCHANGE, made only while `to` still names the folder open at
// `judged` (its device and inode): a command puts its work in place of the folder it judged, never of
// one another user put at its name since. 0, or errno: ESTALE, nothing exchanged, when another entry or
// none stands at `to` (one put there just as the exchange was made goes back to its name); EINVAL where
// the file system has no exchange.
int ExchangeWithJudged(const std::filesystem::path& from, const std::filesystem::path& to, int judged);

// Renames the entry `from_name` of the open folder `from` to `to_name` of the open folder `to`
// (renameat2 with `flags`): 0, or errno. Never throws.
int RenameEntryAt(int from, const std::string& from_name, int to, const std::string& to_name,
                  unsigned flags = 0);

// Makes the folder `path` (mkdirat through the folder the opener walked to, `mode` less the umask):
// 0, or errno (EEXIST when anything, a link included, stands there).
int MakeFolder(const std::filesystem::path& path, mode_t mode = 0777);

// Makes the folder `path` with every missing folder on the way, each made through the one before it as
// opened (mkdirat), never by a path looked up again: a link of another user on the way is refused (thrown)
// before anything is made. The folders made are added to `made`, outermost first, when given. 0, or the
// errno of the folder that could not be made (ENOTDIR when something else stands on the way).
int MakeFolders(const std::filesystem::path& path, std::vector<std::filesystem::path>* made = nullptr);

// Makes a new folder "<stem>-XXXXXX" in the open folder `folder`, the X a random part drawn anew while
// the name is taken, with `mode` (0700: the owner's only) less the umask: 0 and its name in `name`, or
// errno. A name anyone took meanwhile, a link included, is never used. Never throws.
int MakePrivateFolderAt(int folder, const std::string& stem, std::string& name, mode_t mode = 0700);

// MakePrivateFolderAt in the folder `folder`, walked by the opener: the path of the folder made, or an
// empty path with errno.
std::filesystem::path MakePrivateFolder(const std::filesystem::path& folder, const std::string& stem);

// Removes the folder `path`, which the caller opened as `opened` and emptied, through the folder the
// opener walks to, and only while the name still holds that same folder: a folder or link put at the name
// meanwhile is left as it is. True when removed.
bool RemoveOpenedFolder(const std::filesystem::path& path, int opened);

// Sets the mode bits (07777) of what the descriptor `opened` holds (fchmod): 0, or errno. Never throws.
int SetOpenedMode(int opened, mode_t mode);

// Sets the mode bits (07777) of what the O_PATH descriptor `entry` holds, which fchmod cannot, through
// fchmodat2 (Linux 6.6): 0, or errno (ENOSYS on an older kernel). Never throws.
int SetPathDescriptorMode(int entry, mode_t mode);

// Removes the folder `path` when it is empty (unlinkat AT_REMOVEDIR through the folder walked to; a link
// there is never removed or followed): 0, or errno.
int RemoveEmptyFolder(const std::filesystem::path& path);

// Sets the mode bits (07777) of what stands at `path`, never through a link at it: a file or a folder
// opened O_NOFOLLOW for reading, then fchmod; anything else, or what this user may not read, through
// fchmodat2 where the kernel has it (EOPNOTSUPP or the open's errno where it has not). 0, or errno (ELOOP
// for a link).
int SetEntryMode(const std::filesystem::path& path, mode_t mode);

// Sets the access and modification times of what stands at `path` (utimensat through the folder walked
// to, AT_SYMLINK_NOFOLLOW): 0, or errno.
int SetEntryTimes(const std::filesystem::path& path, const struct timespec times[2]);

}  // namespace platform
