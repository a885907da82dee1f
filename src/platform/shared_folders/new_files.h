// Files and folders a command makes where other users may write too (the projects folder and a shared
// project, TMP and its staging folders, 集成工具, the folder of an output). A name that a command makes
// there is made new by it, never opened as found: no link is followed at it, no file another user put
// there is written into, and a temporary name is one nobody could know or take beforehand. What is made
// takes the user's umask and the group the folder gives (a folder whose set-group-ID bit is set gives its
// group, and its bit to the folders made in it), as the system's own tools make files.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/stop_cleanup.h"

namespace platform {

// A file this process made new, open for reading and writing.
struct NewFile {
  int descriptor = -1;               // -1 when it could not be made
  std::filesystem::path path;        // its name, beside the target it is for
  int error = 0;                     // errno of the failure when descriptor is -1
  // The folder it was made in (walked by the opener) and its name there: what renames or removes it
  // goes through them, never through a path another user could redirect meanwhile.
  std::shared_ptr<const Descriptor> folder;
  std::string name;
  // A copy of the descriptor of a file made under a name of this process's own (MakeNewSibling), which
  // holds it as a live process's (HoldAsLive) for as long as the NewFile or a copy of it lasts, whoever
  // closes `descriptor` meanwhile: no command of another pid namespace takes it for a stopped one's.
  std::shared_ptr<const Descriptor> live;
};

// Renames the new file over the name `target_name` of the folder it was made in (renameat): true when
// done, else false with errno.
bool RenameMadeFile(const NewFile& made, const std::string& target_name);
// Removes the new file from the folder it was made in (unlinkat). Never throws.
void RemoveMadeFile(const NewFile& made);

// Makes a new file beside `target` for this process to write before it takes the target's place:
// "<target><tag><pid>-<random>" (RemoveStoppedProcessSiblings(target, tag) removes it once this process
// no longer runs; so does the next MakeNewSibling of the same target and tag, which first removes such
// names of processes that no longer run). The file is held as this process's (NewFile::live) from before
// anyone else could judge it stopped: one removed before that is drawn again. Made with O_CREAT|O_EXCL|O_NOFOLLOW, so that a name anyone took meanwhile, a link
// included, is never opened: another name is drawn. Mode 0666 less the umask. The target's folder is
// walked by the opener (name_opener.h): a link of another user on the way throws OpenRefused.
NewFile MakeNewSibling(const std::filesystem::path& target, std::string_view tag);

// A new file beside `target` (MakeNewSibling, ".tmp"), made with stops held, that a stop (SIGINT,
// SIGTERM) removes for as long as `remove_on_stop` holds it. False with errno set when none is made.
bool MakeTemporarySibling(const std::filesystem::path& target, NewFile& made,
                          std::optional<StopCleanup>& remove_on_stop);

// MakeNewSibling in the open folder `folder` (a descriptor of it, O_PATH or not; held by the NewFile as a
// copy of its own) for the target named `target_name` there: a folder reached through no path at all,
// such as a private folder as it was opened. `path` is the name made.
NewFile MakeNewSiblingAt(int folder, const std::string& target_name, std::string_view tag);

// Makes the file `name` new in the open folder `folder` (O_CREAT|O_EXCL|O_NOFOLLOW, 0666 less the umask)
// and writes `bytes` into it, the file and its name put on the disk: true, or false with errno and
// nothing left at the name. Where the folder is no one else's yet (a private folder not put in place),
// so that the file needs no temporary name of its own.
bool WriteNewFileAt(int folder, const std::string& name, std::string_view bytes);

// Makes the file `path` new (O_CREAT|O_EXCL|O_NOFOLLOW, mode 0666 less the umask) where a name of its own
// must be made, not one beside it; an entry already at the name, a link included, is never opened:
// descriptor -1 and error EEXIST. A link of another user on the way throws OpenRefused.
NewFile MakeNewFile(const std::filesystem::path& path);

// Copies what is left to read of the descriptor `from` into the descriptor `into`: 0, or the errno of
// the read or write that failed.
int CopyContent(int from, int into);

// Copies the file `source` over `target` through a new file (MakeNewSibling, ".tmp") renamed into the
// target's place: whatever stood at the target, a link or another user's file, is replaced, never
// written into. The copy takes the umask and the folder's group, not the source's mode, and keeps the
// source's modification time. False, with errno and nothing left beside the target, when a step fails.
// The source is opened by the opener: a link of another user or anything but a file throws OpenRefused.
bool CopyFileAnew(const std::filesystem::path& source, const std::filesystem::path& target);

// Writes the file whole through `write`, which is given a stream on a new file beside the target
// (MakeNewSibling, ".tmp"): once written and on the disk, the file is renamed over the target. A file
// of this process for large texts that are never held whole. False, with errno and the target as it
// was, when a step fails (the stream's failure included).
bool WriteStreamDurably(const std::filesystem::path& target, const std::function<void(std::ostream&)>& write);

// Gives a folder made private (mkdtemp: the owner's only) and then put in place the mode any folder made
// there gets: 0777 less the umask, keeping the set-group-ID bit it took from its parent. False, with
// errno, when it cannot be changed.
bool GiveMadeFolderMode(const std::filesystem::path& folder);

// Gives the tree `made` (itself and everything below it, no link followed), which another tool made in a
// private folder, what it would have got had it been made in the folder `place` it is put into: each
// entry whose folder has the set-group-ID bit set takes that folder's group, and a folder that bit, down
// the tree (the archiver makes its entries with the user's own group and clears the bit of the folders it
// makes), and a file no execute, set-ID or sticky bit (what the tool unpacked is data). The entry that
// could not be changed, with errno; empty when every one could.
std::filesystem::path GiveMadeTreeGroup(const std::filesystem::path& made, const std::filesystem::path& place);

// The mode a file made now gets (0666 less the process's umask).
unsigned MadeFileMode();

}  // namespace platform
