/*
 * Keeps one process-wide set of lock notes, which a scope swaps in and later restores, and which
 * the waiting and refusal functions look up when called.
 */
#include "platform/shared_folders/lock_notes.h"

#include <string>
#include <utility>

#include "platform/ui.h"

namespace platform {

namespace {

LockNotes& NotesInForce() {
  static LockNotes notes;
  return notes;
}

}  // namespace

LockNotesScope::LockNotesScope(LockNotes notes) : previous_(std::exchange(NotesInForce(), std::move(notes))) {}

// Nested scopes must end in reverse order, or an outer set would overwrite one still in use.
LockNotesScope::~LockNotesScope() { NotesInForce() = std::move(previous_); }

std::function<void(std::string_view holders)> LockWaitingNote(const std::filesystem::path& path) {
  if (!NotesInForce().waiting) return {};
  return [note = NotesInForce().waiting, path](std::string_view holders) { note(path, holders); };
}

void ShowLockRefusal(std::string_view refusal) {
  if (NotesInForce().refused) return NotesInForce().refused(refusal);
  ui::MessageBox(refusal, "错误", ui::Icon::kError);
}

}  // namespace platform
