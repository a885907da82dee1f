// What another user may have put at the name where a command makes a new project (import-headless's
// PROJECT_DIR, convert import's project in its --target, make-project's OUT): a folder of theirs, whose
// owner could take away the project made in it, or a link of theirs, which would lead the project
// wherever it points (into a folder of this user's that the other user cannot reach). Neither is used:
// the command refuses naming it and its owner before any change.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Why no new project is made at `folder`: another user's link there, "PATH is a link of user b (to
// TARGET)", another user's folder that this user may not look into, "PATH is a folder of user b that
// this user may not read", or another user's folder that holds no project (neither 000.GC nor the
// import's mark), "PATH is a folder of user b". "" when nothing stands there, when it is this user's or
// root's, and when it is a project (a project other users share is judged by the rights to change it).
std::string OtherUsersNewProjectName(const std::filesystem::path& folder);

// The end of the refusal that names it: where a new project is made.
inline constexpr std::string_view kNewProjectNameRefused =
    ": a new project is made only where nothing is, or in an empty folder of this user's own; nothing "
    "was changed";

// The whole refusal of a project made or, when `replacing_asked` (--overwrite), replaced at `folder`
// where OtherUsersNewProjectName finds another user's entry: its text, then where a new project is made
// or what --overwrite replaces, and who may remove or replace the entry. "" when nothing refuses it.
std::string NewProjectNameRefusal(const std::filesystem::path& folder, bool replacing_asked);
