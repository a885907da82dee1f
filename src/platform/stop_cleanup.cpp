#include "platform/stop_cleanup.h"

#include <signal.h>
#include <unistd.h>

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
};

Registry& Cleanups() {
  static Registry* registry = new Registry;  // never destroyed: the signal thread may use it at exit
  return *registry;
}

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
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
  const std::string message =
      std::string("kdxml: stopped by ") + (signal_number == SIGINT ? "SIGINT" : "SIGTERM") + "\n";
  (void)!::write(STDERR_FILENO, message.data(), message.size());
  ::_exit(1);
}

}  // namespace

void HandleStopSignals() {
  static std::once_flag started;
  std::call_once(started, [] {
    const sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
      int signal_number = 0;
      while (sigwait(&set, &signal_number) != 0) {
      }
      StopOn(signal_number);
    }).detach();
  });
}

StopCleanup::StopCleanup(std::function<void()> cleanup) {
  Registry& registry = Cleanups();
  std::lock_guard lock(registry.mutex);
  id_ = ++registry.next;
  registry.cleanups.emplace(id_, std::move(cleanup));
}

StopsHeld::StopsHeld() { Cleanups().mutex.lock(); }

StopsHeld::~StopsHeld() { Cleanups().mutex.unlock(); }

StopCleanup::~StopCleanup() {
  Registry& registry = Cleanups();
  std::lock_guard lock(registry.mutex);
  registry.cleanups.erase(id_);
}

}  // namespace platform
