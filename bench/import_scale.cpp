// The import at scale: writes large exchange files with the sample builder and measures, in one run,
//  (a) the full headless import (Zj_XmlTb) of each file, in a child process whose peak resident
//      memory is read when it ends, and
//  (b) the floor: parsing the same file with pugixml and writing the rows the import wrote: for every
//      table of every database of the imported project, as many rows of as many columns with the
//      same values, inserted into a fresh database with one reused prepared statement, one
//      transaction per table. The values are read from the project before each table's timed part.
// Each import and each floor runs alternately, every file in every round, until their fastest runs
// settle (bench/child_run.h), and the fastest run counts (with the highest peak of the imports).
// It prints both times, their ratio, the import's peak memory against its limit (3 x the file size
// + 64 MiB), and the growth of the import time from a file of 1x to one of 4x the size.
//
//   import_scale [--units N] [--items N] [--quotas N] [--work DIR]
// Defaults: 20 units x 2,000 bill items x 3 quota rows, in a fresh folder under the temp folder.

#include <algorithm>
#include <array>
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
  bench::ChildUsage usage;
  if (!bench::MeasureInChild<FloorRun>([&] { return RunFloor(file, project, floor_dir); }, run, &usage))
    run = FloorRun{-1, 0, 0};
  run.cpu_seconds = usage.cpu_seconds;
  return run;
}

// One file to import: the sample written for it and the project its imports write.
struct ImportAtSize {
  const char* label;
  fs::path file;
  fs::path project;
};

ImportAtSize WriteFile(const Options& options, hostgen::SampleKind kind, int units, const char* label) {
  hostgen::SampleOptions sample;
  sample.kind = kind;
  sample.units = units;
  sample.items_per_unit = options.items;
  sample.quotas_per_item = options.quotas;
  ImportAtSize at{label, options.work / (std::string(label) + ".xml"), options.work / "用户文件" / label};
  hostgen::WriteSampleFile(at.file, sample);
  return at;
}

using Result = bench::MeasuredAndFloor<bench::ChildRun, FloorRun>;

bench::PieceAndFloor<bench::ChildRun, FloorRun> ImportAndFloor(const Options& options, const ImportAtSize& at) {
  return {[&options, &at] {
            fs::remove_all(at.project);
            return RunImport(options.work, at.file, at.project);
          },
          [&options, &at] { return RunFloorInChild(at.file, at.project, options.work / "floor"); }};
}

// Prints one file's figures and hands back the import's time.
double Report(const ImportAtSize& at, const Result& result) {
  const bench::ChildRun& run = result.measured;
  const FloorRun& floor = result.floor;
  const double mib = static_cast<double>(fs::file_size(at.file)) / (1024.0 * 1024.0);
  bench::PrintRunTimes(result);
  std::printf(
      "%-22s file %8.1f MiB  import %8.2f s  floor %8.2f s  ratio %5.2f (limit 1.50)  peak %8.1f MiB "
      "(limit %8.1f)%s\n",
      at.label, mib, run.seconds, floor.seconds, run.seconds / floor.seconds,
      static_cast<double>(run.peak_kib) / 1024.0, 3 * mib + 64, run.ok ? "" : "  [import process failed]");
  std::printf(
      "%-22s rows written %ld, cells %ld; cpu time: import %.2f s, floor %.2f s (with reading the rows)\n",
      "", floor.rows, floor.cells, run.cpu_seconds, floor.cpu_seconds);
  fs::remove(at.file);
  fs::remove_all(at.project);
  return run.seconds;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!bench::ParseScaleOptions(argc, argv, "import_scale", options)) return 2;
  hostgen::WriteHostInstallation(options.work);

  std::printf("%d units x %d bill items x %d quota rows\n", options.units, options.items, options.quotas);
  const int quarter = std::max(1, options.units / 4);
  const std::array<ImportAtSize, 3> files{
      WriteFile(options, hostgen::SampleKind::kControlPrice, quarter, "control-price 1/4"),
      WriteFile(options, hostgen::SampleKind::kTender, options.units, "tender"),
      WriteFile(options, hostgen::SampleKind::kControlPrice, options.units, "control-price")};
  const std::vector<Result> results = bench::AlternateFastestRuns<bench::ChildRun, FloorRun>(
      {ImportAndFloor(options, files[0]), ImportAndFloor(options, files[1]), ImportAndFloor(options, files[2])});
  const double small = Report(files[0], results[0]);
  Report(files[1], results[1]);
  const double full = Report(files[2], results[2]);
  std::printf("growth of the import from 1x to %.0fx the size: %.2f (limit 4.30)\n",
              static_cast<double>(options.units) / quarter, full / small);
  if (options.own_work) fs::remove_all(options.work);
  return 0;
}
