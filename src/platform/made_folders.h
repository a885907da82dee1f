// A folder made with its missing parents for one job, taken back when the job leaves nothing in it:
// the folders that were missing before are removed, the innermost first and each only while it is
// empty, when the scope ends and when SIGINT or SIGTERM ends the command (stop_cleanup). A job that
// put its result there (a project moved into place) keeps them; one that stopped or failed leaves no
// empty folder it made.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/stop_cleanup.h"

namespace platform {

class MadeFolders {
 public:
  // Makes `folder` with every missing parent, as far as it can: a folder that cannot be made shows
  // when the job uses it; what was made is taken back as above all the same.
  explicit MadeFolders(const std::filesystem::path& folder);
  ~MadeFolders();
  MadeFolders(const MadeFolders&) = delete;
  MadeFolders& operator=(const MadeFolders&) = delete;

 private:
  std::vector<std::filesystem::path> missing_;  // the folders made, the innermost first
  std::optional<StopCleanup> remove_on_stop_;
};

}  // namespace platform
