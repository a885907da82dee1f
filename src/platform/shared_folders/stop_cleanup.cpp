#include "platform/shared_folders/stop_cleanup.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

namespace {

struct Registry {
  std::recursive_mutex mutex;  // recursive: a StopsHeld scope registers cleanups inside it
  std::uint64_t next = 0;
  std::map<std::uint64_t, std::function<void()>> cleanups;
  std::string work_whole;  // what the command finished, once its work is whole (NoteWorkWhole)
  std::string left;        // what a stop leaves behind before that (NoteStopLeaves)
};

Registry& Cleanups() {
  static Registry* registry = new Registry;  // never destroyed: the signal thread may use it at exit
  return *registry;
}

// How many StopsHeld scopes of this thread hold the registry.
thread_local int stops_held_here = 0;

// The thread that waits for the stop signals, by its kernel id: a SIGPIPE raised by a write of another
// thread is sent on to it.
std::atomic<pid_t> stop_thread{0};

// The signals the stop thread waits for. SIGPIPE is among them, but only that thread blocks it: the
// kernel sends it to the thread whose write met the closed output, whose handler passes it on.
sigset_t StopSignals(bool with_pipe) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  if (with_pipe) sigaddset(&set, SIGPIPE);
  return set;
}

// Set once the process is ending (exit): a stop then finds nothing to undo.
std::atomic<bool> ending{false};

void PassPipeToStopThread(int) {
  const int saved = errno;
  if (const pid_t thread = stop_thread.load()) {
    ::syscall(SYS_tgkill, ::getpid(), thread, SIGPIPE);
    // The thread whose output has gone goes no further (it might end the process first), unless it
    // holds off stops or the process is ending already.
    if (!ending.load() && stops_held_here == 0)
      for (;;) ::pause();
  }
  errno = saved;
}

std::string SignalName(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGPIPE:
      return "SIGPIPE";
  }
  return "signal " + std::to_string(signal_number);
}

// Ctrl-C and SIGTERM end the command with status 1, as any stop of its work; a closed terminal
// (SIGHUP) and a closed output (SIGPIPE) with 128 and the signal's number, as the shell reports a
// command they end.
int ExitStatusOf(int signal_number) {
  return signal_number == SIGINT || signal_number == SIGTERM ? 1 : 128 + signal_number;
}

[[noreturn]] void StopOn(int signal_number) {
  Registry& registry = Cleanups();
  // Held to the end: a scope that ends meanwhile waits instead of cleaning up beside us.
  registry.mutex.lock();
  for (auto it = registry.cleanups.rbegin(); it != registry.cleanups.rend(); ++it) {
    try {
      it->second();
    } catch (...) {
    }
  }
  std::string message = "kdxml: stopped by " + SignalName(signal_number);
  if (!registry.work_whole.empty())
    message += " once its work was whole: " + registry.work_whole + "; only what it had left to print was cut";
  else if (!registry.left.empty())
    message += " once " + registry.left;
  message += "\n";
  // Standard error may be the closed output itself: the write then fails, and nothing more is said.
  (void)!::write(STDERR_FILENO, message.data(), message.size());
  ::_exit(ExitStatusOf(signal_number));
}

}  // namespace

void HandleStopSignals() {
  static std::once_flag started;
  std::call_once(started, [] {
    const sigset_t blocked = StopSignals(false);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    std::promise<void> waiting;
    std::future<void> ready = waiting.get_future();
    std::thread([waiting = std::move(waiting)]() mutable {
      const sigset_t set = StopSignals(true);
      pthread_sigmask(SIG_BLOCK, &set, nullptr);
      stop_thread = static_cast<pid_t>(::syscall(SYS_gettid));
      waiting.set_value();
      int signal_number = 0;
      while (sigwait(&set, &signal_number) != 0) {
      }
      StopOn(signal_number);
    }).detach();
    // The handler is set once the thread is there to pass SIGPIPE to: no write goes unwatched.
    ready.wait();
    // A command that ends while a stop runs its cleanups (its last write met a closed output) is ended
    // by the stop, with the stop's status; a stop that comes once it is ending finds nothing to undo.
    std::atexit([] {
      Cleanups().mutex.lock();
      ending = true;
    });
    struct sigaction pipe_action {};
    pipe_action.sa_handler = PassPipeToStopThread;
    sigemptyset(&pipe_action.sa_mask);
    pipe_action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &pipe_action, nullptr);
  });
}

void StopFromHere(int signal_number) {
  ::kill(::getpid(), signal_number);
  // The stop's cleanups wait for the registry that this thread's held stops keep.
  for (; stops_held_here > 0; --stops_held_here) Cleanups().mutex.unlock();
  for (;;) ::pause();
}

void NoteWorkWhole(std::string done) {
  Registry& registry = Cleanups();
  std::lock_guard lock(registry.mutex);
  registry.work_whole = std::move(done);
}

void NoteStopLeaves(std::string left) {
  Registry& registry = Cleanups();
  std::lock_guard lock(registry.mutex);
  registry.left = std::move(left);
}

StopCleanup::StopCleanup(std::function<void()> cleanup) {
  Registry& registry = Cleanups();
  std::lock_guard lock(registry.mutex);
  id_ = ++registry.next;
  registry.cleanups.emplace(id_, std::move(cleanup));
}

StopsHeld::StopsHeld() {
  Cleanups().mutex.lock();
  ++stops_held_here;
}

StopsHeld::~StopsHeld() {
  --stops_held_here;
  Cleanups().mutex.unlock();
}

StopCleanup::~StopCleanup() {
  Registry& registry = Cleanups();
  std::lock_guard lock(registry.mutex);
  registry.cleanups.erase(id_);
}

}  // namespace platform
