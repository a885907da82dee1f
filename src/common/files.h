// The shared file and folder helpers: listing names, copying and deleting by mask,
// deleting a folder tree, choosing a folder. Paths are UTF-8 Windows or Linux path texts, resolved by
// platform::ResolvePath (a backslash or a slash separates; names match without regard to ASCII case).
//
// Masks: the last part of a path may hold "*" (any run of characters) and "?" (one character); names
// match without regard to ASCII case; a mask ending in ".*" matches names without a dot too ("*.*"
// matches every name). A mask without wildcards names one entry. Found entries come in name order
// (ASCII case ignored), as the NTFS file search gives them; "." and ".." are never found.
//
// Read-only: a file none of whose write permission bits is set stands for a file with the Windows
// read-only attribute. DeleteFiles leaves such a file and CopyFiles does not overwrite one, even when
// the process runs as root; DeleteTree deletes them.
//
// None of these raises (MakeNewFileUnlessOwn excepted) or shows a message: failures show only in the
// results.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The name a copied file gets: source_name (no folder) renamed by the wildcard pattern of a target
// mask (工程库.DB with "*.bak" -> 工程库.bak, "*_1.*" -> 工程库_1.DB,
// "*.b*" -> 工程库.bDB). A source name without "." has the empty stem ("abc" with "*.bak" -> ".bak");
// the empty pattern gives the empty name.
std::string WildcardName(std::string_view source_name, std::string_view pattern);

// Clears list, then adds the name (no folder) of every folder and file that matches the mask, in
// name order. Files whose name begins with "." (hidden on Linux) are left out; such folders are not.
// A missing folder gives an empty list.
void ListNames(std::string_view mask, std::vector<std::string>& list);

// The results of CopyFiles (a signed number; no caller of the system tests it).
inline constexpr int kCopyDone = 1;            // the search ran: the matching files were copied
inline constexpr int kCopyNoMatch = 0;         // no entry matches the source mask
inline constexpr int kCopyTargetMissing = -1;  // the target folder is missing and could not be made
inline constexpr int kCopySourceMissing = -2;  // the source folder is missing (nothing was made)

// Copies every file (not folder) matching source_mask into the folder of target_mask, each under
// WildcardName(its name, file-name part of target_mask). Every "\\\\" pair in the masks first becomes
// one "\\". A missing target folder is made one level deep (its parent must exist). An existing
// target is overwritten unless fail_if_exists (a read-only one never is); a copy that fails is skipped
// silently, so a target mask ending in a separator copies nothing and still gives kCopyDone. Each copy
// is a new file put in the target's place (platform::CopyFileAnew: never written through a link or into
// another user's file), made as this user makes files (the umask, the folder's group), read-only when
// the source is; it keeps the source's modification time.
int CopyFiles(std::string_view source_mask, std::string_view target_mask, bool fail_if_exists);

// Makes `file` (a database SQLite opens by name after) a new empty file of this user's own, unless a
// regular file of this user's stands there already, which stays as it is (kFound): the empty file is
// made under a name nobody could take beforehand (platform::MakeNewSibling) and renamed into place
// through the folder it was made in, over whatever another user put at the name meanwhile (a link,
// never followed; a file of theirs, never written into), kMade. kNotMade, with errno, when it cannot be
// made or put there (a folder at the name, a folder this user may not write); the open that follows
// then fails as it would have. The file found or made is pinned (platform/db/pinned_files.h): inside a
// PinnedFiles scope SQLite's opens of the name use that very file, whatever another user renames over
// the name meanwhile. Another user's link on the way to `file` throws platform::OpenRefused.
enum class OwnFile { kFound, kMade, kNotMade };
OwnFile MakeNewFileUnlessOwn(std::string_view file);

// Pins the regular file of this user's own that stands at `file` (a database this process has just put
// there), as MakeNewFileUnlessOwn pins what it finds: false, nothing pinned, when none does (another
// user's file took the name meanwhile, or nothing is there). Another user's link on the way throws
// platform::OpenRefused.
bool HoldOwnFile(std::string_view file);

// Deletes every file (not folder) matching the mask; a link is deleted as a link. 0 when nothing
// matches (folders count as matches), else 1. A file that cannot be deleted (read-only) stays, silently.
// The folder is opened once, walked by the opener (nothing is deleted through another user's link), and
// its entries are deleted through it.
int DeleteFiles(std::string_view mask);
// The same in the open folder `folder`, for the name mask `pattern` (no folder part). With
// `visible_only` a file whose name begins with "." is left, as ListNames leaves it out.
int DeleteFilesAt(int folder, std::string_view pattern, bool visible_only = false);

// The folders inside which DeleteTree may delete: the program's own folders (program folder, projects
// folder, temporary and staging folders), filled by the settings code. Paths are resolved and links
// in them resolved when DeleteTree runs, so a root may be registered before it exists. With no root
// registered DeleteTree refuses everything. A root that would open most of the machine is never used:
// "/" or a folder right below it, a system folder (/usr, /etc, /var...), the user's home folder or a
// folder above it.
void SetDeleteTreeRoots(std::vector<std::string> roots);
void AddDeleteTreeRoot(std::string_view root);
// Removes one registration of the root (the last one made); nothing when it is not registered.
void RemoveDeleteTreeRoot(std::string_view root);
std::vector<std::string> DeleteTreeRoots();

// Lets DeleteTree delete inside one more folder while the scope lasts; the roots registered by others
// meanwhile stay.
class DeleteTreeRootScope {
 public:
  explicit DeleteTreeRootScope(std::string root) : root_(std::move(root)) { AddDeleteTreeRoot(root_); }
  ~DeleteTreeRootScope() { RemoveDeleteTreeRoot(root_); }
  DeleteTreeRootScope(const DeleteTreeRootScope&) = delete;
  DeleteTreeRootScope& operator=(const DeleteTreeRootScope&) = delete;

 private:
  std::string root_;
};

// Deletes the folder with everything in it (dot-files included); true when all of it is gone.
// Refused (false, nothing deleted): the empty text or one shorter than 4 bytes in code page 936
// ("C:\\"); a folder that is missing, not a folder, or itself a symbolic link; a folder whose real
// path (links in its parents resolved) is not strictly inside one registered root (a root itself is
// refused). Never follows a link: a link inside the tree is removed as a link and its target is left
// untouched. Read-only files are deleted (on Linux a file's own mode never blocks its deletion).
// Stops at the first failure and leaves the rest of the tree, and the folder, in place.
// The walk works on open folder handles (openat), so a folder swapped for a link while it runs is not
// followed either; the emptied folder is removed through the folder that holds it, and only while its
// name still holds it.
bool DeleteTree(std::string_view folder);

// Deletes everything inside a folder that the caller made itself (a staging folder), by the same walk
// as DeleteTree but without its roots: the walk goes on after an entry that cannot be deleted, and the
// folder itself goes too when remove_self. False (nothing deleted) for the empty text and for a folder
// that is missing, not a folder or itself a link; else true when everything (with the folder, when
// asked) is gone. Never follows a link.
bool EmptyOwnFolder(std::string_view folder, bool remove_self);

// ---- BrowseFolder ----------------------------------------------------------------------------------

// The dialog seam. Shows prompt and offers folder as the initially selected folder; calls acceptable
// with a candidate folder to know whether OK is enabled for it. On OK it puts the chosen folder into
// folder and returns true; on cancel it returns false. The UI layer installs the real one.
using FolderChooser = std::function<bool(std::string prompt, std::string& folder,
                                         std::function<bool(const std::string&)> acceptable)>;

// Installs the chooser that the four-argument BrowseFolder uses (an empty function removes it).
void SetFolderChooser(FolderChooser chooser);

// The entry a chosen folder must contain while BrowseFolder runs; empty at any other time.
std::string BrowseRequiredEntry();

// The rule that enables OK: with an empty required entry every folder; else the folder's path joined
// with the required entry without a separator ("D:\\P" + "\\000.GC") must name an existing file or
// folder; a folder without a path (the empty text) never.
bool BrowseFolderAcceptable(std::string_view folder, std::string_view required_entry);

// Where the dialog goes: one third of the free screen space on each axis (whole-number division
// towards zero; negative when the window is larger than the screen).
struct DialogPosition {
  int x;
  int y;
};
DialogPosition BrowseFolderPlacement(int screen_width, int screen_height, int window_width,
                                     int window_height);

// Asks for a folder through chooser, with BrowseRequiredEntry set to required_entry while it runs.
// True when the user confirmed a folder that BrowseFolderAcceptable accepts: folder then holds it.
// False when the user cancelled, when the chooser is empty, or when the confirmed folder is not
// acceptable: folder is then unchanged. root_keyword ("MyComputer" or anything else) is accepted and
// ignored: on Linux both roots are the whole file system, and no caller passes it.
bool BrowseFolder(std::string_view prompt, std::string_view root_keyword, std::string& folder,
                  std::string_view required_entry, const FolderChooser& chooser);
// The same with the installed chooser, else the folder picker of the UI layer.
bool BrowseFolder(std::string_view prompt, std::string_view root_keyword, std::string& folder,
                  std::string_view required_entry);
