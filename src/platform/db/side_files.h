// A journal (or write-ahead log) beside a database, judged as the data layer judges one it finds: used
// only when it is this user's, the database owner's, or of the database's group while that group may
// write the database. One that is not is told by its name, why and who may remove it, wherever it is
// met: the data layer's open, a copy of a folder that holds it, a command that opens a project.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform::db {

// Whether `name` is one SQLite gives a journal or write-ahead log: "<database>-journal", "<database>-wal".
bool IsSideFileName(std::string_view name);

// The database a journal's name belongs to: the name without "-journal" or "-wal".
std::string DatabaseOfSideFile(std::string_view name);

// Whether a journal of status `side` may be used with the database of status `database`.
bool MayUseSideFileWith(const struct stat& side, const struct stat& database);

// "the journal PATH is not used: WHY; WHO may remove it" for the journal at `path` (not followed), of
// status `status` (lstat): "this user may remove it", or "user b (its owner) or the administrator may
// remove it".
std::string SideFileNotUsedText(const std::string& path, const struct stat& status, std::string_view why);

// For the journal at `path` that the data layer does not use: "the journal PATH is not used: it is
// another user's (owner b), who may not write the database; this user may remove it", or "…: it is no
// file (a FIFO of user b); user b (its owner) or the administrator may remove it". nullopt when nothing
// is there, or when it is a file that may be used with its database (or one beside no database).
std::optional<std::string> RefusedSideFileText(const std::string& path);

}  // namespace platform::db
