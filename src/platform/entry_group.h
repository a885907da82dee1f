// Giving an entry a group, through the folder the opener walked to.
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace platform {

// Gives what stands at `path` the group `group` (its owner kept), the entry itself and never what a link
// there leads to (fchownat with AT_SYMLINK_NOFOLLOW through the folder walked to): 0, or errno. A link
// of another user on the way throws OpenRefused.
int SetEntryGroup(const std::filesystem::path& path, gid_t group);

}  // namespace platform
