// Whether a command may write its output file where the user named it, asked before its first change:
// the folder that will hold the file (or, when that is missing and will be made, the nearest folder
// above it that is there) must be a folder this user may make a file in, as the system tells it (the
// rights, the mount's read-only flag, the room on its disk): the look makes nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kdxml_host {

// Why the file `out` cannot be written, as a refusal that names the file, the folder in the way, the
// reason in the system's words and the way on: "cannot write the archive OUT into FOLDER: 没有访问权限;
// nothing was packed; its owner b or the administrator may give this user the right to write it, or OUT
// may name a file in another folder". `what` names the file ("the archive", "" for the file itself),
// `nothing_done` the end of the refusal ("nothing was packed"). A link of another user on the way is
// refused naming it and who may remove it; a folder that is missing is no refusal (the command makes it).
// nullopt when the file can be written.
std::optional<std::string> UnwritableOutputText(const std::filesystem::path& out, std::string_view what,
                                                std::string_view nothing_done);

// The way on from a folder `folder` that cannot hold a new file for the reason `error` (an errno): who may
// let this user write it, free room on its disk, mend a link, or another folder for OUT.
std::string OutputFolderWayOn(const std::filesystem::path& folder, int error);

}  // namespace kdxml_host
