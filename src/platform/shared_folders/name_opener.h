// The one way the system opens a file or a folder by its name. Folders other users may write (a shared
// projects folder, TMP, 集成工具, the folder of an output) may hold at any name what another user put
// there: a link to a file of this user's that the other user could not read, a FIFO that makes a reader
// wait for ever, a folder where a file belongs. So a name is walked component by component in user
// space, and
// - a symbolic link (on the way or at the last name) is followed only when its owner is this process's
//   user, root or the program folder's owner (SetProgramFolder); any other is refused, naming the link,
//   its owner and where it points: "…/GP/51 is a link of user b (to /home/a/x): …";
// - what is opened as a file is a regular file, looked at before and after the open, which never waits
//   (O_NONBLOCK, cleared once it is known to be a file): a FIFO, socket, device or folder is refused,
//   naming it and what it is;
// - the walk ends with a descriptor of the folder and the last name, so that what is made or renamed
//   there is made or renamed relative to that folder, never looked up again by a path another user
//   could redirect meanwhile.
// The one rule holds for every path, not only for those inside the program folder: links of this user,
// of root and of the program folder's owner are followed as before everywhere.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform {

// A descriptor owned by scope; -1 when none.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  Descriptor(Descriptor&& other) noexcept : descriptor_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();
  int get() const { return descriptor_; }
  int release();
  explicit operator bool() const { return descriptor_ >= 0; }

 private:
  int descriptor_ = -1;
};

// A name the opener refused: a link of another user, or something other than what is opened (a FIFO, a
// socket, a device, a folder where a file is opened). Its message is the text the user sees.
class OpenRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The folder whose owner's links are followed too (the program folder the host works in): its owner
// is taken now. An empty path, or one that cannot be looked at, leaves only this user's and root's
// links followed.
void SetProgramFolder(const std::filesystem::path& folder);
// Whether a link owned by `owner` is followed: this process's effective user, root or the program
// folder's owner.
bool FollowsLinkOf(uid_t owner);

// A link met on the way that is not followed.
struct RefusedLink {
  std::filesystem::path link;  // the link's path as walked
  uid_t owner = 0;
  std::string target;          // what it holds
  // "PATH is a link of user b (to TARGET)".
  std::string Text() const;
  // The whole refusal, with the way on: "PATH is a link of user b (to TARGET): a link another user made
  // is never followed" and WhoMayRemove's way on, or, for a link that stands for nothing the program knows
  // (platform::RoleOfEntry) and leads to a file this user may read, "; it leads to the file FILE, which
  // this user may read: give that file's own path instead".
  std::string Refusal() const;
};

// The way on from the entry `entry` of `owner`'s that a command does not use: "; only its owner b or the
// administrator may remove it: ask them to", or, where its folder lets this user remove it, "; this
// user may remove it, as its folder allows"; for an entry that stands for a part of another user's
// project or a file the program folder needs (platform::RoleOfEntry), never to be removed by whoever its
// folder lets, "; it stands for unit 11 of project UB2 (owner b): only its owner b or the administrator
// may change it: ask them to". Empty for this user's own entry, which the user may mend.
std::string WhoMayRemove(const std::filesystem::path& entry, uid_t owner);
// WhoMayRemove without the entry's role: the folder that holds it decides alone (an entry that stands
// for nothing of its owner's where it is).
std::string WhoMayRemoveIt(const std::filesystem::path& entry, uid_t owner);

// Whether this user may remove the entry `entry` of `owner`'s: it may write and search the folder that
// holds it (opened by the opener), and where that folder is sticky it owns the entry or the folder, or
// is root. A folder goes only with everything it holds: each folder in it that holds anything this user
// may write and enter, or owns, and the sticky bit of each lets it remove what it holds (judged down to a
// bound of depth and entries, past which the answer is no). Never throws.
bool MayRemoveEntry(const std::filesystem::path& entry, uid_t owner);

// The end of a walk: the folder that holds the last name, and the name.
struct WalkedName {
  Descriptor folder;           // an O_PATH descriptor of the folder; -1 when the walk stopped
  std::string name;            // the last name in it ("." for a path that ends in a folder's own name)
  std::filesystem::path shown; // the path as walked (links followed), for messages
  int error = 0;               // errno when the walk stopped on a folder it could not pass
  std::filesystem::path stopped_at;  // that folder (as walked), when looking into it failed
  bool link_loop = false;      // with ELOOP: a link met again on the way, which leads back to itself
  // The last name is a link of /proc that names what a process has open rather than a path ("pipe:[N]",
  // "socket:[N]", as /dev/stdin leads to): the walk ends at the link, and only the kernel follows it, to
  // look at what it stands for.
  bool kernel_object = false;
  std::optional<RefusedLink> refused;  // the link that stopped it
  explicit operator bool() const { return static_cast<bool>(folder); }
};

// Walks `path` (a Linux path; relative to the current folder when relative), following only the links
// FollowsLinkOf allows, at most 40 of them (ELOOP past that, `link_loop` when one of them came twice).
// The last name need not exist. Never throws.
WalkedName WalkToName(const std::filesystem::path& path);

// The folder that holds `path`'s last name, walked as WalkToName walks (a link at the folder's own name
// followed when allowed), with the last name as given: what stands at that name, a link included, is
// not looked at, as a maker replaces it rather than follows it. Never throws.
WalkedName WalkToFolderOf(const std::filesystem::path& path);

// The folders a command works in, each walked once and held open while the scope lasts (scopes nest:
// what is held is let go when the outermost ends). A walk of a path inside a held folder (a path whose
// text begins with the folder's path, as given to HoldFolder or as walked) starts at the folder held:
// only the names after it are walked, by the same rule, and every folder walked below it is held too.
// What was walked is used as held: a held folder renamed away, and a link put at its name, never leads
// a later walk elsewhere. The platform's own renaming or removal of a held folder, or of a folder or
// link on the way to it (entry_changes, file_replace), lets go of it (LetGoOfEntryAt), so that a walk
// after the command's own change finds what now stands at the name. Without a scope nothing is held.
class HeldFolders {
 public:
  HeldFolders();
  ~HeldFolders();
  HeldFolders(const HeldFolders&) = delete;
  HeldFolders& operator=(const HeldFolders&) = delete;

  // "" while every folder held still stands at the path it was held by; else the text of the first that
  // does not, naming what stands there now, its kind and its owner, and where the folder held, with the
  // command's work, stands now (as the kernel knows the open folder; left out where /proc cannot tell):
  // "/…/GP is a folder of user b, put at the name of a folder this command worked in: the command's work
  // is not in it but in /…/GP.x; …". Another user moved the folder away and put an entry of theirs at its
  // name while the command worked in it. Another user's link at the name of a folder of this user's is
  // told as that user's link, which the folder holding it may let this user remove (WhoMayRemoveIt). A command that writes reads it before it reports its work done.
  static std::string NameTaken();
  // Where the folder held under the path `folder` stands now when another folder, or nothing, stands at
  // that path (as the kernel knows the open folder: "/…/GP.x"); empty while it stands there, where no
  // folder is held under that path, and where it cannot be told (no /proc, the folder removed).
  static std::filesystem::path WhereNow(const std::filesystem::path& folder);
};

// A descriptor (O_RDONLY) of the folder held (HeldFolders) under the path `folder` (absolute or relative
// to the current folder, as given to HoldFolder or as walked), wherever that folder stands now: what
// every walk of a name inside it reaches. -1 when no folder is held under that path. Never throws.
Descriptor OpenHeldFolder(const std::filesystem::path& folder);

// Whether the folder held (HeldFolders) under the path `folder` still stands at that name (its device
// and inode), looked at afresh as NameTaken looks; true when no folder is held under that path. Never
// throws.
bool HeldFolderAtItsName(const std::filesystem::path& folder);

// Holds the folder `folder` (walked as WalkToName walks, a link at its own name followed when allowed)
// in the innermost HeldFolders scope. False, nothing held, without a scope or where the walk does not
// end in a folder. Never throws.
bool HoldFolder(const std::filesystem::path& folder);

// The platform's own change of the entry `name` of the open folder `folder` (renamed, replaced or
// removed), just before it is made: every held folder that is that entry, or was reached through it, is
// let go. The form with `status` (the entry's, as just looked at) makes no system call.
void LetGoOfEntryAt(int folder, const std::string& name);
void LetGoOfEntry(const struct stat& status);

// What an open may find at the name.
enum class Expect { kFile, kFolder, kFileOrFolder };

// A name opened, or why not.
struct OpenedName {
  Descriptor descriptor;       // -1 when not opened
  int error = 0;               // errno of an ordinary failure (a missing file, no right); with a
                               // refusal EPERM for a link, EISDIR for a folder, EINVAL for the rest
  std::string refusal;         // the text of a refusal (a link of another user, a FIFO, ...)
  std::filesystem::path shown; // the path as walked
  explicit operator bool() const { return static_cast<bool>(descriptor); }
};

// Opens `path` with `flags` (O_CREAT and O_EXCL included, `mode` for a file made) through WalkToName and
// openat(folder, name, flags|O_NOFOLLOW|O_NONBLOCK|O_NOCTTY|O_CLOEXEC): what stands there is looked at
// before and after the open and must be what `expect` allows; O_NONBLOCK is then cleared unless asked
// for. A link put at the last name between the walk and the open is walked again. With O_NOFOLLOW in
// `flags` only the folder is walked and a link at the last name is not followed (error ELOOP), as
// open(2) does. Never throws.
OpenedName OpenName(const std::filesystem::path& path, int flags, mode_t mode = 0666, Expect expect = Expect::kFile);

// OpenName of a file: the descriptor (the caller closes it), or -1 with errno for an ordinary failure.
// Throws OpenRefused for a refusal.
int OpenFile(const std::filesystem::path& path, int flags, mode_t mode = 0666);

// A folder opened by OpenName (O_RDONLY|O_DIRECTORY): -1 with errno for an ordinary failure. Throws
// OpenRefused for a refusal.
Descriptor OpenFolder(const std::filesystem::path& path);

// The status of what `path` names, a link at its last name followed as WalkToName follows it (stat(2)
// walked by the opener): 0, or -1 with errno (EPERM with `refused` set for a link that is not followed).
// Never throws.
int StatName(const std::filesystem::path& path, struct stat* status, std::optional<RefusedLink>* refused = nullptr);

// Whether WalkedPath follows a link at the last name that leads to nothing.
enum class LinkToNothing { kKept, kFollowed };

// The path `path` leads to as WalkToName walks it (each link followed by its rule, a relative path made
// absolute first): the text a database is known by, where its journal goes beside it, and the one text
// of a folder however it is reached. Where a folder on the way is missing, the part there is walked and
// the rest is given as it is; where the walk stops for another ordinary reason (a folder this user may not
// enter), the path is given lexically normal; nullopt with `refused` set for a link that is not
// followed. A link at the last name that leads to nothing is kept as it is unless `link_to_nothing`
// says to follow it. Never throws.
std::optional<std::filesystem::path> WalkedPath(const std::filesystem::path& path, std::optional<RefusedLink>& refused,
                                                LinkToNothing link_to_nothing = LinkToNothing::kKept);

// unlink(2) (or rmdir with AT_REMOVEDIR in `flags`) of `path`'s last name in the folder the opener walks
// to: 0, or -1 with errno (EPERM with `refused` set for a link that is not followed). Never throws.
int UnlinkName(const std::filesystem::path& path, int flags = 0, std::optional<RefusedLink>* refused = nullptr);

// The folder that holds `path`'s last name, as WalkToFolderOf walks to it, opened for reading (to sync
// it once a name in it changed): -1 with errno when not (EPERM with `refused` set for a link that is not
// followed). Never throws.
Descriptor OpenFolderOf(const std::filesystem::path& path, std::optional<RefusedLink>* refused = nullptr);

// access(2) of `path`, walked by the opener (a link at its last name followed by its rule): 0, or -1 with
// errno. Never throws.
int AccessName(const std::filesystem::path& path, int mode);

// The identity of the folder that holds `path`'s last name, as WalkToFolderOf walks to it, and that
// name: for a lookup by folder and name (pinned_files). False when the walk stops. Never throws.
bool FolderIdentityOf(const std::filesystem::path& path, dev_t& device, ino_t& inode, std::string& name);

// The first link on the way to `path`, or at it, that is not followed; nullopt when there is none (or
// the path cannot be walked for an ordinary reason). Never throws.
std::optional<RefusedLink> FirstRefusedLink(const std::filesystem::path& path);

// What is left to read from the descriptor, read to its end (a read error ends it). Never throws.
std::string ReadToEnd(int descriptor);

// The whole text of a file opened by OpenName (a file of /proc included); empty when it cannot be
// opened or read, or is refused. Never throws.
std::string ReadWholeFile(const std::filesystem::path& path);

// What stands at a name, for messages: "a file", "a folder", "a link", "a FIFO", "a socket", "a device",
// "a special file".
std::string KindOfEntry(mode_t mode);

// What stands at `path`, of `status` (not followed), with its kind and owner: "/…/GP/51 is a folder of
// user b".
std::string EntryOfUserText(const std::filesystem::path& path, const struct stat& status);

// What stands at `path` now, as the opener walks to it (a link at the last name not followed): its kind
// and owner as EntryOfUserText gives them, or "nothing stands at PATH". Never throws.
std::string EntryNowAtText(const std::filesystem::path& path);

// What the link `name` of the open folder `folder` holds; empty when it is no link or cannot be read.
// Never throws.
std::string LinkTargetAt(int folder, const std::string& name);

// What the link at `path` holds, its folder walked by the opener (never resolved by name again); empty
// when there is no link there, it cannot be read or the walk is refused. Never throws.
std::filesystem::path LinkTargetOf(const std::filesystem::path& path);

}  // namespace platform
