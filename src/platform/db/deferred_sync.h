// A folder of databases that a job builds in one go and deletes whole when it fails (the import into a
// project folder that it made). While a DeferredSync lives, every connection opened on a database file
// inside its folder commits without waiting for the disk (synchronous OFF) and keeps its rollback
// journal in memory: a rollback still restores the file, but no commit writes, syncs and removes a
// journal file of its own. The files hold the same bytes as with the defaults. persist() then writes
// every such file, and the folders that list them, to the disk at once; until then a crash of the
// machine (or of the process in the middle of a commit) can leave a file of the folder damaged.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform::db {

class DeferredSync {
 public:
  // `folder` is a path text in the system's form; it need not exist yet.
  explicit DeferredSync(std::string_view folder);
  ~DeferredSync();
  DeferredSync(const DeferredSync&) = delete;
  DeferredSync& operator=(const DeferredSync&) = delete;

  // Syncs every database file opened inside the folder so far, then their folders; DbError when the
  // disk refuses one (the job has then not been saved and must fail).
  void persist();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

namespace detail {
// For Connection: true when a live DeferredSync covers the database file (an absolute path text),
// which it then remembers for its persist().
bool DefersSyncOf(const std::string& absolute_path);
}  // namespace detail

}  // namespace platform::db
