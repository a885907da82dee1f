// The import at scale: writes large exchange files with the sample builder and measures, in one run,
//  (a) the full headless import (Zj_XmlTb) of each file, in a child process whose peak resident
//      memory is read when it ends, and
//  (b) the floor: parsing the same file with pugixml and writing the rows the import wrote: for every
//      table of every database of the imported project, as many rows of as many columns with the
//      same values, inserted into a fresh database with one reused prepared statement, one
//      transaction per table. The values are read from the project before each table's timed part.
// Each import and each floor runs alternately until their fastest runs settle (bench/child_run.h), and
// the fastest run counts (with the highest peak of the imports).
// It prints both times, their ratio, the import's peak memory against its limit (3 x the file size
// + 64 MiB), and the growth of the import time from a file of 1x to one of 4x the size.
//
//   import_scale [--units N] [--items N] [--quotas N] [--work DIR]
// Defaults: 20 units x 2,000 bill items x 3 quota rows, in a fresh folder under the temp folder.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "child_run.h"
#include "exports/exports.h"
#include "hostgen/install/host_install.h"
#include "hostgen/samples/sample_xml.h"
#include "platform/text.h"
#include "row_copy_floor.h"
#include "scale_options.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::Seconds;

using Options = bench::ScaleOptions;

// Runs Zj_XmlTb in a child process, so that its peak resident memory is the import's alone.
bench::ChildRun RunImport(const fs::path& root, const fs::path& file, const fs::path& project) {
  return bench::RunInChild([&] {
    std::string root_text = platform::Utf8ToCp936(root.string() + "/");
    std::string file_text = platform::Utf8ToCp936(file.string());
    std::string project_text = platform::Utf8ToCp936(project.string());
    Zj_XmlTb(0, root_text.c_str(), file_text.c_str(), project_text.c_str());
    return true;
  });
}

struct FloorRun {
  double seconds = 0;
  long rows = 0;
  long cells = 0;
  double cpu_seconds = 0;  // of the whole child, reading the project's rows included
};

// Parses the file, then writes every table of every database of the imported project into a fresh
// database of its own; only the reading of the project's rows is left out of the time.
FloorRun RunFloor(const fs::path& file, const fs::path& project, const fs::path& floor_dir) {
  FloorRun run;
  auto start = Clock::now();
  pugi::xml_document doc;
  if (!doc.load_file(file.c_str(), pugi::parse_default)) return {-1, 0, 0};
  run.seconds = Seconds(start);
  fs::remove_all(floor_dir);
  fs::create_directories(floor_dir);
  int databases = 0;
  for (const auto& entry : fs::recursive_directory_iterator(project)) {
    if (!entry.is_regular_file()) continue;
    const std::string extension = entry.path().extension().string();
    if (extension != ".DB" && extension != ".db") continue;
    const bench::CopyRun copy = bench::CopyRowsTimed(entry.path(), floor_dir / (std::to_string(databases++) + ".db"));
    run.seconds += copy.seconds;
    run.rows += copy.rows;
    run.cells += copy.cells;
  }
  fs::remove_all(floor_dir);
  return run;
}

// Runs the floor in a child process as well: the parent's heap then stays as small as it was, so that
// every import forked after it starts from the same resident memory.
FloorRun RunFloorInChild(const fs::path& file, const fs::path& project, const fs::path& floor_dir) {
  FloorRun run{-1, 0, 0};
  double cpu_seconds = 0;
  if (!bench::MeasureInChild<FloorRun>([&] { return RunFloor(file, project, floor_dir); }, run, &cpu_seconds))
    run = FloorRun{-1, 0, 0};
  run.cpu_seconds = cpu_seconds;
  return run;
}

struct Measure {
  double import_seconds;
  double floor_seconds;
};

Measure MeasureOne(const Options& options, hostgen::SampleKind kind, int units, const char* label) {
  hostgen::SampleOptions sample;
  sample.kind = kind;
  sample.units = units;
  sample.items_per_unit = options.items;
  sample.quotas_per_item = options.quotas;
  fs::path file = options.work / (std::string(label) + ".xml");
  hostgen::WriteSampleFile(file, sample);
  double mib = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
  fs::path project = options.work / "用户文件" / label;
  const auto [run, floor_run] = bench::AlternateFastestRuns<bench::ChildRun, FloorRun>(
      [&] {
        fs::remove_all(project);
        return RunImport(options.work, file, project);
      },
      [&] { return RunFloorInChild(file, project, options.work / "floor"); });
  double floor = floor_run.seconds;
  double limit_mib = 3 * mib + 64;
  double peak_mib = static_cast<double>(run.peak_kib) / 1024.0;
  std::printf(
      "%-22s file %8.1f MiB  import %8.2f s  floor %8.2f s  ratio %5.2f (limit 1.50)  peak %8.1f MiB "
      "(limit %8.1f)%s\n",
      label, mib, run.seconds, floor, run.seconds / floor, peak_mib, limit_mib,
      run.ok ? "" : "  [import process failed]");
  std::printf(
      "%-22s rows written %ld, cells %ld; cpu time: import %.2f s, floor %.2f s (with reading the rows)\n",
      "", floor_run.rows, floor_run.cells, run.cpu_seconds, floor_run.cpu_seconds);
  fs::remove(file);
  fs::remove_all(project);
  return {run.seconds, floor};
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!bench::ParseScaleOptions(argc, argv, "import_scale", options)) return 2;
  hostgen::WriteHostInstallation(options.work);

  std::printf("%d units x %d bill items x %d quota rows\n", options.units, options.items, options.quotas);
  // The small file goes first: run right after the large ones, it would find the memory they freed
  // still cheap to touch, and the growth would count that rather than the import.
  int quarter = std::max(1, options.units / 4);
  Measure small = MeasureOne(options, hostgen::SampleKind::kControlPrice, quarter, "control-price 1/4");
  MeasureOne(options, hostgen::SampleKind::kTender, options.units, "tender");
  Measure full = MeasureOne(options, hostgen::SampleKind::kControlPrice, options.units, "control-price");
  double growth = full.import_seconds / small.import_seconds;
  std::printf("growth of the import from 1x to %.0fx the size: %.2f (limit 4.30)\n",
              static_cast<double>(options.units) / quarter, growth);
  if (options.own_work) fs::remove_all(options.work);
  return 0;
}
