// The entry of another user's that stands on the way to a database: what a failure met at that database
// names, whatever step it was met at, so that a folder or file another user put in place of this user's
// is told as what it is and whose, never only as the disk or the database that failed.
#pragma once

#include <string>
#include <string_view>

namespace platform::db {

// "/…/GP/51 is a folder of user b" when an entry of another user's stands where this user's own stood:
// the database file, or a folder above it, of another user, below the nearest entry of this user's on
// its way. Empty when there is none (the whole way another's, as a project of a group's another member
// made, is no entry put in this user's place). Never throws.
std::string ForeignEntryText(std::string_view database);

}  // namespace platform::db
