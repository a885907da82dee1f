// Database files a command made new (or found as this user's own) in a folder other users may write,
// held open while the command works on them. SQLite opens a database by its name, again and again; in
// such a folder another user may rename a file of theirs over that name between two opens, and the
// command's rows would go into their file. While a PinnedFiles scope lasts, every open SQLite makes of
// a pinned name (failure_vfs) uses the file held, whatever the name holds meanwhile; before the command
// reports its work done it looks that each name still holds its file (NameTaken).
//
// A file is pinned by the folder it stands in (as the opener walked to it) and its name there, so that
// the same file is found by whatever spelling of its path SQLite is given.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/shared_folders/name_opener.h"

namespace platform::db {

// The scope in which pinned files are held. Scopes nest: an inner one shares the outermost's files,
// which are let go when the outermost ends.
class PinnedFiles {
 public:
  PinnedFiles();
  ~PinnedFiles();
  PinnedFiles(const PinnedFiles&) = delete;
  PinnedFiles& operator=(const PinnedFiles&) = delete;

  // "" when every pinned name still holds the file pinned there, and every folder the command holds
  // (HeldFolders) still stands at its name; else the text of the first that does not, naming it and what
  // stands there now (another user's file or folder, with its owner), for the command's failure.
  static std::string NameTaken();
};

// Pins `file` (a regular file open in any way; given over) as what the name `name` of the open folder
// `folder` holds; `shown` is its path for messages. Every open SQLite makes of the name is served by the
// file held, so a file open for less is held open for reading and writing where the user may write it
// (the name opened again while it still holds that file). A name pinned again takes the new file.
// Without a PinnedFiles scope the file is closed and nothing is pinned.
void PinFile(const Descriptor& folder, const std::string& name, Descriptor file,
             const std::filesystem::path& shown);

namespace detail {

// The file pinned at `path` (its folder walked by the opener) for SQLite's open of that path with
// `flags`: a copy of the descriptor held (dup), never the name opened again; -1 with errno when the file
// is held for reading only and writing is asked (EACCES, or why it could not be opened for writing). `held` tells whether a file is pinned there at all (else
// -1, and the caller opens the path).
int PinnedDescriptor(const char* path, int flags, bool& held);

// The status (fstat) of the file pinned at `path` into `status`: false, nothing written, when no file
// is pinned there.
bool PinnedStatus(const char* path, struct stat* status);

}  // namespace detail

}  // namespace platform::db
