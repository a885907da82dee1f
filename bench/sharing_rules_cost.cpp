// What the sharing rules cost: the export and the re-import of a control-price project, run as the
// `kdxml` commands run them (whole processes of the program built beside this one), each once as it is
// and once with the rules taken out (platform/db/rules_measurement.h: SQLite's own file layer, and
// open(2) for the opener's walk), alternately, until the fastest runs of each settle
// (bench/child_run.h). The run without the rules is the floor: it does the same work, the same files
// read and written, with nothing walked or looked at on the way. It prints both times and their ratio,
// the cost of the rules (also of the CPU times), and then, from one more run of each under `strace -f
// -c`, the system calls of each side in all and per database the command opened, with the calls whose
// number differs most.
//
// The project: `make-sample --control-price` of the size given, imported with `import-headless` and
// recalculated with `host-recalc`, outside the timing. The export is `export --kind control-price
// --continue` of that project; the re-import is `import-headless --overwrite` of the same sample into a
// second project imported from it before.
//
//   sharing_rules_cost [--units N] [--items N] [--quotas N] [--work DIR]
// Defaults: 4 units x 2,000 bill items x 3 quota rows, in a fresh folder under the temp folder; the
// sample of 66 MB the rules were first measured with is `--units 10`.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "child_run.h"
#include "scale_options.h"

#ifndef KDXML_PROGRAM
#error "KDXML_PROGRAM names the kdxml program the benchmark runs"
#endif

namespace {

namespace fs = std::filesystem;
using Options = bench::ScaleOptions;

constexpr const char* kWithoutRules = "KDXML_MEASURE_WITHOUT_SHARING_RULES";
constexpr const char* kCountFile = "KDXML_MEASURE_DATABASE_COUNT_FILE";

// Which side of the measurement a run is.
enum class Rules { kKept, kTakenOut };

// How a run of the program is started: the command line after the program's name, the side, and the
// files its output and its count of databases go to.
struct Launch {
  std::vector<std::string> arguments;
  Rules rules = Rules::kKept;
  fs::path log;
  fs::path count_file;
};

// Replaces this (forked) process with `program` and its arguments, started as `launch` says; gives
// false only when the program could not be started.
bool Exec(const std::string& program, const std::vector<std::string>& arguments, const Launch& launch) {
  const int log = ::open(launch.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (log < 0 || ::dup2(log, STDOUT_FILENO) < 0 || ::dup2(log, STDERR_FILENO) < 0) return false;
  if (launch.rules == Rules::kTakenOut) ::setenv(kWithoutRules, "1", 1);
  if (!launch.count_file.empty()) ::setenv(kCountFile, launch.count_file.c_str(), 1);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  std::fprintf(stderr, "%s could not be started: %s\n", program.c_str(), std::strerror(errno));
  return false;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

long ReadCount(const fs::path& file) {
  const std::string text = ReadText(file);
  return text.empty() ? 0 : std::atol(text.c_str());
}

// One timed run of the kdxml program, with the number of databases it opened.
struct CommandRun : bench::ChildRun {
  long databases = 0;
};

CommandRun RunKdxml(const Launch& launch) {
  fs::remove(launch.count_file);
  CommandRun run;
  static_cast<bench::ChildRun&>(run) =
      bench::RunInChild([&] { return Exec(KDXML_PROGRAM, launch.arguments, launch); });
  if (!launch.count_file.empty()) run.databases = ReadCount(launch.count_file);
  if (!run.ok) std::fprintf(stderr, "sharing_rules_cost: a run failed:\n%s", ReadText(launch.log).c_str());
  return run;
}

// The untimed steps that make the project; false (with the program's output) when one failed.
bool Step(const fs::path& work, std::vector<std::string> arguments) {
  return RunKdxml(Launch{std::move(arguments), Rules::kKept, work / "step.log", {}}).ok;
}

// strace on this machine's search path; empty when there is none.
std::string FindStrace() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder.empty() ? "." : folder) / "strace";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

// The system calls of one run, by name ("total" among them), and the databases it opened.
struct CallCounts {
  std::map<std::string, long> calls;
  long databases = 0;
  bool ok = false;
  long total() const {
    const auto found = calls.find("total");
    return found == calls.end() ? 0 : found->second;
  }
  long of(const std::string& name) const {
    const auto found = calls.find(name);
    return found == calls.end() ? 0 : found->second;
  }
};

// strace's summary with the columns "calls syscall": a line of a count and a name per system call.
std::map<std::string, long> ParseSummary(const std::string& text) {
  std::map<std::string, long> calls;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    long count = 0;
    std::string name, more;
    if (words >> count >> name && !(words >> more)) calls[name] = count;
  }
  return calls;
}

// One more run of the command under `strace -f -c`, counting the system calls of its every process.
CallCounts CountCalls(const std::string& strace, Launch launch, const fs::path& summary) {
  CallCounts counts;
  fs::remove(summary);
  // Every process of the command followed, and a count per call of them all.
  std::vector<std::string> arguments{"-f", "-c", "-U", "calls,name", "-o", summary.string()};
  arguments.insert(arguments.end(), {"--", KDXML_PROGRAM});
  arguments.insert(arguments.end(), launch.arguments.begin(), launch.arguments.end());
  fs::remove(launch.count_file);
  const bench::ChildRun run = bench::RunInChild([&] { return Exec(strace, arguments, launch); });
  counts.calls = ParseSummary(ReadText(summary));
  counts.databases = ReadCount(launch.count_file);
  counts.ok = run.ok && counts.total() > 0;
  fs::remove(summary);
  return counts;
}

// A command measured: its name, how each side is started, and what is done before each run.
struct Measured {
  const char* label;
  Launch kept;
  Launch taken_out;
  fs::path remove_before;  // a file the run writes, removed before it (untimed)
  // Every run of each side, in the order they ran: a round's two runs met the machine alike.
  std::vector<CommandRun> kept_runs;
  std::vector<CommandRun> taken_out_runs;
};

using Result = bench::MeasuredAndFloor<CommandRun, CommandRun>;

bench::PieceAndFloor<CommandRun, CommandRun> KeptAndTakenOut(Measured& measured) {
  return {[&measured] {
            fs::remove(measured.remove_before);
            return measured.kept_runs.emplace_back(RunKdxml(measured.kept));
          },
          [&measured] {
            fs::remove(measured.remove_before);
            return measured.taken_out_runs.emplace_back(RunKdxml(measured.taken_out));
          }};
}

// The median of the rounds' ratios of the two sides (of `time`: wall or CPU), as a loaded machine
// slows both runs of a round alike; 0 when no round finished.
template <class Time>
double MedianOfRounds(const Measured& measured, Time time) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < measured.kept_runs.size() && i < measured.taken_out_runs.size(); ++i) {
    const CommandRun& kept = measured.kept_runs[i];
    const CommandRun& taken_out = measured.taken_out_runs[i];
    if (kept.ok && taken_out.ok && time(taken_out) > 0) ratios.push_back(time(kept) / time(taken_out));
  }
  if (ratios.empty()) return 0;
  std::sort(ratios.begin(), ratios.end());
  const std::size_t middle = ratios.size() / 2;
  return ratios.size() % 2 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
}

double PerDatabase(long calls, long databases) {
  return databases > 0 ? static_cast<double>(calls) / static_cast<double>(databases) : 0;
}

void PrintTimes(const Measured& measured, const Result& result) {
  const CommandRun& kept = result.measured;
  const CommandRun& taken_out = result.floor;
  std::printf("  runs (s):");
  for (const double seconds : result.measured_seconds) std::printf(" %.2f", seconds);
  std::printf("  without the rules:");
  for (const double seconds : result.floor_seconds) std::printf(" %.2f", seconds);
  std::printf("\n");
  const auto wall = [](const CommandRun& run) { return run.seconds; };
  const auto cpu = [](const CommandRun& run) { return run.cpu_seconds; };
  std::printf(
      "%-10s with the rules %7.2f s  without %7.2f s  cost %5.2f, median of the rounds %5.2f "
      "(limit 1.05)%s\n",
      measured.label, kept.seconds, taken_out.seconds, kept.seconds / taken_out.seconds,
      MedianOfRounds(measured, wall), kept.ok && taken_out.ok ? "" : "  [a run failed]");
  std::printf(
      "%-10s cpu: with the rules %.2f s, without %.2f s, cost %.2f, median of the rounds %.2f; databases "
      "opened %ld / %ld\n",
      "", kept.cpu_seconds, taken_out.cpu_seconds, kept.cpu_seconds / taken_out.cpu_seconds,
      MedianOfRounds(measured, cpu), kept.databases, taken_out.databases);
}

// The calls of both sides, in all and per database opened, and the five whose numbers differ most.
void PrintCalls(const CallCounts& kept, const CallCounts& taken_out) {
  if (!kept.ok || !taken_out.ok) {
    std::printf("%-10s system calls: a run under strace failed\n", "");
    return;
  }
  std::printf(
      "%-10s system calls: with the rules %ld (%.0f per database), without %ld (%.0f per database), ratio "
      "%.2f\n",
      "", kept.total(), PerDatabase(kept.total(), kept.databases), taken_out.total(),
      PerDatabase(taken_out.total(), taken_out.databases),
      static_cast<double>(kept.total()) / static_cast<double>(std::max(1L, taken_out.total())));
  std::vector<std::pair<long, std::string>> differences;
  for (const auto& [name, count] : kept.calls)
    if (name != "total") differences.emplace_back(std::labs(count - taken_out.of(name)), name);
  for (const auto& [name, count] : taken_out.calls)
    if (name != "total" && !kept.calls.contains(name)) differences.emplace_back(count, name);
  std::sort(differences.rbegin(), differences.rend());
  std::printf("%-10s most changed (with / without):", "");
  for (std::size_t i = 0; i < differences.size() && i < 5; ++i) {
    const std::string& name = differences[i].second;
    std::printf("%s %s %ld / %ld", i ? "," : "", name.c_str(), kept.of(name), taken_out.of(name));
  }
  std::printf("\n");
}

double MiBOf(const fs::path& path) {
  std::error_code error;
  std::uintmax_t bytes = 0;
  if (fs::is_directory(path, error)) {
    for (const auto& entry : fs::recursive_directory_iterator(path, error))
      if (entry.is_regular_file(error)) bytes += entry.file_size(error);
  } else {
    bytes = fs::file_size(path, error);
    if (error) bytes = 0;
  }
  return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  options.units = 4;
  if (!bench::ParseScaleOptions(argc, argv, "sharing_rules_cost", options)) return 2;
  // Either setting inherited from the shell would put both sides on one.
  ::unsetenv(kWithoutRules);
  ::unsetenv(kCountFile);
  const fs::path work = fs::absolute(options.work);
  const fs::path root = work / "root";
  const std::string projects = (root / "用户文件").string();
  const std::string sample = (root / "控制价.gxtb").string();
  const std::string exported = (work / "exported.gxtb").string();
  const auto on_root = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--root", root.string()});
    return arguments;
  };
  std::printf("%d units x %d bill items x %d quota rows\n", options.units, options.items, options.quotas);
  if (!Step(work, on_root({"init-host"})) ||
      !Step(work, on_root({"make-sample", sample, "--control-price", "--units", std::to_string(options.units),
                           "--items", std::to_string(options.items), "--quotas",
                           std::to_string(options.quotas)})) ||
      !Step(work, on_root({"import-headless", sample, projects + "/E"})) ||
      !Step(work, on_root({"host-recalc", "E"})) ||
      !Step(work, on_root({"import-headless", sample, projects + "/R"})))
    return 1;
  std::printf("sample file %.1f MiB, recalculated project %.1f MiB\n", MiBOf(sample), MiBOf(projects + "/E"));

  const auto launches = [&](std::vector<std::string> arguments) {
    const std::vector<std::string> line = on_root(std::move(arguments));
    return std::pair{Launch{line, Rules::kKept, work / "run.log", work / "databases.txt"},
                     Launch{line, Rules::kTakenOut, work / "run.log", work / "databases.txt"}};
  };
  const auto [export_kept, export_taken_out] =
      launches({"export", "E", exported, "--kind", "control-price", "--continue"});
  const auto [import_kept, import_taken_out] =
      launches({"import-headless", sample, projects + "/R", "--overwrite"});
  std::vector<Measured> commands{{"export", export_kept, export_taken_out, exported, {}, {}},
                                 {"re-import", import_kept, import_taken_out, {}, {}, {}}};

  const std::vector<Result> results = bench::AlternateFastestRuns<CommandRun, CommandRun>(
      {KeptAndTakenOut(commands[0]), KeptAndTakenOut(commands[1])});
  const std::string strace = FindStrace();
  for (std::size_t i = 0; i < commands.size(); ++i) {
    PrintTimes(commands[i], results[i]);
    if (strace.empty()) continue;
    fs::remove(commands[i].remove_before);
    const CallCounts kept = CountCalls(strace, commands[i].kept, work / "calls.txt");
    fs::remove(commands[i].remove_before);
    const CallCounts taken_out = CountCalls(strace, commands[i].taken_out, work / "calls.txt");
    PrintCalls(kept, taken_out);
  }
  if (strace.empty()) std::printf("no strace on the search path: the system calls are not counted\n");
  if (options.own_work) fs::remove_all(options.work);
  return 0;
}
