/*
 * Changes the group relative to the folder the walk reached; a refused walk throws, while other
 * failures return their error number.
 */
#include "platform/entry_group.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/name_opener.h"

namespace platform {

int SetEntryGroup(const std::filesystem::path& path, gid_t group) {
  const WalkedName walked = WalkToFolderOf(path);
  if (walked.refused) throw OpenRefused(walked.refused->Refusal());
  if (!walked) return walked.error;
  // An owner of -1 leaves the owner unchanged.
  return ::fchownat(walked.folder.get(), walked.name.c_str(), static_cast<uid_t>(-1), group, AT_SYMLINK_NOFOLLOW) == 0
             ? 0
             : errno;
}

}  // namespace platform
