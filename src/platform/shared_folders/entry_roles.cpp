/*
 * Keeps one process-wide finder behind a mutex; a lookup runs a copy of it, and none set means no
 * role.
 */
#include "platform/shared_folders/entry_roles.h"

#include <exception>
#include <mutex>
#include <utility>

namespace platform {

namespace {

std::mutex finder_mutex;

EntryRoleFinder& Finder() {
  static EntryRoleFinder finder;
  return finder;
}

}  // namespace

void SetEntryRoleFinder(EntryRoleFinder finder) {
  const std::lock_guard<std::mutex> guard(finder_mutex);
  Finder() = std::move(finder);
}

std::optional<EntryRole> RoleOfEntry(const std::filesystem::path& entry) {
  EntryRoleFinder finder;
  {
    const std::lock_guard<std::mutex> guard(finder_mutex);
    // Copied under the lock but called after it, so a finder may itself call these functions
    // without locking finder_mutex twice.
    finder = Finder();
  }
  if (!finder) return std::nullopt;
  try {
    return finder(entry);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace platform
