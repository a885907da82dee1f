// Who a process is, for a file that it leaves behind to name its writer (a project's mark of unfinished
// work): a process id is given again once its process has ended, the id with the
// process's start time is not. A later reader then tells a writer that still runs from one that ended.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace platform {

struct ProcessIdentity {
  long pid = 0;
  unsigned long long start = 0;  // clock ticks from boot to the process's start (/proc/PID/stat)
};

// This process.
ProcessIdentity ThisProcess();
// True when the process still runs: its id names a process that started at its start time.
bool IsRunning(const ProcessIdentity& process);
// Whether the process of id `pid` may be the maker of an entry that names it by its id alone and was last
// changed at `changed` (seconds since the epoch): it runs, and started no later than then (one of that id
// started since is another). Where /proc cannot tell its start, a process of that id counts.
bool MayRunSince(long pid, std::time_t changed);
// "NAME ARGUMENTS...": the program's file name and its arguments, blank-separated; empty when the
// process is gone or its command line cannot be read.
std::string CommandLineOf(long pid);
// How a message names a process: "process 1234 (kdxml host-recalc P)", the command line left out when
// it cannot be read. A keeper of a lock for a program it started (HeldStart) is named by that program
// while it runs: "the converter PXmlC.exe (process 1240), started by process 1234 (kdxml export …)".
std::string ProcessText(long pid);

// The name (the kernel's short name of a process, which every user may read) that the keeper of a lock
// for a program of `role` bears: "hold:" and the role, cut to the 15 bytes the kernel keeps.
std::string KeeperName(std::string_view role);

}  // namespace platform
