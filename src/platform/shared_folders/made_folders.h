// A folder made with its missing parents for one job, taken back when the job leaves nothing in it:
// the folders that were missing before are removed, the innermost first and each only while it is
// empty, when the scope ends and when SIGINT or SIGTERM ends the command (stop_cleanup). A job that
// put its result there (a project moved into place) keeps them; one that stopped or failed leaves no
// empty folder it made.
#pragma once

#include <filesystem>
#include <functional>
#include <list>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/shared_folders/stop_cleanup.h"

namespace platform {

class MadeFolders {
 public:
  // Makes `folder` with every missing parent, as far as it can: a folder that cannot be made shows
  // when the job uses it; what was made is taken back as above all the same.
  // Only folders that were not there are made and taken back: a link, also one that leads nowhere, is
  // never taken for a missing folder, nor removed. Each is made through the folder before it as the
  // opener walked to it (platform::MakeFolders): a link of another user anywhere on the way throws
  // OpenRefused before any folder is made.
  explicit MadeFolders(const std::filesystem::path& folder);
  ~MadeFolders();
  // Why `folder` could not be made (the error of its making); none when it was there or was made.
  const std::error_code& error() const { return error_; }
  MadeFolders(const MadeFolders&) = delete;
  MadeFolders& operator=(const MadeFolders&) = delete;

 private:
  std::vector<std::filesystem::path> missing_;  // the folders made, the innermost first
  std::error_code error_;
  std::optional<StopCleanup> remove_on_stop_;
};

// How many times MakeFoldersFor makes a folder again that another command took back.
inline constexpr int kMadeFolderTurns = 5;

// What MakeFoldersFor did: the error of the folder's last making (MadeFolders::error(): it could not be
// made), else the errno of `use`'s last failure (0: it succeeded).
struct FoldersMadeFor {
  std::error_code made;
  int used = 0;
};

// Makes `folder` as MadeFolders does (one more in `made` per making, each taken back as its scope ends)
// and calls `use`, which puts something in it and gives 0, or the errno of its failure. Another command
// that made the same folders takes them back, empty, when it ends: when that falls between this making
// and the use (`use` fails with ENOENT and `folder` is gone) or inside the making (ENOENT), the folders
// are made again and `use` called again, a few times at most (kMadeFolderTurns). OpenRefused, before
// anything is made, for a link of another user on the way (as MadeFolders).
FoldersMadeFor MakeFoldersFor(std::list<MadeFolders>& made, const std::filesystem::path& folder,
                              const std::function<int()>& use);

}  // namespace platform
