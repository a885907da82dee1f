// Which file a failed SQLite call could not write, and why. SQLite's own texts ("disk I/O error",
// "attempt to write a readonly database") name neither; a file layer of our own between SQLite and the
// operating system's (a VFS wrapping the default one, made the default) records the file and the
// operating system's error of each write, sync, truncation or open that fails. It also opens every
// database and journal through the platform's opener (a database the command holds, pinned_files.h, as
// the file held), removes a journal through the folder the opener walks to, and gives SQLite a database's
// path as the opener walks it (a link of another user refused there), its stat, access and folder sync
// walked the same way: nothing SQLite asks for is resolved by the kernel by its whole path.
#pragma once

#include <string>

struct sqlite3;

namespace platform::db::detail {

// Makes the recording file layer SQLite's default; a second call does nothing. Called before the
// first connection opens.
void InstallFailureRecorder();

// For a failure of the disk (SQLite's result code `rc`: full, I/O error, read-only, cannot open) on
// the connection: "Unable to write to FILE: REASON", FILE the database (a journal's failure is its
// database's) and REASON the operating system's in the system's words (SystemReasonText: "磁盘空间不足",
// "磁盘为只读", "磁盘读写错误", ...). A database or journal the opener refused
// (name_opener.h: a link of another user, a FIFO or folder at its name), or a journal it could not remove
// or a database it could not look at for such a link on the way, is told by the refusal itself ("PATH
// is a link of user b (to TARGET): ..."). Any failure of a database with an entry of another user's on
// its way where this user's stood (ForeignEntryText) is told naming that entry first ("PATH is a folder
// of user b: " and the failure). Empty for any other failure.
std::string DiskFailureText(sqlite3* db, int rc);

// Whether the journal (or write-ahead log) at `path` may be used with its database, as an open of it
// judges: this user's, the database owner's, or of its group while the group may write the database.
// False for a missing one and for anything but a file.
bool MayUseSideFileAt(const std::string& path);

}  // namespace platform::db::detail
