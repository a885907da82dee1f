// A folder made with its missing parents for one job, taken back when the job leaves nothing in it:
// the folders that were missing before are removed, the innermost first and each only while it is
// empty, when the scope ends and when SIGINT or SIGTERM ends the command (stop_cleanup). A job that
// put its result there (a project moved into place) keeps them; one that stopped or failed leaves no
// empty folder it made.
#pragma once

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/stop_cleanup.h"

namespace platform {

class MadeFolders {
 public:
  // Makes `folder` with every missing parent, as far as it can: a folder that cannot be made shows
  // when the job uses it; what was made is taken back as above all the same.
  // Only folders that were not there are made and taken back: a link, also one that leads nowhere, is
  // never taken for a missing folder, nor removed.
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

}  // namespace platform
