// The pre-check at scale: a large bid file and its tender (the sample builder's, every item of the one
// matching an item of the other), both loaded through the pre-check window's buttons, then a timed
// run of "开始预检" (the checks of the bid and the whole comparison), measured against
//   the floor: one indexed join per comparison (bill items, measure items, other items, provisional
//   materials, day work, fee standards, fee-summary lines, lump-sum measures) of the bid's rows with
//   the tender's rows of the same unit name and key, every column of every joined row read.
// Each pair runs in a child of its own, both sizes in every round, until the fastest pre-checks and the
// fastest floors settle (bench/child_run.h), and the fastest of each counts.
// It prints both times and their ratio, and the growth of the run from a pair of 1x to one of 4x the
// size (a run that scanned whole tables per row would grow with the square of the size); each pair
// in a child process of its own, with the processor time beside the wall time.
//
//   precheck_scale [--units N] [--items N] [--quotas N] [--work DIR]
// Defaults: 20 units x 2,000 bill items x 3 quota rows, in a fresh folder under the temp folder.
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "staging/staging_folder.h"
#include "child_run.h"
#include "common/settings.h"
#include "hostgen/install/host_install.h"
#include "hostgen/samples/sample_xml.h"
#include "platform/shared_folders/paths.h"
#include "platform/ui_batch.h"
#include "precheck/precheck_window.h"
#include "row_copy_floor.h"
#include "scale_options.h"

namespace {

namespace fs = std::filesystem;

using Options = bench::ScaleOptions;

// The rows one comparison matches: the table and the key columns besides the unit's name.
struct JoinedTable {
  const char* table;
  std::vector<const char*> key;
};

const std::vector<JoinedTable>& Comparisons() {
  static const std::vector<JoinedTable> comparisons = {
      {"清单表", {"编号"}},         {"措施表", {"编号"}},       {"其他项目", {"名称"}},
      {"甲方指定暂估价材料", {"名称"}}, {"计日工", {"编码"}},     {"取费标准", {"取费标准ID"}},
      {"费用汇总", {"取费标准ID", "序号"}}, {"其他措施", {"取费标准ID", "序号"}},
  };
  return comparisons;
}

// One comparison's join: every bid row with the first tender row (lowest rowid) of the same unit name
// and key, as the comparison takes only the first match.
std::string JoinText(const JoinedTable& comparison) {
  const std::string table = platform::db::QuoteIdentifier(comparison.table);
  std::string columns = "工程ID";
  std::string match = "f.工程ID=tu.工程ID";
  for (const char* column : comparison.key) {
    const std::string name = platform::db::QuoteIdentifier(column);
    columns += "," + name;
    match += " and f." + name + "=x." + name;
  }
  // CROSS JOIN keeps the bid's rows as the outer loop, so that the grouped tender side is searched by
  // an automatic index on the whole key; left to itself SQLite walks the tender keys and scans a
  // unit's bid rows for each, which grows with the square of a unit's rows.
  return "select x.*, y.* from bid." + table +
         " x cross join bid.工程项目 bu on bu.工程ID=x.工程ID cross join tender.工程项目 tu on "
         "tu.工程名称=bu.工程名称 cross join (select min(rowid) as first_row," +
         columns + " from tender." + table + " group by " + columns + ") f on " + match + " cross join tender." +
         table + " y on y.rowid=f.first_row order by x.Sort";
}

struct FloorRun {
  double seconds = 0;
  double cpu_seconds = 0;
  long rows = 0;
};

// The joins on one connection with both staging databases attached; SQLite indexes the grouped
// tender side on the join key for each of them.
FloorRun RunFloor(const fs::path& bid, const fs::path& tender) {
  FloorRun run;
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  for (const auto& [file, alias] : {std::pair{bid, "bid"}, std::pair{tender, "tender"}}) {
    sqlite3_stmt* attach = nullptr;
    sqlite3_prepare_v2(db, ("ATTACH ? AS " + std::string(alias)).c_str(), -1, &attach, nullptr);
    sqlite3_bind_text(attach, 1, file.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(attach);
    sqlite3_finalize(attach);
  }
  const bench::Stopwatch watch;
  for (const JoinedTable& comparison : Comparisons()) {
    const std::string sql = JoinText(comparison);
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "floor: %s\n", sqlite3_errmsg(db));
      continue;
    }
    const int columns = sqlite3_column_count(select);
    while (sqlite3_step(select) == SQLITE_ROW) {
      for (int i = 0; i < columns; ++i) sqlite3_column_text(select, i);
      ++run.rows;
    }
    sqlite3_finalize(select);
  }
  run.seconds = watch.wall();
  run.cpu_seconds = watch.cpu();
  sqlite3_close(db);
  return run;
}

// Answers the next open dialog with the file.
void AnswerOpenDialog(platform::ui::BatchBackend& batch, const fs::path& file) {
  platform::ui::BatchAnswer open;
  open.kind = platform::ui::PromptKind::kOpenFile;
  open.reply.accepted = true;
  open.reply.value = file.string();
  batch.Add(open);
}

fs::path WriteSample(const Options& options, hostgen::SampleKind kind, int units, const std::string& name) {
  hostgen::SampleOptions sample;
  sample.kind = kind;
  sample.units = units;
  sample.items_per_unit = options.items;
  sample.quotas_per_item = options.quotas;
  const fs::path file = options.work / name;
  hostgen::WriteSampleFile(file, sample);
  return file;
}

std::size_t Findings(checks::compare::ResultTables& tables) {
  std::size_t findings = 0;
  for (auto* table : {&tables.Dj, &tables.Js, &tables.Zh, &tables.QfW, &tables.FbW, &tables.CsW, &tables.QtW})
    findings += table->RecordCount();
  return findings;
}

// What one child process measured: the run of "开始预检" and its floor.
struct PairRun {
  double seconds = -1;
  double cpu_seconds = -1;
  bool ok = false;  // the run finished
  std::size_t findings = 0;
  FloorRun floor{-1, -1, 0};
};

// Loads both files through the window's buttons, times one run, then the floor on the staging
// databases the run read.
PairRun RunPair(const fs::path& bid, const fs::path& tender) {
  std::ostringstream shown;
  platform::ui::BatchBackend batch({}, shown);
  platform::ui::BackendScope scope(batch);

  PairRun pair;
  precheck::TFormZtbWty window;
  window.FormShow();
  AnswerOpenDialog(batch, bid);
  window.RzBitBtn1Click();
  AnswerOpenDialog(batch, tender);
  window.RzBitBtn2Click();
  const bench::Stopwatch watch;
  window.RzBitBtn3Click();
  pair.seconds = watch.wall();
  pair.cpu_seconds = watch.cpu();
  pair.ok = window.RzLabel5.visible;
  pair.findings = Findings(window.Tables);
  const fs::path bid_db = platform::ResolvePath(staging::StagingDbPath(window.BidViewer->StagingDir));
  const fs::path tender_db = platform::ResolvePath(staging::StagingDbPath(window.TenderViewer->StagingDir));
  window.FormClose();
  pair.floor = RunFloor(bid_db, tender_db);
  return pair;
}

// One size's pair of files and the runs made of it so far. The run and its floor share a child (the
// floor reads the staging databases the run wrote), so each pair is one child process of its own, and
// so the 1x and the 4x runs start from the same resident memory.
struct PairAtSize {
  const char* label;
  fs::path bid;
  fs::path tender;
  std::vector<PairRun> pairs;
  std::vector<FloorRun> floors;
};

PairAtSize WritePair(const Options& options, int units, const char* label, const std::string& stem) {
  return {label, WriteSample(options, hostgen::SampleKind::kBid, units, "bid-" + stem + ".gxtb"),
          WriteSample(options, hostgen::SampleKind::kTender, units, "tender-" + stem + ".gxzb"), {}, {}};
}

void RunPairInChild(PairAtSize& at) {
  PairRun pair;
  bench::MeasureInChild<PairRun>([&] { return RunPair(at.bid, at.tender); }, pair);
  at.pairs.push_back(pair);
  at.floors.push_back(pair.floor);
}

// Prints one size's figures (the fastest pre-check and the fastest floor, each taken on its own) and
// hands back the pre-check's run.
PairRun Report(const PairAtSize& at) {
  const auto result = bench::FastestOfEach(at.pairs, at.floors);
  const PairRun& pair = result.measured;
  const FloorRun& floor = result.floor;
  const double mib = static_cast<double>(fs::file_size(at.bid)) / (1024.0 * 1024.0);
  bench::PrintRunTimes(result);
  std::printf("%-14s bid %8.1f MiB  pre-check %8.2f s  floor %8.2f s  ratio %6.2f%s\n", at.label, mib, pair.seconds,
              floor.seconds, pair.seconds / floor.seconds, pair.ok ? "" : "  [the run did not finish]");
  std::printf("%-14s processor time: pre-check %8.2f s  floor %8.2f s  ratio %6.2f\n", "", pair.cpu_seconds,
              floor.cpu_seconds, pair.cpu_seconds / floor.cpu_seconds);
  std::printf("%-14s findings %zu, joined rows %ld\n", "", pair.findings, floor.rows);
  fs::remove(at.bid);
  fs::remove(at.tender);
  return pair;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!bench::ParseScaleOptions(argc, argv, "precheck_scale", options)) return 2;
  hostgen::WriteHostInstallation(options.work);
  SetHostExeFolder(options.work.string());

  std::printf("%d units x %d bill items x %d quota rows\n", options.units, options.items, options.quotas);
  const int quarter = std::max(1, options.units / 4);
  std::array<PairAtSize, 2> sizes{WritePair(options, quarter, "pair 1/4", "quarter"),
                                  WritePair(options, options.units, "pair", "full")};
  bench::RepeatUntilSettled(
      [&] {
        for (PairAtSize& at : sizes) RunPairInChild(at);
      },
      [&] {
        return std::all_of(sizes.begin(), sizes.end(), [](const PairAtSize& at) {
          return bench::Settled(at.pairs) && bench::Settled(at.floors);
        });
      });
  const PairRun small = Report(sizes[0]);
  const PairRun full = Report(sizes[1]);
  std::printf("growth of the pre-check from 1x to %.0fx the size: %.2f (limit 4.60), processor time %.2f\n",
              static_cast<double>(options.units) / quarter, full.seconds / small.seconds,
              full.cpu_seconds / small.cpu_seconds);
  if (options.own_work) fs::remove_all(options.work);
  return 0;
}
