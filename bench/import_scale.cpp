// The import at scale: writes large exchange files with the sample builder and measures, in one run,
//  (a) the full headless import (Zj_XmlTb) of each file, in a child process whose peak resident
//      memory is read when it ends, and
//  (b) the floor: parsing the same file with pugixml and writing the rows the import wrote: for every
//      table of every database of the imported project, as many rows of as many columns with the
//      same values, inserted into a fresh database with one reused prepared statement, one
//      transaction per table. The values are read from the project before each table's timed part.
// It prints both times, their ratio, the import's peak memory against its limit (3 x the file size
// + 64 MiB), and the growth of the import time from a file of 1x to one of 4x the size.
//
//   import_scale [--units N] [--items N] [--quotas N] [--work DIR]
// Defaults: 20 units x 2,000 bill items x 3 quota rows, in a fresh folder under the temp folder.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "child_run.h"
#include "exports/exports.h"
#include "hostgen/host_install.h"
#include "hostgen/sample_xml.h"
#include "platform/db/connection.h"
#include "platform/text.h"
#include "scale_options.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using platform::db::QuoteIdentifier;

using Options = bench::ScaleOptions;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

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

// A stored value as SQLite gives it back: its type and its bytes (a number in its binary form).
struct StoredValue {
  int type = SQLITE_NULL;
  std::int64_t integer = 0;
  double real = 0;
  std::string bytes;
};

struct StoredTable {
  std::string name;
  int columns = 0;
  std::vector<std::vector<StoredValue>> rows;
};

std::vector<std::string> TableNames(sqlite3* db) {
  std::vector<std::string> names;
  sqlite3_stmt* list = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
                     -1, &list, nullptr);
  while (sqlite3_step(list) == SQLITE_ROW)
    names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
  sqlite3_finalize(list);
  return names;
}

StoredTable ReadTable(sqlite3* db, const std::string& name) {
  StoredTable table{name, 0, {}};
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, ("SELECT * FROM " + QuoteIdentifier(name)).c_str(), -1, &select, nullptr);
  table.columns = sqlite3_column_count(select);
  while (sqlite3_step(select) == SQLITE_ROW) {
    auto& row = table.rows.emplace_back(static_cast<size_t>(table.columns));
    for (int i = 0; i < table.columns; ++i) {
      StoredValue& value = row[static_cast<size_t>(i)];
      value.type = sqlite3_column_type(select, i);
      if (value.type == SQLITE_INTEGER) value.integer = sqlite3_column_int64(select, i);
      if (value.type == SQLITE_FLOAT) value.real = sqlite3_column_double(select, i);
      if (value.type == SQLITE_TEXT || value.type == SQLITE_BLOB) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(select, i));
        value.bytes.assign(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(select, i)));
      }
    }
  }
  sqlite3_finalize(select);
  return table;
}

// Writes the rows into a table of as many columns (no declared types, so nothing is converted), in one
// transaction with one prepared statement.
void WriteTable(sqlite3* db, const StoredTable& table) {
  std::string columns, marks;
  for (int i = 0; i < table.columns; ++i) {
    columns += (i ? ",c" : "c") + std::to_string(i);
    marks += i ? ",?" : "?";
  }
  sqlite3_exec(db, ("CREATE TABLE " + QuoteIdentifier(table.name) + " (" + columns + ")").c_str(), nullptr,
               nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, ("INSERT INTO " + QuoteIdentifier(table.name) + " VALUES (" + marks + ")").c_str(),
                     -1, &insert, nullptr);
  for (const auto& row : table.rows) {
    for (int i = 0; i < table.columns; ++i) {
      const StoredValue& value = row[static_cast<size_t>(i)];
      switch (value.type) {
        case SQLITE_INTEGER:
          sqlite3_bind_int64(insert, i + 1, value.integer);
          break;
        case SQLITE_FLOAT:
          sqlite3_bind_double(insert, i + 1, value.real);
          break;
        case SQLITE_TEXT:
          sqlite3_bind_text64(insert, i + 1, value.bytes.data(), value.bytes.size(), SQLITE_STATIC,
                              SQLITE_UTF8);
          break;
        case SQLITE_BLOB:
          sqlite3_bind_blob64(insert, i + 1, value.bytes.data(), value.bytes.size(), SQLITE_STATIC);
          break;
        default:
          sqlite3_bind_null(insert, i + 1);
      }
    }
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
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
  double untimed = 0;
  auto start = Clock::now();
  pugi::xml_document doc;
  if (!doc.load_file(file.c_str(), pugi::parse_default)) return {-1, 0, 0};
  fs::remove_all(floor_dir);
  fs::create_directories(floor_dir);
  int databases = 0;
  for (const auto& entry : fs::recursive_directory_iterator(project)) {
    if (!entry.is_regular_file()) continue;
    const std::string extension = entry.path().extension().string();
    if (extension != ".DB" && extension != ".db") continue;
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    auto read_start = Clock::now();
    sqlite3_open_v2(entry.path().c_str(), &source, SQLITE_OPEN_READONLY, nullptr);
    const auto names = TableNames(source);
    untimed += Seconds(read_start);
    sqlite3_open((floor_dir / (std::to_string(databases++) + ".db")).c_str(), &target);
    sqlite3_exec(target, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);  // the import's cache
    for (const auto& name : names) {
      read_start = Clock::now();
      StoredTable table = ReadTable(source, name);
      untimed += Seconds(read_start);
      run.rows += static_cast<long>(table.rows.size());
      run.cells += static_cast<long>(table.rows.size()) * table.columns;
      WriteTable(target, table);
    }
    sqlite3_close(target);
    sqlite3_close(source);
  }
  run.seconds = Seconds(start) - untimed;
  fs::remove_all(floor_dir);
  return run;
}

// Runs the floor in a child process as well: the parent's heap then stays as small as it was, so that
// every import forked after it starts from the same resident memory.
FloorRun RunFloorInChild(const fs::path& file, const fs::path& project, const fs::path& floor_dir) {
  FloorRun run{-1, 0, 0};
  int channel[2];
  if (pipe(channel) != 0) return run;
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    FloorRun measured = RunFloor(file, project, floor_dir);
    ssize_t written = write(channel[1], &measured, sizeof measured);
    _exit(written == sizeof measured ? 0 : 1);
  }
  close(channel[1]);
  if (child > 0 && read(channel[0], &run, sizeof run) != sizeof run) run = FloorRun{-1, 0, 0};
  close(channel[0]);
  struct rusage usage {};
  if (child > 0 && wait4(child, nullptr, 0, &usage) == child) run.cpu_seconds = bench::CpuSeconds(usage);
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
  fs::remove_all(project);
  bench::ChildRun run = RunImport(options.work, file, project);
  FloorRun floor_run = RunFloorInChild(file, project, options.work / "floor");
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
  MeasureOne(options, hostgen::SampleKind::kTender, options.units, "tender");
  Measure full = MeasureOne(options, hostgen::SampleKind::kControlPrice, options.units, "control-price");
  int quarter = std::max(1, options.units / 4);
  Measure small = MeasureOne(options, hostgen::SampleKind::kControlPrice, quarter, "control-price 1/4");
  double growth = full.import_seconds / small.import_seconds;
  std::printf("growth of the import from 1x to %.0fx the size: %.2f (limit 4.30)\n",
              static_cast<double>(options.units) / quarter, growth);
  if (options.own_work) fs::remove_all(options.work);
  return 0;
}
