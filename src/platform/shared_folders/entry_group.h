// Giving an entry a group, through the folder the opener walked to; and the mode and group an entry a
// command puts in place of another, or makes in a folder its group may write, gets whatever the umask of
// the user who runs it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/shared_folders/name_opener.h"

namespace platform {

// Gives what stands at `path` the group `group` (its owner kept), the entry itself and never what a link
// there leads to (fchownat with AT_SYMLINK_NOFOLLOW through the folder walked to): 0, or errno. A link
// of another user on the way throws OpenRefused.
int SetEntryGroup(const std::filesystem::path& path, gid_t group);

// Gives what the descriptor `opened` holds the group `group` (fchown, its owner kept): 0, or errno.
// Never throws.
int SetOpenedGroup(int opened, gid_t group);

// Whether this process is in the group `group` (its own or one of its supplementary groups).
bool InGroup(gid_t group);

// Gives the entry `name` of the open folder `folder`, about to take the place of the entry `old_name` of
// the open folder `old_folder` (a rename over it), the permission bits and the group of that entry,
// whatever umask it was made under, so that whoever could read or write the old one can the new one (its
// owner is this user: only the administrator gives a file away). A folder put in place of a folder gives
// each entry in it the same from the entry of its name and kind in the folder replaced; one that has
// none gets what GiveMadeEntryShare gives an entry made in its folder. Where this user may not give the
// old entry's group (it is not in it), the new entry keeps its own, and the group's bits are no more than
// the old entry gave everyone else. A file takes only the read and write bits (ReplacedFileMode): never an
// execute, set-ID or sticky bit. Nothing is done where no file or folder stands at the old name (nothing,
// a link) or one of another kind. Never throws: an entry that cannot be changed stays as made.
void KeepReplacedRights(int folder, const std::string& name, int old_folder, const std::string& old_name);

// The permission bits a file this user puts in place of the file of status `replaced` takes from it: its
// read and write bits (what a command writes is data, never a program another user could have it run),
// and everyone's write only where the file replaced was this user's own.
mode_t ReplacedFileMode(const struct stat& replaced);

// Gives the entry `name` just made in the open folder `folder` what a folder its group may write gives
// what is made in it: that folder's group (where this process is in it; a folder with the set-group-ID
// bit gives it already) and, with that group, the group the rights its owner has (rw for a file, rwx for
// a folder, and a folder the set-group-ID bit where its folder has it), whatever the umask. Elsewhere,
// and for anything but a file or folder, it stays as made. `put_in`, when given, is the status of the
// folder the entry is made for where it is made elsewhere first (a private folder it is then renamed out
// of). Never throws.
void GiveMadeEntryShare(int folder, const std::string& name, const struct stat* put_in = nullptr);

// KeepReplacedRights of the entry `entry` for the entry `replaced`, each reached through the folder the
// opener walks to (a link of another user on the way: nothing done), where the entry does not take the
// other's place by a rename (it is moved aside first). Never throws.
void KeepReplacedRightsOf(const std::filesystem::path& entry, const std::filesystem::path& replaced);

// The mode and group of files a command removes so as to make new ones at their names (a unit folder
// emptied of its databases and filled anew): each file is held as it stood before its removal, and what
// stands at its name when the scope ends, however it ends, gets its permission bits and group as
// KeepReplacedRights gives them, whatever the umask. Never throws.
class RemovedFilesRights {
 public:
  // Holds the files of the open folder `folder` that stand for `names` (name_in_any_case.h), before any
  // is removed; a name where no file stands is passed over.
  RemovedFilesRights(int folder, std::initializer_list<std::string_view> names);
  ~RemovedFilesRights();
  RemovedFilesRights(const RemovedFilesRights&) = delete;
  RemovedFilesRights& operator=(const RemovedFilesRights&) = delete;

 private:
  Descriptor folder_;
  std::vector<std::pair<std::string, Descriptor>> held_;  // (the name, the file that stood for it)
};

}  // namespace platform
