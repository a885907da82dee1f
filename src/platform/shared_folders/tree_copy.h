// A folder copied with all it holds into a folder of this process's own (a private folder where a
// project is built before it takes the folder's place). The copy is made through descriptors: each
// folder of the copy is made in the one before it as opened (mkdirat, openat), never by a path looked up
// again, and the tree copied is read through the descriptors of its folders, opened without following
// a link. A link in the tree is never taken over as it stands: a link of this user's (or root's, or the
// program folder owner's: the links the opener follows) is copied as what it leads to, so the copy holds
// the content and no link that another user could redirect; another user's link is refused, naming it,
// its owner and where it points, and nothing it leads to is read.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/shared_folders/name_opener.h"

namespace platform {

// A link of the tree that a copy took in as what it leads to.
struct FollowedLink {
  std::filesystem::path link;  // the link's path in the tree copied
  std::string target;          // what it holds
  bool folder = false;         // it led to a folder (else to a file)
};

// How a copy ended: done, or the entry it stopped at and why.
struct TreeCopy {
  int error = 0;                 // errno of the step that failed (0: none)
  std::filesystem::path failed;  // the entry of the tree copied whose copy failed or was refused
  std::string refusal;           // why that entry is never copied (another user's link, a FIFO, ...)
  std::vector<FollowedLink> followed;  // a copy done: the links it took in as what they lead to
  explicit operator bool() const { return error == 0 && refusal.empty(); }
};

// Copies the folder `from` (walked by the opener; another user's link on the way refused; the folder held
// under that path, wherever it stands now, where the command holds one: HeldFolders) as the new
// folder `name` of the open folder `into`. Folders keep their modes, files their bytes, read and write
// bits (never an execute, set-ID or sticky bit) and access and modification times. A link inside that
// the opener follows is copied as what it leads to
// (a folder with all it holds, or a file); one that leads nowhere this user can reach (nothing there, a
// loop, a folder it may not enter) is made again as this user's link of the same text. Another user's link, a
// FIFO, a socket, a device or a journal that the data layer would not use (another user's who may not
// write the database beside it, or any beside no database, platform/db/side_files.h: in the copy it would
// be this user's own) stops the copy (refusal), found by a look at the whole tree before anything is made; so
// does a link that leads back to a folder the copy is in (ELOOP). What was copied before a failure stays in
// `into`, for its owner to remove. Never throws.
TreeCopy CopyTreeInto(const std::filesystem::path& from, int into, const std::string& name);

// The first link of another user in the tree `folder`, walked in name order as CopyTreeInto walks it
// (the links it follows walked through), or at `folder` and on the way to it; nullopt when there is none.
// Never throws.
std::optional<RefusedLink> FirstRefusedLinkIn(const std::filesystem::path& folder);

// The refusal of the first entry of the tree `folder` that would stop CopyTreeInto (another user's link,
// a FIFO, a journal not used), as the copy tells it; nullopt when there is none. Never throws.
std::optional<std::string> FirstRefusalIn(const std::filesystem::path& folder);

// An entry of a tree that this user may not read (a file), list or enter (a folder).
struct UnreadableEntry {
  std::filesystem::path path;
  int error = 0;     // errno of the look (EACCES)
  uid_t owner = -1;  // -1 when it cannot be looked at
  mode_t mode = 0;
};

// The first entry of the tree `folder`, in CopyTreeInto's order, that would stop its copy because this
// user may not read it: a file it may not open for reading, a folder it may not list or enter; nullopt
// when it may read the whole tree. Never throws.
std::optional<UnreadableEntry> FirstUnreadableIn(const std::filesystem::path& folder);

// The links of the tree `folder` that CopyTreeInto would take in as what they lead to, in its order.
// Never throws.
std::vector<FollowedLink> LinksFollowedIn(const std::filesystem::path& folder);

}  // namespace platform
