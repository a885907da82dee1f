// A folder made for one job (an unpack, a listing, a pricing import, a project built before it is put
// in place) that nobody else uses: a fresh name "<prefix><pid>-XXXXXX", removed with everything in it
// when the scope ends, and by the cleanup of a command stopped by SIGINT or SIGTERM (even while the
// work goes on writing into it, or the scope's end is removing it already). It is made and removed
// through the folder that holds it, as opened once: a parent moved away meanwhile (another user renamed
// the project or unit it lies in, and put a folder or link of theirs at its name) loses nothing, and
// nothing is removed through what stands at the parent's name now. A process killed outright leaves it
// behind: the next one that makes a folder of the same prefix in the same parent removes the folders of
// processes that no longer run.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/stop_cleanup.h"

namespace conversion {

class PrivateFolder {
 public:
  // Makes <parent>/<prefix><pid>-XXXXXX; the parent is the temporary folder when empty. path() is
  // empty when the folder could not be made.
  explicit PrivateFolder(std::string_view prefix, const std::filesystem::path& parent = {});
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string text() const { return path_.string(); }

 private:
  std::filesystem::path path_;
  platform::Descriptor parent_;  // the folder that holds it, as opened when it was made
  std::string name_;             // its name there
  std::optional<platform::StopCleanup> remove_on_stop_;  // last: unregistered before what it reads goes
};

// The message with every mention of the working copy `copy` (a file or folder made in a private
// folder) told as `original`, the one it was made from: the copy is gone when the command ends, so a
// message about it names what the user has.
std::string TellAsOriginal(std::string message, const std::filesystem::path& copy,
                           const std::filesystem::path& original);

}  // namespace conversion
