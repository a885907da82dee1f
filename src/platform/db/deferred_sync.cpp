#include "platform/db/deferred_sync.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "platform/db/error.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"

namespace platform::db {

struct DeferredSync::State {
  std::string folder;           // as given; resolved at each check, as it may not exist yet
  std::set<std::string> files;  // absolute paths of the database files opened inside it
};

namespace {

std::mutex& ScopesMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<DeferredSync::State*>& LiveScopes() {
  static std::vector<DeferredSync::State*> scopes;
  return scopes;
}

// Syncs a file or a folder to the disk; DbError naming it when that fails.
// Opened by the opener, as every name is: a link of another user, or a file replaced by no file,
// throws OpenRefused naming it.
void SyncPath(const std::string& path, bool folder) {
  OpenedName opened = OpenName(path, O_RDONLY, 0, folder ? Expect::kFolder : Expect::kFile);
  if (!opened.refusal.empty()) throw OpenRefused(opened.refusal);
  if (!opened)
    throw DbError("cannot open " + path + " to save it: " + SystemReasonText(opened.error), SQLITE_IOERR);
  const int descriptor = opened.descriptor.release();
  const int result = ::fsync(descriptor);
  const int error = errno;
  ::close(descriptor);
  if (result != 0) {
    const bool full = error == ENOSPC || error == EDQUOT;
    throw DbError("cannot save " + path + ": " + SystemReasonText(error), full ? SQLITE_FULL : SQLITE_IOERR);
  }
}

}  // namespace

DeferredSync::DeferredSync(std::string_view folder) : state_(std::make_unique<State>()) {
  state_->folder = std::string(folder);
  const std::lock_guard lock(ScopesMutex());
  LiveScopes().push_back(state_.get());
}

DeferredSync::~DeferredSync() {
  const std::lock_guard lock(ScopesMutex());
  auto& scopes = LiveScopes();
  scopes.erase(std::remove(scopes.begin(), scopes.end(), state_.get()), scopes.end());
}

void DeferredSync::persist() {
  std::set<std::string> files;
  {
    const std::lock_guard lock(ScopesMutex());
    files = state_->files;
  }
  std::set<std::string> folders;
  for (const std::string& file : files) {
    std::error_code ec;
    if (!fs::exists(fs::path(file), ec)) continue;  // removed again by the job itself
    SyncPath(file, false);
    folders.insert(PathText(fs::path(file).parent_path()));
  }
  for (const std::string& folder : folders) SyncPath(folder, true);
}

namespace detail {

bool DefersSyncOf(const std::string& absolute_path) {
  const std::lock_guard lock(ScopesMutex());
  for (DeferredSync::State* scope : LiveScopes()) {
    if (!IsInside(fs::path(absolute_path), ResolvePath(scope->folder))) continue;
    scope->files.insert(absolute_path);
    return true;
  }
  return false;
}

void StartWritebackOf(const char* absolute_path) {
  if (absolute_path == nullptr || *absolute_path == '\0') return;
  {
    const std::lock_guard lock(ScopesMutex());
    const auto& scopes = LiveScopes();
    if (std::none_of(scopes.begin(), scopes.end(),
                     [&](const DeferredSync::State* scope) { return scope->files.count(absolute_path) > 0; }))
      return;
  }
  // Only a hint: persist() syncs the file whatever happens here.
  const OpenedName opened = OpenName(absolute_path, O_RDONLY);
  if (opened) ::sync_file_range(opened.descriptor.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
}

}  // namespace detail

}  // namespace platform::db
