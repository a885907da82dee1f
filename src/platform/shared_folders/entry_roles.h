// What an entry another user put in the way stands for, where the program knows its places: a unit or
// a file of a project, a file the program folder needs. Removing such an entry would take it from the
// project or the program folder it belongs to, so a refusal that meets one says what it stands for and
// sends the user to its owner, never to remove it (WhoMayRemove).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace platform {

struct EntryRole {
  std::string text;             // "unit 11 of project UB2 (owner b)", "the program folder's mapping file"
  std::optional<uid_t> keeper;  // the user whose project it is; none for the program folder's own files
};

// What finds an entry's role. Set by the program's start-up (the host's, the plug-in's settings), which
// knows the program folder; none set: no entry has a role.
using EntryRoleFinder = std::function<std::optional<EntryRole>(const std::filesystem::path& entry)>;
void SetEntryRoleFinder(EntryRoleFinder finder);

// The role of `entry` (a path as walked or given), as the finder set tells it. Never throws.
std::optional<EntryRole> RoleOfEntry(const std::filesystem::path& entry);

}  // namespace platform
