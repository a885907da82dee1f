// Whether this process's user may make the changes a command is about to make, asked before the first
// of them: a command that could not end (another user's file it may not write, a folder of a sticky
// parent it may not replace) is refused before it changes anything, instead of failing half-way. The
// answer is the kernel's own for each step (faccessat with the effective user and its groups, ACLs and
// a read-only file system included), with the sticky-bit rule of a folder added, which no access mode
// asks.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace platform {

// What a command does to one path.
enum class Change {
  kWriteFile,     // a file opened and written where it stands; a missing one is made in its folder
  kMakeEntries,   // new entries made in a folder (a scratch copy, a journal, a mark)
  kReplaceEntry,  // an entry of a folder renamed over, renamed away or removed (a file replaced through
                  // a new one renamed into place), or made where it is missing
  kRemoveTree,    // a folder taken away with everything it holds: every folder inside is emptied
  kReadFile,      // a file read where it stands (a missing one is let through: its reader tells it)
  kReadFolder,    // a folder whose entries are read (a missing one is let through, as a missing file)
};

struct PlannedChange {
  Change change;
  std::filesystem::path path;
};

// A change this user may not make: the first file or folder in its way, what the user may not do to it
// ("read", "write", "replace"), and its owner; or, for an entry no command may change through, the
// whole reason (`reason`, then the action is empty).
struct ForbiddenChange {
  std::filesystem::path path;
  std::string action;
  std::optional<uid_t> owner;  // none when it cannot be looked at
  // "…/GP/51 is a link of user b (to /home/a/x): a link another user made is never followed; only its
  // owner b or the administrator may remove it: ask them to", "…/GP/汇总库.DB is a FIFO of user b, not a
  // file: it is never opened as one; …" (RefusedLink::Refusal, WhoMayRemove); empty for a change the
  // rights forbid.
  std::string reason;
};

// The first of `changes`, in their order, that this user may not make; nullopt when the rights allow
// every one. A folder is walked in name order without following links; a missing path is judged by the
// folder it would be made in (the nearest one there). A folder whose entries this user may not list is
// named as one it may not read.
// Before the rights, each change's path is walked as the opener walks it (name_opener.h): a link on the
// way, or at the path itself, that another user owns (not root, nor the program folder's owner) is
// refused, naming it, its owner and where it points. A file written in place (kWriteFile) or replaced
// (kReplaceEntry) must be a regular file where one stands: a FIFO, socket or device there is refused,
// and so is a folder, unless the same list removes it whole or makes entries in it (a replaced folder,
// such as a unit folder). A file read (kReadFile) must be a regular file and a folder read (kReadFolder)
// a folder where one stands, what a link this user may follow leads to included; a read asks no rights,
// its reader tells a file it may not open.
// With `as_member_of`, this user is judged as if it were in that group too (by the group's mode bits of
// what that group owns): whether joining it would let the command through, before a refusal says so.
std::optional<ForbiddenChange> FirstForbiddenChange(std::span<const PlannedChange> changes,
                                                    std::optional<gid_t> as_member_of = std::nullopt);

// The owner of `path` (not followed when it is a link); nullopt when it cannot be looked at.
std::optional<uid_t> OwnerOf(const std::filesystem::path& path);

// The login name of the user `uid`, or its number when the system knows no name for it.
std::string UserName(uid_t uid);

// The name of the group `gid`, or its number when the system knows no name for it.
std::string GroupName(gid_t gid);

}  // namespace platform
