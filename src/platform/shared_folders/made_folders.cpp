#include "platform/shared_folders/made_folders.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/shared_folders/entry_changes.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Removes each folder that is empty, in order; one that holds anything stays, and so do those above it.
// Only a folder is removed, through the folder the opener walked to: what another process put at its
// name meanwhile (a link) stays, and a link of another user put on the way leads nowhere.
void RemoveEmpty(const std::vector<fs::path>& folders) {
  for (const fs::path& folder : folders) {
    try {
      const int error = RemoveEmptyFolder(folder);
      if (error != 0 && error != ENOENT) return;
    } catch (const OpenRefused&) {
      return;
    }
  }
}

// Whether a folder stands at `folder`, reached as the opener walks.
bool IsFolder(const fs::path& folder) {
  try {
    return static_cast<bool>(OpenFolder(folder));
  } catch (const OpenRefused&) {
    return false;
  }
}

}  // namespace

MadeFolders::MadeFolders(const fs::path& folder) {
  // No stop between the folders' making and the registration of their removal.
  const StopsHeld held;
  // Each folder made through the one before it as opened (platform/shared_folders/entry_changes): a link of
  // another user on the way is refused, thrown, before any folder is made.
  const int error = MakeFolders(folder, &missing_);
  error_ = error == 0 ? std::error_code() : std::error_code(error, std::generic_category());
  std::reverse(missing_.begin(), missing_.end());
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
    if (outcome.used != ENOENT || last_turn || IsFolder(folder)) return outcome;
  }
}

}  // namespace platform
