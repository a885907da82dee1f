// Running one measured piece of a benchmark in a child process: its wall time, whether it ended well,
// and its peak resident memory alone (the parent's heap stays as it was for the next run).
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace bench {

struct ChildRun {
  double seconds = 0;
  long peak_kib = 0;
  bool ok = false;
};

// Runs `work` in a forked child; the child exits 0 when `work` gives true.
inline ChildRun RunInChild(const std::function<bool()>& work) {
  ChildRun run;
  std::fflush(nullptr);  // the child must not print the parent's buffered lines again
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const bool ok = work();
    std::fflush(nullptr);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  struct rusage usage {};
  if (child > 0 && wait4(child, &status, 0, &usage) == child) {
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peak_kib = usage.ru_maxrss;
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

}  // namespace bench
