// What a command undoes when the user stops it with SIGINT (Ctrl-C) or SIGTERM. The signals are taken
// by one thread of their own instead of ending the process where it stands: it runs the cleanups that
// the work in progress registered (the archiver killed, private folders removed), newest first, the
// same ones an error runs as it unwinds, and ends the process with status 1. A project that was being
// written keeps its mark of unfinished work, as after any stop in the middle of a write.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// Blocks SIGINT and SIGTERM in the calling thread (and so in every thread it starts later) and starts
// the thread that waits for them. Called first thing in main, before any other thread starts; a
// second call does nothing.
void HandleStopSignals();

// A cleanup registered for the length of a scope: run by the signal thread when the process is
// stopped by SIGINT or SIGTERM while the scope lasts, not run otherwise (the scope's owner cleans up
// as it ends). It must not wait for the thread that registered it.
class StopCleanup {
 public:
  explicit StopCleanup(std::function<void()> cleanup);
  ~StopCleanup();
  StopCleanup(const StopCleanup&) = delete;
  StopCleanup& operator=(const StopCleanup&) = delete;

 private:
  std::uint64_t id_;
};

// Holds off a stop while it lasts: a SIGINT or SIGTERM that comes meanwhile runs its cleanups once the
// scope ends. For a step that makes something and registers its cleanup (a folder made, a child
// started), so that no stop falls between the two and finds nothing to undo. Scopes may nest; a
// StopCleanup may be made or ended inside one.
class StopsHeld {
 public:
  StopsHeld();
  ~StopsHeld();
  StopsHeld(const StopsHeld&) = delete;
  StopsHeld& operator=(const StopsHeld&) = delete;
};

}  // namespace platform
