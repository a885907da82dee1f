// A journal (or write-ahead log) beside a database, judged as the data layer judges one it finds: used
// only when it is this user's, the database owner's, or of the database's group while that group may
// write the database. One beside no database is never used, whoever's: it is a leftover, and rolled into
// a database made at that name later it would damage it. One that is not used is told by its name, why
// and who may remove it, wherever it is met: the data layer's open, a copy of a folder that holds it, a
// command that opens a project.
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

// Why the journal at `path`, of status `side` (lstat), is not used beside the database of status
// `database` (nullptr: nothing at the database's name), as SideFileNotUsedText tells it: "it is no file
// (a FIFO of user b)"; "it is another user's (owner b), who may not write the database" (beside no
// database, any other user's); "its database is missing" (this user's own beside no database). nullopt
// when it may be used with its database.
std::optional<std::string> SideFileRefusal(const std::string& path, const struct stat& side,
                                           const struct stat* database);

// SideFileRefusal of the journal `name` of the open folder `folder` (shown as `path`, of status `side`),
// judged with what stands at its database's name in that folder. A file beside a database this user
// cannot look at is left to that database's open (nullopt).
std::optional<std::string> SideFileRefusalAt(int folder, const std::string& name, const std::string& path,
                                             const struct stat& side);

// For the journal at `path` that the data layer does not use (SideFileRefusal of what stands there and
// at its database's name): "the journal PATH is not used: it is another user's (owner b), who may not
// write the database; this user may remove it", or "…: it is no file (a FIFO of user b); user b (its
// owner) or the administrator may remove it", or "…: its database is missing; this user may remove it".
// nullopt when nothing is there, or when it is a file that may be used with its database.
std::optional<std::string> RefusedSideFileText(const std::string& path);

}  // namespace platform::db
