/*
 * Kills, interrupts or holds the process at points picked through environment variables.
 * CrashPoint numbers its passes with one counter shared by all threads and acts when the number
 * matches; StartCrashTimer acts after a delay instead, from a thread of its own. Both take their
 * signal from Settings(), while HoldPoint works apart from them.
 */
#include "platform/shared_folders/crash_points.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "platform/shared_folders/stop_cleanup.h"

namespace platform {
namespace {

struct CrashSettings {
  long kill_at = 0;  // 0: never
  std::string count_file;
  int signal_number = SIGKILL;  // SIGINT (Ctrl-C) or SIGSTOP in place of SIGKILL
};

// Read once, at the first call; later changes of the environment go unseen. Text that is no number
// gives 0, so nothing is killed.
const CrashSettings& Settings() {
  static const CrashSettings settings = [] {
    CrashSettings read;
    if (const char* text = std::getenv("KDXML_CRASH_AFTER")) read.kill_at = std::strtol(text, nullptr, 10);
    if (const char* file = std::getenv("KDXML_CRASH_COUNT_FILE")) read.count_file = file;
    const std::string signal_name = std::getenv("KDXML_KILL_SIGNAL") ? std::getenv("KDXML_KILL_SIGNAL") : "";
    if (signal_name == "INT") read.signal_number = SIGINT;
    if (signal_name == "STOP") read.signal_number = SIGSTOP;
    return read;
  }();
  return settings;
}

std::atomic<long> passed_points{0};

void WriteCount() {
  if (std::FILE* out = std::fopen(Settings().count_file.c_str(), "w")) {
    std::fprintf(out, "%ld\n", passed_points.load());
    std::fclose(out);
  }
}

}  // namespace

void CrashPoint() {
  const CrashSettings& settings = Settings();
  if (settings.kill_at <= 0 && settings.count_file.empty()) return;
  // Each pass gets its own number even when threads race: with kill_at 3, just the third pass goes
  // on to the signal.
  const long point = ++passed_points;
  // Registered on the first pass, hence once; a process ended by SIGKILL runs no exit handlers and
  // writes no count.
  if (point == 1 && !settings.count_file.empty()) std::atexit(WriteCount);
  if (settings.kill_at <= 0 || point != settings.kill_at) return;
  if (settings.signal_number == SIGKILL) ::kill(::getpid(), SIGKILL);
  // Held at this step until continued (SIGCONT), as a debugger holds it; then it goes on.
  if (settings.signal_number == SIGSTOP) {
    ::raise(SIGSTOP);
    return;
  }
  // Ctrl-C at this step: the stop's cleanup ends the process while this thread goes no further.
  StopFromHere(SIGINT);
}

void HoldPoint(const char* name) {
  static std::atomic<bool> held{false};
  const char* at = std::getenv("KDXML_HOLD_AT");
  // The exchange comes last, so passing a point of another name does not use up the single hold.
  if (!at || std::string_view(at) != name || held.exchange(true)) return;
  ::raise(SIGSTOP);
}

void StartCrashTimer() {
  const char* text = std::getenv("KDXML_KILL_AFTER_US");
  if (!text || !*text) return;
  const long microseconds = std::strtol(text, nullptr, 10);
  const char* group = std::getenv("KDXML_KILL_GROUP");
  // Asked because kill with pid 0 signals the caller's whole group, which would include the
  // parent's processes if this one did not lead it.
  const bool whole_group = group && std::string(group) == "1" && ::getpgrp() == ::getpid();
  const int signal_number = Settings().signal_number;
  std::thread([microseconds, whole_group, signal_number] {
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds < 0 ? 0 : microseconds));
    ::kill(whole_group ? 0 : ::getpid(), signal_number);
  }).detach();
}

}  // namespace platform
