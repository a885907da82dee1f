// What a command undoes when it is stopped: by the user (SIGINT, Ctrl-C, or SIGTERM), by its terminal
// closing (SIGHUP) or by a write to an output whose reader has gone (SIGPIPE, EPIPE). The signals are
// taken by one thread of their own instead of ending the process where it stands: it runs the cleanups
// that the work in progress registered (the archiver killed, private folders removed), newest first,
// the same ones an error runs as it unwinds, says "kdxml: stopped by SIGNAME" on standard error (where
// that is still open) and ends the process: with status 1 after SIGINT or SIGTERM, 128 and the
// signal's number after SIGHUP or SIGPIPE (a command that ends meanwhile is ended by the stop). A
// project that was being written keeps its mark of unfinished work, as after any stop in the middle of
// a write.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread (and so in every thread it starts later),
// starts the thread that waits for them and has a SIGPIPE, which the kernel sends to the thread whose
// write failed, passed on to it. Called first thing in main, before any other thread starts; a second
// call does nothing.
void HandleStopSignals();

// Stops the process with `signal_number` from the calling thread, which goes no further: the stops
// this thread holds (StopsHeld) are let through, so that the cleanups run. For a test's stop at a
// chosen step.
[[noreturn]] void StopFromHere(int signal_number);

// Notes that the command's work is whole (`done`: "the file OUT is written and handed to the
// converter"): a stop that comes from now on, as a write to an output whose reader has gone, says so
// and that only what the command had left to print was cut: "kdxml: stopped by SIGPIPE once its work
// was whole: DONE; only what it had left to print was cut", with the stop's exit status.
void NoteWorkWhole(std::string done);

// Notes what a stop that comes from now on leaves behind, before the command's work is whole (`left`:
// "the file OUT was in place: …", the way on included): the stop says it after the signal's name,
// "kdxml: stopped by SIGINT once LEFT", with the stop's exit status. A later note takes its place; ""
// takes it back. A note of NoteWorkWhole is said instead of it.
void NoteStopLeaves(std::string left);

// A cleanup registered for the length of a scope: run by the signal thread when the process is
// stopped while the scope lasts, not run otherwise (the scope's owner cleans up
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

// Holds off a stop while it lasts: a stop signal that comes meanwhile runs its cleanups once the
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
