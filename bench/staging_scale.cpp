// The browse windows' load at scale: a large regional file (the sample builder's) and a national
// filing file of as many units, items and quota rows (the national sample builder's), each loaded by
// its browse window into a fresh staging database, in a child process, measured against
//   the floor: parsing the same file with pugixml and writing the rows the load wrote (every table of
//   the staging database, as many rows of as many columns with the same values, read back a block at a
//   time, untimed) into a fresh database with one reused prepared statement and one transaction per
//   table, in a child process as well.
// Each load and each floor runs alternately, both sizes in every round, until their fastest runs
// settle (bench/child_run.h), and the fastest run counts.
// It prints both times and their ratio, and the growth of the load time from a file of 1x to one of
// 4x the size; each also in processor time, which a shared machine's load disturbs less; and the peak
// resident memory and page faults of the load's and the floor's child processes (the highest of their
// runs), which the machine's load does not sway.
//
//   staging_scale [--units N] [--items N] [--quotas N] [--work DIR]
// Defaults: 20 units x 2,000 bill items x 3 quota rows, in a fresh folder under the temp folder.

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <utility>

#include "browse/regional_viewer.h"
#include "browse/national_viewer.h"
#include "staging/staging_folder.h"
#include "child_run.h"
#include "common/settings.h"
#include "hostgen/install/host_install.h"
#include "hostgen/samples/sample_national.h"
#include "hostgen/samples/sample_xml.h"
#include "platform/shared_folders/paths.h"
#include "platform/ui.h"
#include "row_copy_floor.h"
#include "scale_options.h"

namespace {

namespace fs = std::filesystem;

using Options = bench::ScaleOptions;

// The windows' messages and progress windows are not printed.
class QuietBackend : public platform::ui::DefaultBackend {
 public:
  void Show(const platform::ui::Prompt&) override {}
  void ShowStatus(const platform::ui::StatusView&) override {}
};

enum class Standard { kRegional, kNational };

struct LoadRun {
  double seconds = 0;
  double cpu_seconds = 0;
  bool ok = false;
  long peak_kib = 0;
  long page_faults = 0;
};

struct FloorRun : bench::CopyRun {
  long peak_kib = 0;
  long page_faults = 0;
};

// Runs `work` in a child process and gives its run with the child's peak resident memory and page
// faults; `failed` when the child gave no whole result.
template <class Run>
Run InChild(const std::function<Run()>& work, const Run& failed) {
  Run run = failed;
  bench::ChildUsage usage;
  if (!bench::MeasureInChild<Run>(work, run, &usage)) return failed;
  run.peak_kib = usage.peak_kib;
  run.page_faults = usage.page_faults;
  return run;
}

// Loads the file through the window and copies the staging database it wrote to `staged` (untimed).
template <class Window, class Load>
LoadRun LoadIn(Window& window, Load load, const fs::path& file, const fs::path& staged) {
  window.FormShow();
  LoadRun run;
  const bench::Stopwatch watch;
  load(window, file.string());
  run.seconds = watch.wall();
  run.cpu_seconds = watch.cpu();
  run.ok = window.LoadOk == 1;
  fs::copy_file(platform::ResolvePath(staging::StagingDbPath(window.StagingDir)), staged,
                fs::copy_options::overwrite_existing);
  return run;
}

LoadRun Load(Standard standard, const fs::path& file, const fs::path& staged) {
  if (standard == Standard::kNational) {
    browse::TFormReadZtb_Gb window;
    return LoadIn(
        window, [](browse::TFormReadZtb_Gb& gb, const std::string& path) { gb.LoadGbXml(path); }, file,
        staged);
  }
  browse::TFormReadZtb window;
  return LoadIn(
      window, [](browse::TFormReadZtb& ztb, const std::string& path) { ztb.OpenZtbFile(path, 0); }, file,
      staged);
}

// Parses the file and writes the staging database's rows into a fresh database, timing the parse and
// the writes.
bench::CopyRun RunFloor(const fs::path& file, const fs::path& database, const fs::path& floor_file) {
  const bench::Stopwatch watch;
  pugi::xml_document doc;
  if (!doc.load_file(file.c_str(), pugi::parse_default)) return {-1, -1, 0, 0};
  const double parse = watch.wall();
  const double parse_cpu = watch.cpu();
  fs::remove(floor_file);
  bench::CopyRun run = bench::CopyRowsTimed(database, floor_file);
  run.seconds += parse;
  run.cpu_seconds += parse_cpu;
  fs::remove(floor_file);
  return run;
}

fs::path WriteSample(const Options& options, Standard standard, int units, const std::string& label) {
  const fs::path file = options.work / (label + ".xml");
  if (standard == Standard::kNational) {
    hostgen::NationalSampleOptions sample;
    sample.units = units;
    sample.items_per_unit = options.items;
    sample.quotas_per_item = options.quotas;
    hostgen::WriteNationalSampleFile(file, sample);
  } else {
    hostgen::SampleOptions sample;
    sample.kind = hostgen::SampleKind::kBid;
    sample.units = units;
    sample.items_per_unit = options.items;
    sample.quotas_per_item = options.quotas;
    hostgen::WriteSampleFile(file, sample);
  }
  return file;
}

// One file to load: the sample, and the staging database its latest load left (the floor copies it).
struct LoadAtSize {
  std::string label;
  Standard standard;
  fs::path file;
  fs::path staged;
};

using Result = bench::MeasuredAndFloor<LoadRun, FloorRun>;

// Each in a child process of its own, so that both start from the same resident memory.
bench::PieceAndFloor<LoadRun, FloorRun> LoadAndFloor(const Options& options, const LoadAtSize& at) {
  return {[&at] { return InChild<LoadRun>([&] { return Load(at.standard, at.file, at.staged); }, LoadRun{}); },
          [&options, &at] {
            FloorRun failed;
            failed.seconds = -1;
            failed.cpu_seconds = -1;
            return InChild<FloorRun>(
                [&] {
                  FloorRun run;
                  static_cast<bench::CopyRun&>(run) = RunFloor(at.file, at.staged, options.work / "floor.db");
                  return run;
                },
                failed);
          }};
}

double MiB(long kib) { return static_cast<double>(kib) / 1024.0; }

// Prints one file's figures and hands back the load's run.
LoadRun Report(const LoadAtSize& at, const Result& result) {
  const LoadRun& load = result.measured;
  const FloorRun& floor = result.floor;
  const double mib = static_cast<double>(fs::file_size(at.file)) / (1024.0 * 1024.0);
  bench::PrintRunTimes(result);
  std::printf("%-20s file %8.1f MiB  load %8.2f s  floor %8.2f s  ratio %5.2f (limit 1.50)%s\n", at.label.c_str(),
              mib, load.seconds, floor.seconds, load.seconds / floor.seconds, load.ok ? "" : "  [load failed]");
  std::printf("%-20s processor time: load %8.2f s  floor %8.2f s  ratio %5.2f\n", "", load.cpu_seconds,
              floor.cpu_seconds, load.cpu_seconds / floor.cpu_seconds);
  std::printf("%-20s peak resident: load %7.1f MiB  floor %7.1f MiB  ratio %5.2f (limit 1.50)\n", "",
              MiB(load.peak_kib), MiB(floor.peak_kib),
              static_cast<double>(load.peak_kib) / static_cast<double>(floor.peak_kib));
  std::printf("%-20s page faults: load %ld  floor %ld  ratio %5.2f\n", "", load.page_faults, floor.page_faults,
              static_cast<double>(load.page_faults) / static_cast<double>(floor.page_faults));
  std::printf("%-20s rows written %ld, cells %ld\n", "", floor.rows, floor.cells);
  fs::remove(at.file);
  fs::remove(at.staged);
  return load;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!bench::ParseScaleOptions(argc, argv, "staging_scale", options)) return 2;
  hostgen::WriteHostInstallation(options.work);
  SetHostExeFolder(options.work.string());
  QuietBackend quiet;
  platform::ui::BackendScope scope(quiet);

  std::printf("%d units x %d bill items x %d quota rows\n", options.units, options.items, options.quotas);
  const int quarter = std::max(1, options.units / 4);
  for (const auto& [standard, name] : {std::pair{Standard::kRegional, std::string("regional")},
                                       std::pair{Standard::kNational, std::string("national")}}) {
    // A copy of the binding for the lambda: clang 14 does not capture structured bindings.
    const auto at_size = [&, standard = standard](int units, const std::string& label, const std::string& stem) {
      return LoadAtSize{label, standard, WriteSample(options, standard, units, stem),
                        options.work / (stem + "-staged.db")};
    };
    const std::array<LoadAtSize, 2> sizes{at_size(quarter, name + " 1/4", name + "-quarter"),
                                          at_size(options.units, name, name + "-full")};
    const std::vector<Result> results = bench::AlternateFastestRuns<LoadRun, FloorRun>(
        {LoadAndFloor(options, sizes[0]), LoadAndFloor(options, sizes[1])});
    const LoadRun small = Report(sizes[0], results[0]);
    const LoadRun full = Report(sizes[1], results[1]);
    std::printf("growth of the %s load from 1x to %.0fx the size: %.2f (limit 4.60), processor time %.2f\n",
                name.c_str(), static_cast<double>(options.units) / quarter, full.seconds / small.seconds,
                full.cpu_seconds / small.cpu_seconds);
  }
  if (options.own_work) fs::remove_all(options.work);
  return 0;
}
