// The staging folder of a browse load: program folder + "TMP\" + the file's project name + "_" + the
// viewer's slot, holding one file, ztb.db, copied from the template in the program folder. TMP is the
// host's scratch folder (folder names match without regard to case: "tmp" finds it); a missing one is
// made under that name. Folders stay on disk after the window closes; a load replaces only the folder
// of its own name and slot. Another user's load of a file of that name goes to a folder of its own
// beside it (OwnStagingFolderPath).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shared_folders/file_lock.h"

namespace staging {

// The folder name for a project name and slot. The project name comes from the file, so it is made one
// plain name: separators, characters a folder name cannot hold (: * ? " < > |) and control characters
// become "_", a name of dots only becomes as many "_", and it is cut to 120 bytes at a character
// boundary. The empty name gives "_" + slot.
std::string StagingFolderName(std::string_view project_name, int slot);

// HostExeFolder() + "\TMP\" + StagingFolderName(...), without a trailing separator.
std::string StagingFolderPath(std::string_view project_name, int slot);

// The template: HostExeFolder() + "\ztb.db".
std::string StagingTemplatePath();

// The database of a staging folder: folder + "\ztb.db".
std::string StagingDbPath(std::string_view folder);

enum class StagingPrepared {
  kReady,        // the folder holds a fresh copy of the template
  kNotWritable,  // the folder could not be made, this user may not write it, or the copy could not be
                 // written there (a full disk)
  kNoTemplate,   // the template is missing, empty or unreadable
};

// The staging folder of this user's own for a load whose staging folder `shared_folder` is another
// user's: the same path with "." and this user's login name added ("TMP\项目_0.b").
std::string OwnStagingFolderPath(std::string_view shared_folder);

// The staging folder a window works in, held (platform::FileLock, exclusive, on the folder itself) from
// before it is prepared until the window is done with it. Folders are named by project name and slot
// only, so two windows of two processes of one user may meet in one: the second waits for the first
// (the wait's note in force, platform::LockWaitingNote), then is refused naming it, and never deletes
// what the first reads. A folder is used only by the user who made it: in a folder of another user's,
// its owner could replace the database a load puts there before the load opens it again by name.
class StagingFolderHold {
 public:
  // Holds `folder` and lets go of the folder held before; holding the folder held already changes
  // nothing. Where `folder` is another user's (whatever stands there: a folder, a link, a file), the
  // folder of this user's own (OwnStagingFolderPath) is held instead; gives the folder held. A missing
  // folder is made (platform::FileLock::OfFolder) as open to others as the folder that holds it,
  // whatever the umask, with the sticky bit wherever others may write it (a folder of this user's made
  // before without it is given it), so that only its owner replaces a file in it; a link of this user's
  // in its place is removed first. LockBusyError when another process holds it beyond the wait,
  // LockUnavailableError when it cannot be made or locked; platform::OpenRefused when another user's
  // entry holds this user's own name, or a link or FIFO of another user's the shared name (named by the
  // name with its owner and who may remove it); the folder held before stays held then.
  std::string Hold(const std::string& folder);
  void Release();

 private:
  std::filesystem::path folder_;
  std::optional<platform::FileLock> lock_;
};

// Empties the folder of an earlier load (the folder itself stays: it is what its window holds locked)
// and puts a fresh copy of the template into it. Folders in it are removed with DeleteTree, which
// deletes only inside the program's staging folder and never follows a link; a link standing where the
// folder belongs is removed as a link. The copy is a new file of this user's own, written under a name
// nobody can take beforehand and renamed into place (a file or link another user put at ztb.db
// meanwhile is replaced, never written into); it takes the user's umask (only the folder is open to
// others); kReady means every byte of the template was written. The caller holds the
// folder (StagingFolderHold) while it prepares, fills and reads it. With kNotWritable, `error_number`
// (when given) gets the operating system's reason (errno) why the folder could not be made or written.
StagingPrepared PrepareStagingFolder(const std::string& folder, int* error_number = nullptr);

}  // namespace staging
