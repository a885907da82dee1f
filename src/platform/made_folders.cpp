#include "platform/made_folders.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Removes each folder that is empty, in order; one that holds anything stays, and so do those above it.
// Only a folder is removed: what another process put at its name meanwhile (a link) stays.
void RemoveEmpty(const std::vector<fs::path>& folders) {
  for (const fs::path& folder : folders) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(folder, error);
    if (!fs::exists(status)) continue;
    if (!fs::is_directory(status) || ::rmdir(folder.c_str()) != 0) return;
  }
}

}  // namespace

MadeFolders::MadeFolders(const fs::path& folder) {
  std::error_code error;
  for (fs::path missing = folder; !missing.empty() && !fs::exists(fs::symlink_status(missing, error));
       missing = missing.parent_path()) {
    missing_.push_back(missing);
    if (!missing.has_relative_path()) break;
  }
  // No stop between the folders' making and the registration of their removal.
  const StopsHeld held;
  fs::create_directories(folder, error);
  error_ = error;
  if (!missing_.empty()) remove_on_stop_.emplace([missing = missing_] { RemoveEmpty(missing); });
}

MadeFolders::~MadeFolders() {
  // Still registered while the folders go: a stop meanwhile takes back what is left of them.
  RemoveEmpty(missing_);
  remove_on_stop_.reset();
}

FoldersMadeFor MakeFoldersFor(std::list<MadeFolders>& made, const fs::path& folder,
                              const std::function<int()>& use) {
  FoldersMadeFor outcome;
  for (int turn = 1;; ++turn) {
    const bool last_turn = turn >= kMadeFolderTurns;
    outcome.made = made.emplace_back(folder).error();
    if (outcome.made) {
      if (outcome.made.value() == ENOENT && !last_turn) continue;
      return outcome;
    }
    outcome.used = use();
    std::error_code error;
    if (outcome.used != ENOENT || last_turn || fs::is_directory(folder, error)) return outcome;
  }
}

}  // namespace platform
