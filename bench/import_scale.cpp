// The import at scale: writes large exchange files with the sample builder and measures, in one run,
//  (a) the full headless import (Zj_XmlTb) of each file, in a child process whose peak resident
//      memory is read when it ends, and
//  (b) the floor: parsing the same file with pugixml and inserting one row per element of every unit
//      section into SQLite with a reused prepared statement, one transaction per section.
// It prints both times, their ratio, the import's peak memory against its limit (3 x the file size
// + 64 MiB), and the growth of the import time from a file of 1x to one of 4x the size.
//
//   import_scale [--units N] [--items N] [--quotas N] [--work DIR]
// Defaults: 20 units x 2,000 bill items x 3 quota rows, in a fresh folder under the temp folder.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "exports/exports.h"
#include "hostgen/host_install.h"
#include "hostgen/sample_xml.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
  int units = 20;
  int items = 2000;
  int quotas = 3;
  fs::path work;
};

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct ImportRun {
  double seconds = 0;
  long peak_kib = 0;
  bool ok = false;
};

// Runs Zj_XmlTb in a child process, so that its peak resident memory is the import's alone.
ImportRun RunImport(const fs::path& root, const fs::path& file, const fs::path& project) {
  ImportRun run;
  std::fflush(nullptr);  // the child must not print the parent's buffered lines again
  auto start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    std::string root_text = platform::Utf8ToCp936(root.string() + "/");
    std::string file_text = platform::Utf8ToCp936(file.string());
    std::string project_text = platform::Utf8ToCp936(project.string());
    Zj_XmlTb(0, root_text.c_str(), file_text.c_str(), project_text.c_str());
    std::fflush(nullptr);
    _exit(0);
  }
  int status = 0;
  struct rusage usage {};
  if (child > 0 && wait4(child, &status, 0, &usage) == child) {
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peak_kib = usage.ru_maxrss;
  }
  run.seconds = Seconds(start);
  return run;
}

// Parses the file and inserts one row per element below each unit section, binding up to 24
// attribute values; one transaction per section.
double RunFloor(const fs::path& file, const fs::path& database) {
  auto start = Clock::now();
  pugi::xml_document doc;
  if (!doc.load_file(file.c_str(), pugi::parse_default)) return -1;
  sqlite3* db = nullptr;
  fs::remove(database);
  sqlite3_open(database.c_str(), &db);
  std::string columns, marks;
  for (int i = 0; i < 24; ++i) {
    columns += (i ? ",c" : "c") + std::to_string(i);
    marks += i ? ",?" : "?";
  }
  sqlite3_exec(db, ("CREATE TABLE rows (section TEXT," + columns + ")").c_str(), nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, ("INSERT INTO rows VALUES (?," + marks + ")").c_str(), -1, &insert, nullptr);
  auto insert_tree = [&](auto& self, pugi::xml_node node, const char* section) -> void {
    for (pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      sqlite3_bind_text(insert, 1, section, -1, SQLITE_STATIC);
      int index = 2;
      for (pugi::xml_attribute attribute : child.attributes()) {
        if (index > 25) break;
        sqlite3_bind_text(insert, index++, attribute.value(), -1, SQLITE_STATIC);
      }
      sqlite3_step(insert);
      sqlite3_reset(insert);
      sqlite3_clear_bindings(insert);
      self(self, child, section);
    }
  };
  for (pugi::xml_node single : doc.document_element().children())
    for (pugi::xml_node unit : single.children())
      for (pugi::xml_node section : unit.children()) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        insert_tree(insert_tree, section, section.name());
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      }
  sqlite3_finalize(insert);
  sqlite3_close(db);
  return Seconds(start);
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
  ImportRun run = RunImport(options.work, file, project);
  double floor = RunFloor(file, options.work / "floor.db");
  double limit_mib = 3 * mib + 64;
  double peak_mib = static_cast<double>(run.peak_kib) / 1024.0;
  std::printf("%-22s file %8.1f MiB  import %8.2f s  floor %8.2f s  ratio %5.2f (limit 2.00)  peak %8.1f MiB "
              "(limit %8.1f)%s\n",
              label, mib, run.seconds, floor, run.seconds / floor, peak_mib, limit_mib,
              run.ok ? "" : "  [import process failed]");
  fs::remove(file);
  fs::remove_all(project);
  return {run.seconds, floor};
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--units") options.units = std::atoi(argv[i + 1]);
    else if (flag == "--items") options.items = std::atoi(argv[i + 1]);
    else if (flag == "--quotas") options.quotas = std::atoi(argv[i + 1]);
    else if (flag == "--work") options.work = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: import_scale [--units N] [--items N] [--quotas N] [--work DIR]\n");
      return 2;
    }
  }
  bool own_work = options.work.empty();
  if (own_work) options.work = fs::temp_directory_path() / ("kdxml-bench-" + std::to_string(getpid()));
  fs::create_directories(options.work);
  hostgen::WriteHostInstallation(options.work);

  std::printf("%d units x %d bill items x %d quota rows\n", options.units, options.items, options.quotas);
  MeasureOne(options, hostgen::SampleKind::kTender, options.units, "tender");
  Measure full = MeasureOne(options, hostgen::SampleKind::kControlPrice, options.units, "control-price");
  int quarter = std::max(1, options.units / 4);
  Measure small = MeasureOne(options, hostgen::SampleKind::kControlPrice, quarter, "control-price 1/4");
  double growth = full.import_seconds / small.import_seconds;
  std::printf("growth of the import from 1x to %.0fx the size: %.2f (limit 4.60)\n",
              static_cast<double>(options.units) / quarter, growth);
  if (own_work) fs::remove_all(options.work);
  return 0;
}
