// How the user hears of a lock that another process holds when a window or a job of the system takes
// one (the staging folder of a browse window, a project the upgrade rewrites): a note while it waits,
// and the refusal once the wait has run out. The host program puts its own notes in force for the
// length of its session, so that these read as its commands' do; without them the wait goes unsaid
// and the refusal is shown as an error message.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace platform {

struct LockNotes {
  // Called once when the lock of `path` is held elsewhere and is waited for.
  std::function<void(const std::filesystem::path& path, std::string_view holders)> waiting;
  // Shows the text of a lock that could not be had (LockBusyError, LockUnavailableError).
  std::function<void(std::string_view refusal)> refused;
};

// Puts `notes` in force for the life of the scope; the ones in force before come back afterwards.
class LockNotesScope {
 public:
  explicit LockNotesScope(LockNotes notes);
  ~LockNotesScope();
  LockNotesScope(const LockNotesScope&) = delete;
  LockNotesScope& operator=(const LockNotesScope&) = delete;

 private:
  LockNotes previous_;
};

// The `waiting` callback of a FileLock on `path`: the note in force, said about `path`; none when no
// note is in force.
std::function<void(std::string_view holders)> LockWaitingNote(const std::filesystem::path& path);

// Shows the refusal of a lock: through the notes in force, else as an error message box.
void ShowLockRefusal(std::string_view refusal);

}  // namespace platform
