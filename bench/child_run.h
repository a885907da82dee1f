// Running one measured piece of a benchmark in a child process: its wall time, whether it ended well,
// and its peak resident memory alone (the parent's heap stays as it was for the next run).
#pragma once

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <type_traits>
#include <vector>

#include "platform/memory.h"

namespace bench {

struct ChildRun {
  double seconds = 0;
  double cpu_seconds = 0;  // user and system time of the child: less swayed by a loaded machine
  long peak_kib = 0;
  long page_faults = 0;  // minor and major: each first touch of a fresh page is one
  bool ok = false;
};

inline double CpuSeconds(const struct rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline long PageFaults(const struct rusage& usage) { return usage.ru_minflt + usage.ru_majflt; }

// What the system counted of a child process once it ended.
struct ChildUsage {
  double cpu_seconds = 0;
  long peak_kib = 0;
  long page_faults = 0;
};

// Touches `bytes` of fresh memory and gives it back. This kind of virtual machine hands the memory
// that stays free for a couple of seconds back to its host, and the first touch of such memory costs
// far more than a touch of memory a process freed a moment ago; how much of a run's memory is of which
// kind depends on what ran before, so the same run can take a third longer or shorter.
// The block is touched in huge pages, since a large document's memory comes in huge pages
// (platform/xml_arena.h): small pages warmed and given back did not warm the huge pages a parse took
// next, so the full-size load met cold memory while the quarter-size one reused the huge pages that
// the run before it had just given back, and its growth from 1x to 4x came out a tenth too high.
// Huge pages given back serve small pages as well.
inline void WarmFreshMemory(std::size_t bytes) {
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return;
  madvise(block, bytes, MADV_HUGEPAGE);  // a hint: without huge pages the block is touched as before
  const long page = sysconf(_SC_PAGESIZE);
  for (std::size_t offset = 0; offset < bytes; offset += static_cast<std::size_t>(page))
    static_cast<volatile char*>(block)[offset] = 1;
  munmap(block, bytes);
}

// The highest peak resident memory of the child runs so far, in KiB.
inline long& HighestChildPeakKib() {
  static long peak_kib = 0;
  return peak_kib;
}

// Before each child run, untimed: warms as much memory as the largest child so far held, and 64 MiB
// more, so that every measured piece and every floor meets memory its process can touch cheaply.
inline void WarmBeforeChildRun() {
  WarmFreshMemory((static_cast<std::size_t>(HighestChildPeakKib()) << 10) + (std::size_t{64} << 20));
}

inline void NoteChildPeak(const struct rusage& usage) {
  HighestChildPeakKib() = std::max(HighestChildPeakKib(), usage.ru_maxrss);
}

// A child process starts as the host process does, with the host's heap policy, so that the measured
// pieces and their floors alike run under it.
inline void StartChildAsHost() { platform::KeepFreedMemoryForReuse(); }

// Runs `work` in a forked child; the child exits 0 when `work` gives true.
inline ChildRun RunInChild(const std::function<bool()>& work) {
  ChildRun run;
  WarmBeforeChildRun();
  std::fflush(nullptr);  // the child must not print the parent's buffered lines again
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    StartChildAsHost();
    const bool ok = work();
    std::fflush(nullptr);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  struct rusage usage {};
  if (child > 0 && wait4(child, &status, 0, &usage) == child) {
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peak_kib = usage.ru_maxrss;
    run.page_faults = PageFaults(usage);
    NoteChildPeak(usage);
    run.cpu_seconds = CpuSeconds(usage);
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

// Runs `work` in a forked child and hands back what it measured there (a plain struct, copied through
// a pipe), so that each measured piece starts from the same resident memory: a piece run after
// another in one process finds its heap already grown, and a fresh page costs much on a loaded machine.
// False when the child gave no whole result. `usage`, when given, receives the child's processor time,
// peak resident memory and page faults.
template <class Result>
bool MeasureInChild(const std::function<Result()>& work, Result& result, ChildUsage* usage = nullptr) {
  static_assert(std::is_trivially_copyable_v<Result>);
  int channel[2];
  if (pipe(channel) != 0) return false;
  WarmBeforeChildRun();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    StartChildAsHost();
    close(channel[0]);
    const Result measured = work();
    const bool whole = write(channel[1], &measured, sizeof measured) == static_cast<ssize_t>(sizeof measured);
    std::fflush(nullptr);
    _exit(whole ? 0 : 1);
  }
  close(channel[1]);
  const bool got = child > 0 && read(channel[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
  close(channel[0]);
  struct rusage counted {};
  if (child > 0 && wait4(child, nullptr, 0, &counted) == child) {
    NoteChildPeak(counted);
    if (usage) *usage = {CpuSeconds(counted), counted.ru_maxrss, PageFaults(counted)};
  }
  return got;
}

// How a scale benchmark repeats each measured piece and its floor. The virtual machines this runs on
// share their processors with other guests: the same work, pinned to one processor, takes from 1x to
// 2x its time as neighbours come and go, for seconds at a time, and on top of that the first touch of
// fresh memory costs more or less from one run to the next. Both only ever add time, so the fastest
// run is the one that shows the work; the runs go on until the two fastest of each piece agree, which
// says that at least two of them met a quiet machine.
constexpr int kLeastRuns = 3;
constexpr int kMostRuns = 7;
constexpr double kSettledSpread = 1.05;  // the second fastest run within 5 % of the fastest

// A run that ended well: a time was taken, and a run type that says whether it succeeded says so.
template <class Run>
bool Finished(const Run& run) {
  if constexpr (requires { run.ok; })
    return run.seconds >= 0 && run.ok;
  else
    return run.seconds >= 0;
}

// True when the two fastest finished runs agree within kSettledSpread.
template <class Run>
bool Settled(const std::vector<Run>& runs) {
  std::vector<double> seconds;
  for (const Run& run : runs)
    if (Finished(run)) seconds.push_back(run.seconds);
  if (seconds.size() < 2) return false;
  std::partial_sort(seconds.begin(), seconds.begin() + 2, seconds.end());
  return seconds[1] <= seconds[0] * kSettledSpread;
}

// Calls `round` (one run of every piece) kLeastRuns times, then again while `settled` says no, at most
// kMostRuns times in all.
inline void RepeatUntilSettled(const std::function<void()>& round, const std::function<bool()>& settled) {
  for (int done = 0; done < kMostRuns;) {
    round();
    if (++done >= kLeastRuns && settled()) break;
  }
}

// The fastest finished run (the first run when none finished); a run type with a peak carries the
// highest peak of all runs (and so with its page faults), and one that says whether it succeeded fails
// if any run failed.
template <class Run>
Run FastestOf(const std::vector<Run>& runs) {
  Run fastest = runs.front();
  for (const Run& run : runs)
    if (Finished(run) && (!Finished(fastest) || run.seconds < fastest.seconds)) fastest = run;
  for (const Run& run : runs) {
    if constexpr (requires { run.peak_kib; }) fastest.peak_kib = std::max(fastest.peak_kib, run.peak_kib);
    if constexpr (requires { run.page_faults; })
      fastest.page_faults = std::max(fastest.page_faults, run.page_faults);
    if constexpr (requires { run.ok; }) fastest.ok = fastest.ok && run.ok;
  }
  return fastest;
}

template <class Run, class FloorRun>
struct MeasuredAndFloor {
  Run measured;
  FloorRun floor;
  std::vector<double> measured_seconds;  // of every run, in the order they ran
  std::vector<double> floor_seconds;
};

// Prints the times of every run of a piece and of its floor, in the order they ran, on a line of their
// own above the piece's figures: they show how far the machine disturbed the runs.
template <class Run, class FloorRun>
void PrintRunTimes(const MeasuredAndFloor<Run, FloorRun>& result) {
  std::printf("  runs (s):");
  for (const double seconds : result.measured_seconds) std::printf(" %.2f", seconds);
  std::printf("  floor:");
  for (const double seconds : result.floor_seconds) std::printf(" %.2f", seconds);
  std::printf("\n");
}

template <class Run>
std::vector<double> SecondsOf(const std::vector<Run>& runs) {
  std::vector<double> seconds;
  for (const Run& run : runs) seconds.push_back(run.seconds);
  return seconds;
}

template <class Run, class FloorRun>
MeasuredAndFloor<Run, FloorRun> FastestOfEach(const std::vector<Run>& measured, const std::vector<FloorRun>& floors) {
  return {FastestOf(measured), FastestOf(floors), SecondsOf(measured), SecondsOf(floors)};
}

// A measured piece and its floor at one size.
template <class Run, class FloorRun>
struct PieceAndFloor {
  std::function<Run()> measure;
  std::function<FloorRun()> floor;
};

// Runs each size's piece and then its floor, size after size, round after round, until every one has
// settled, and hands back the fastest runs of each size in the order given. All sizes share each round:
// a spell of a slow machine can last minutes, and it then falls on every size alike instead of on one
// size's runs, which would bend the growth from one size to the next.
template <class Run, class FloorRun>
std::vector<MeasuredAndFloor<Run, FloorRun>> AlternateFastestRuns(
    const std::vector<PieceAndFloor<Run, FloorRun>>& sizes) {
  std::vector<std::vector<Run>> measured(sizes.size());
  std::vector<std::vector<FloorRun>> floors(sizes.size());
  RepeatUntilSettled(
      [&] {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
          measured[i].push_back(sizes[i].measure());
          floors[i].push_back(sizes[i].floor());
        }
      },
      [&] {
        for (std::size_t i = 0; i < sizes.size(); ++i)
          if (!Settled(measured[i]) || !Settled(floors[i])) return false;
        return true;
      });
  std::vector<MeasuredAndFloor<Run, FloorRun>> results;
  for (std::size_t i = 0; i < sizes.size(); ++i) results.push_back(FastestOfEach(measured[i], floors[i]));
  return results;
}

}  // namespace bench
