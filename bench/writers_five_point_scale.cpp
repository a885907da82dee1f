// The section writers and the five-point pre-check at scale.
//
// (a) Writers: a control-price sample imported and recalculated as the host does (outside the
//     timing); then every unit's eleven sections written into one document, saved as the export job
//     saves it (each finished unit written to the file and dropped from memory). Against
//     the floor of what that work must do: every table the writers read, read once (one SELECT of
//     every column stepped to its end), and a document with the same elements and attributes built
//     with pugixml and saved.
// (b) Five-point pre-check: RunTenderBidPrecheck of a tender and a bid of the same size (the sample
//     builder's). Against the floor of parsing both files with pugixml, inserting the rows the pre-check
//     loaded into a fresh database in one transaction, and one indexed join per comparison pass.
// Each measured piece and its floor run alternately, both sizes in every round, each time in a child
// process of its own, until their fastest runs settle (bench/child_run.h), and the fastest run counts.
// It prints the times, their ratios, the peak memory against 3 x the
// largest file written or read + 64 MiB, and the growth of each from 1x to 4x the units.
//
//   writers_five_point_scale [--units N] [--items N] [--quotas N] [--work DIR]
// Defaults: 20 units x 2,000 bill items x 3 quota rows, in a fresh folder under the temp folder.
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "checks/five_point.h"
#include "checks/check_window.h"
#include "checks/scratch_store.h"
#include "child_run.h"
#include "common/settings.h"
#include "unitdata/unit_data.h"
#include "export/unit_sections.h"
#include "exports/exports.h"
#include "hostgen/install/host_install.h"
#include "hostgen/samples/sample_xml.h"
#include "platform/db/read_counts.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/ui_batch.h"
#include "platform/xml.h"
#include "recalculated_project.h"
#include "row_copy_floor.h"
#include "scale_options.h"
#include "table_reads.h"

namespace {

namespace fs = std::filesystem;

using Options = bench::ScaleOptions;

constexpr double kWritersLimit = 2.5;
constexpr double kPrecheckLimit = 2.0;
constexpr double kGrowthLimit = 4.6;

// What a measured child hands back.
struct Timed {
  double seconds = -1;
  double cpu_seconds = -1;
  long peak_kib = 0;
  long count = 0;  // tables read, rows joined or report lines: what the piece went through
  bool ok = false;
};

long PeakKib() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double Mib(double bytes) { return bytes / (1024.0 * 1024.0); }
double FileMib(const fs::path& file) { return fs::exists(file) ? Mib(static_cast<double>(fs::file_size(file))) : 0; }

struct Pair {
  Timed run;
  Timed floor;
};

// One run of a piece in a fresh child process, so that each run starts from the same resident memory.
Timed RunTimed(const std::function<Timed()>& work) {
  Timed run;
  if (!bench::MeasureInChild<Timed>(work, run)) run = Timed{};
  return run;
}

using Pieces = bench::PieceAndFloor<Timed, Timed>;
using Result = bench::MeasuredAndFloor<Timed, Timed>;

// A piece and its floor, each run in a fresh child.
Pieces InChildren(std::function<Timed()> run, std::function<Timed()> floor) {
  return {[run = std::move(run)] { return RunTimed(run); }, [floor = std::move(floor)] { return RunTimed(floor); }};
}

// The runs of both sizes of a piece, run alternately, both sizes in every round.
std::vector<Result> MeasureBothSizes(const Pieces& small, const Pieces& full) {
  return bench::AlternateFastestRuns<Timed, Timed>({small, full});
}

// ---- (a) the section writers ----

// The project's unit folders (those holding a work database), in name order.
std::vector<std::string> UnitFolders(const fs::path& project) {
  std::vector<std::string> units;
  for (const auto& entry : fs::directory_iterator(project)) {
    if (entry.is_directory() && fs::exists(entry.path() / "工程库.DB")) units.push_back(entry.path().filename());
  }
  std::sort(units.begin(), units.end());
  return units;
}

// The host's settings as an export finds them; the messages of a run go nowhere.
void EnterHost(const fs::path& root) {
  SetHostExeFolder(root.string());
  KdXml_InitVar(0, platform::Utf8ToCp936(root.string()).c_str());
  KdXml_RefreshVar("", "", platform::Utf8ToCp936(UserFilesDir).c_str(), "", "", 0);
}

// Every unit's sections, as a control-price export writes them, in one document saved to `out` one
// unit at a time, as the export job saves it.
bool WriteEveryUnit(const fs::path& root, const fs::path& project, const std::vector<std::string>& units,
                    const fs::path& out) {
  std::ostringstream shown;
  platform::ui::BatchBackend batch({}, shown);
  platform::ui::BackendScope scope(batch);
  try {
    const xml_export::ExportContext job =
        xml_export::MakeExportContext(root.string() + "/", ::BidFormMode::ControlPrice);
    platform::xml::Document document = platform::xml::Document::New();
    platform::xml::Node project_element = document.SetRoot("建设项目");
    platform::xml::DocumentFileWriter writer(document, out.string());
    for (const std::string& unit_no : units) {
      const auto unit = xml_export::PrepareExportUnit(job, project.string() + "\\" + unit_no);
      platform::xml::Node unit_element = project_element.AddChild("单位工程");
      unit_element.SetAttribute("工程名称", unit_no);
      if (!xml_export::WriteUnitSections(job, *unit, unit_element)) return false;
      writer.Flush(unit_element);  // as the export job does: a finished unit goes to the file and leaves memory
    }
    return writer.Finish();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "writers: %s\n", error.what());
    return false;
  }
}

void CopyElements(pugi::xml_node from, pugi::xml_node to) {
  for (pugi::xml_node child = from.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    pugi::xml_node copy = to.append_child(child.name());
    for (pugi::xml_attribute attribute : child.attributes())
      copy.append_attribute(attribute.name()).set_value(attribute.value());
    CopyElements(child, copy);
  }
}

// Every table the writers read, read once; then a document of the written file's elements and
// attributes built and saved. The written file is parsed outside the timing.
Timed RunWritersFloor(const platform::db::TableReadCounts& tables, const fs::path& written, const fs::path& copy) {
  Timed timed;
  pugi::xml_document source;
  if (!source.load_file(written.c_str())) return timed;
  std::map<std::string, sqlite3*> databases;
  timed.ok = true;
  const bench::Stopwatch watch;
  for (const auto& [key, reads] : tables) {
    sqlite3*& db = databases[key.first];
    if (!db && sqlite3_open_v2(key.first.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) timed.ok = false;
    sqlite3_stmt* select = nullptr;
    const std::string sql = "SELECT * FROM " + platform::db::QuoteIdentifier(key.second);
    if (!db || sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr) != SQLITE_OK) {
      timed.ok = false;
      continue;
    }
    const int columns = sqlite3_column_count(select);
    while (sqlite3_step(select) == SQLITE_ROW) {
      for (int c = 0; c < columns; ++c) sqlite3_column_text(select, c);
    }
    sqlite3_finalize(select);
  }
  pugi::xml_document document;
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version").set_value("1.0");
  declaration.append_attribute("encoding").set_value("UTF-8");
  CopyElements(source, document);
  timed.ok = document.save_file(copy.c_str(), "  ", pugi::format_indent, pugi::encoding_utf8) && timed.ok;
  timed.seconds = watch.wall();
  timed.cpu_seconds = watch.cpu();
  timed.count = static_cast<long>(tables.size());
  for (auto& entry : databases) sqlite3_close(entry.second);
  return timed;
}

// One size's project for the writers: its units, the file the runs write, and the tables a run reads.
struct WritersAtSize {
  const char* size;
  fs::path project;
  std::vector<std::string> units;
  fs::path out;
  platform::db::TableReadCounts tables;
};

WritersAtSize PrepareWriters(const Options& options, const fs::path& project, const char* size, const std::string& stem) {
  WritersAtSize at{size, project, UnitFolders(project), options.work / ("writers-" + stem + ".xml"), {}};
  const fs::path tables_file = options.work / "writers-reads.tsv";
  // The tables read, counted in a run of their own so that the counting costs the measured runs nothing.
  bench::RunInChild([&] {
    EnterHost(options.work);
    platform::db::CountTableReads(true);
    const bool ok = WriteEveryUnit(options.work, at.project, at.units, options.work / "writers-counted.xml");
    platform::db::CountTableReads(false);
    bench::SaveCounts(tables_file, platform::db::CountedTableReads());
    return ok;
  });
  at.tables = bench::LoadCounts(tables_file);
  fs::remove(tables_file);
  fs::remove(options.work / "writers-counted.xml");
  return at;
}

// Each floor parses the file the run just before it wrote.
Pieces WritersAndFloor(const Options& options, const WritersAtSize& at) {
  return InChildren(
      [&options, &at] {
        EnterHost(options.work);
        Timed timed;
        const bench::Stopwatch watch;
        timed.ok = WriteEveryUnit(options.work, at.project, at.units, at.out);
        timed.seconds = watch.wall();
        timed.cpu_seconds = watch.cpu();
        timed.peak_kib = PeakKib();
        return timed;
      },
      [&options, &at] { return RunWritersFloor(at.tables, at.out, options.work / "writers-floor.xml"); });
}

// Prints one size's figures and hands back its fastest runs.
Pair ReportWriters(const WritersAtSize& at, const Result& result) {
  const Pair pair{result.measured, result.floor};
  bench::PrintRunTimes(result);
  const double mib = FileMib(at.out);
  std::printf("writers   %-4s file %7.1f MiB  write %7.2f s  floor %7.2f s  ratio %5.2f (limit %.2f)  peak %7.1f MiB "
              "(limit %7.1f)%s\n",
              at.size, mib, pair.run.seconds, pair.floor.seconds, pair.run.seconds / pair.floor.seconds, kWritersLimit,
              static_cast<double>(pair.run.peak_kib) / 1024.0, 3 * mib + 64,
              pair.run.ok && pair.floor.ok ? "" : "  [a run failed]");
  std::printf("%-14s processor time: write %7.2f s  floor %7.2f s  ratio %5.2f;  %zu units, %ld tables read\n", "",
              pair.run.cpu_seconds, pair.floor.cpu_seconds, pair.run.cpu_seconds / pair.floor.cpu_seconds,
              at.units.size(), pair.floor.count);
  fs::remove(at.out);
  return pair;
}

// ---- (b) the five-point pre-check ----

fs::path WriteSample(const Options& options, hostgen::SampleKind kind, int units, const std::string& name) {
  const fs::path file = options.work / name;
  bench::RunInChild([&] {
    hostgen::SampleOptions sample;
    sample.kind = kind;
    sample.units = units;
    sample.items_per_unit = options.items;
    sample.quotas_per_item = options.quotas;
    hostgen::WriteSampleFile(file, sample);
    return true;
  });
  return file;
}

// The rows one pre-check run loads, as the floor inserts them again.
struct LoadedRows {
  std::vector<checks::ComparisonRow> tender;
  std::vector<checks::ComparisonRow> bid;
  std::vector<checks::FactRow> facts;
};

bool LoadRows(const fs::path& tender, const fs::path& bid, LoadedRows& rows) {
  std::ostringstream shown;
  platform::ui::BatchBackend batch({}, shown);
  platform::ui::BackendScope scope(batch);
  checks::FivePointRun run;
  run.SkipEvaluationMaterials = 1;
  if (!run.CreateScratchTables() || !run.ImportTenderFile(tender.string(), checks::kTenderTag) ||
      !run.ImportTenderFile(bid.string(), checks::kBidTag))
    return false;
  rows.tender = checks::ReadComparisonRows(run.FDZtb, checks::kTenderTag);
  rows.bid = checks::ReadComparisonRows(run.FDZtb, checks::kBidTag);
  rows.facts = checks::ReadFactRows(run.FDZtb);
  return true;
}

void Bind(sqlite3_stmt* insert, int column, const platform::db::Value& value) {
  if (value.is_int()) {
    sqlite3_bind_int64(insert, column, value.as_int64());
  } else if (value.is_double()) {
    sqlite3_bind_double(insert, column, value.as_double());
  } else if (value.is_text()) {
    sqlite3_bind_text(insert, column, std::get<std::string>(value.storage()).c_str(), -1, SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_null(insert, column);
  }
}

void Exec(sqlite3* db, const std::string& sql) { sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

void InsertComparisonRows(sqlite3* db, const char* table, const std::vector<checks::ComparisonRow>& rows) {
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     (std::string("INSERT INTO ") + table +
                      " (工程名称, 序号, 编码, 名称, 单位, 工程量, 费用类别, 标志, 清单) VALUES (?,?,?,?,?,?,?,?,?)")
                         .c_str(),
                     -1, &insert, nullptr);
  for (const checks::ComparisonRow& row : rows) {
    int column = 0;
    for (const std::string* text : {&row.project, &row.seq, &row.code, &row.name, &row.unit})
      sqlite3_bind_text(insert, ++column, text->c_str(), -1, SQLITE_STATIC);
    Bind(insert, ++column, row.quantity);
    Bind(insert, ++column, row.category);
    sqlite3_bind_text(insert, ++column, row.mark.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, ++column, row.section.c_str(), -1, SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
}

void InsertFactRows(sqlite3* db, const std::vector<checks::FactRow>& rows) {
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO Tmp_XmInfo (文件类型, 名称, 标志) VALUES (?,?,?)", -1, &insert, nullptr);
  for (const checks::FactRow& row : rows) {
    sqlite3_bind_int64(insert, 1, row.file_type);
    sqlite3_bind_text(insert, 2, row.name.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, row.mark.c_str(), -1, SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
}

// One join per comparison pass of the pre-check: each side's rows of the pass looked up in the other
// side by the pass's key, through an index on that key.
const std::vector<std::string>& ComparisonJoins() {
  static const std::vector<std::string> joins = {
      // bill items, measures and fee-summary rows by code, both ways
      "select * from zbf t left join tbf b on b.工程名称=t.工程名称 and b.清单=t.清单 and b.编码=t.编码",
      "select * from tbf b left join zbf t on t.工程名称=b.工程名称 and t.清单=b.清单 and t.编码=b.编码",
      // other items and day work by name, both ways
      "select * from zbf t left join tbf b on b.工程名称=t.工程名称 and b.标志=t.标志 and b.名称=t.名称 "
      "where t.清单='其他项目'",
      "select * from tbf b left join zbf t on t.工程名称=b.工程名称 and t.标志=b.标志 and t.名称=b.名称 "
      "where b.清单='其他项目'",
      "select * from zbf t left join tbf b on b.工程名称=t.工程名称 and b.标志=t.标志 and b.名称=t.名称 "
      "where t.清单='计日工'",
      "select * from tbf b left join zbf t on t.工程名称=b.工程名称 and t.标志=b.标志 and t.名称=b.名称 "
      "where b.清单='计日工'",
      // fee rates
      "select * from tbf b join zbf t on t.工程名称=b.工程名称 and t.标志=b.标志 and t.名称=b.名称 and "
      "t.清单=b.清单 where b.标志='费率检查'",
      // project facts
      "select * from Tmp_XmInfo t left join Tmp_XmInfo b on b.名称=t.名称 and b.标志<>t.标志 where t.标志='zbf'",
  };
  return joins;
}

Timed RunPrecheckFloor(const fs::path& tender, const fs::path& bid, const LoadedRows& rows) {
  Timed timed;
  const bench::Stopwatch watch;
  pugi::xml_document tender_document;
  pugi::xml_document bid_document;
  timed.ok = tender_document.load_file(tender.c_str()) && bid_document.load_file(bid.c_str());
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  const char* columns = "(Sort, 工程名称, 序号, 编码, 名称, 单位, 工程量, 费用类别, 标志, 清单)";
  Exec(db, std::string("create table zbf ") + columns);
  Exec(db, std::string("create table tbf ") + columns);
  Exec(db, "create table Tmp_XmInfo (Sort, 文件类型, 名称, 标志)");
  Exec(db, "begin");
  InsertComparisonRows(db, "zbf", rows.tender);
  InsertComparisonRows(db, "tbf", rows.bid);
  InsertFactRows(db, rows.facts);
  Exec(db, "commit");
  for (const char* table : {"zbf", "tbf"}) {
    Exec(db, std::string("create index ") + table + "_code on " + table + " (工程名称, 清单, 编码)");
    Exec(db, std::string("create index ") + table + "_name on " + table + " (工程名称, 标志, 名称)");
  }
  Exec(db, "create index facts_name on Tmp_XmInfo (名称)");
  for (const std::string& sql : ComparisonJoins()) {
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "floor: %s\n", sqlite3_errmsg(db));
      timed.ok = false;
      continue;
    }
    const int count = sqlite3_column_count(select);
    while (sqlite3_step(select) == SQLITE_ROW) {
      for (int i = 0; i < count; ++i) sqlite3_column_text(select, i);
      ++timed.count;
    }
    sqlite3_finalize(select);
  }
  sqlite3_close(db);
  timed.seconds = watch.wall();
  timed.cpu_seconds = watch.cpu();
  return timed;
}

long LineCount(const std::string& text) {
  return static_cast<long>(std::count(text.begin(), text.end(), '\n')) + (text.empty() ? 0 : 1);
}

// One size's pair of files for the pre-check.
struct PrecheckAtSize {
  const char* size;
  fs::path tender;
  fs::path bid;
};

PrecheckAtSize PreparePrecheck(const Options& options, int units, const char* size, const std::string& stem) {
  return {size, WriteSample(options, hostgen::SampleKind::kTender, units, "tender-" + stem + ".gxzb"),
          WriteSample(options, hostgen::SampleKind::kBid, units, "bid-" + stem + ".gxtb")};
}

Pieces PrecheckAndFloor(const PrecheckAtSize& at) {
  return InChildren(
      [&at] {
        std::ostringstream shown;
        platform::ui::BatchBackend batch({}, shown);
        platform::ui::BackendScope scope(batch);
        Timed timed;
        std::string report;
        const bench::Stopwatch watch;
        {
          TFormCheck window;  // the caller makes a fresh window for each run and frees it after
          timed.ok = window.RunTenderBidPrecheck(at.tender.string(), at.bid.string(), report);
        }
        timed.seconds = watch.wall();
        timed.cpu_seconds = watch.cpu();
        timed.peak_kib = PeakKib();
        timed.count = LineCount(report);
        return timed;
      },
      [&at] {
        LoadedRows rows;
        if (!LoadRows(at.tender, at.bid, rows)) return Timed{};
        return RunPrecheckFloor(at.tender, at.bid, rows);
      });
}

// Prints one size's figures and hands back its fastest runs.
Pair ReportPrecheck(const PrecheckAtSize& at, const Result& result) {
  const Pair pair{result.measured, result.floor};
  bench::PrintRunTimes(result);
  const double mib = std::max(FileMib(at.tender), FileMib(at.bid));
  std::printf("pre-check %-4s file %7.1f MiB  check %7.2f s  floor %7.2f s  ratio %5.2f (limit %.2f)  peak %7.1f MiB "
              "(limit %7.1f)%s\n",
              at.size, mib, pair.run.seconds, pair.floor.seconds, pair.run.seconds / pair.floor.seconds, kPrecheckLimit,
              static_cast<double>(pair.run.peak_kib) / 1024.0, 3 * mib + 64,
              pair.run.ok && pair.floor.ok ? "" : "  [a run failed]");
  std::printf("%-14s processor time: check %7.2f s  floor %7.2f s  ratio %5.2f;  report lines %ld, joined rows %ld\n",
              "", pair.run.cpu_seconds, pair.floor.cpu_seconds, pair.run.cpu_seconds / pair.floor.cpu_seconds,
              pair.run.count, pair.floor.count);
  fs::remove(at.tender);
  fs::remove(at.bid);
  return pair;
}

void PrintGrowth(const char* what, const Pair& full, const Pair& small, int factor) {
  std::printf("%-9s growth from 1x to %dx the units: %.2f (limit %.2f), processor time %.2f\n", what, factor,
              full.run.seconds / small.run.seconds, kGrowthLimit, full.run.cpu_seconds / small.run.cpu_seconds);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!bench::ParseScaleOptions(argc, argv, "writers_five_point_scale", options)) return 2;
  hostgen::WriteHostInstallation(options.work);

  std::printf("%d units x %d bill items x %d quota rows\n", options.units, options.items, options.quotas);
  const int quarter = std::max(1, options.units / 4);
  const int factor = options.units / quarter;
  const fs::path full_project = bench::ImportRecalculatedProject(options, options.units, "full");
  const fs::path quarter_project = bench::ImportRecalculatedProject(options, quarter, "quarter");
  if (full_project.empty() || quarter_project.empty()) {
    std::fprintf(stderr, "writers_five_point_scale: the control-price import of the sample failed\n");
    return 1;
  }
  const std::array<WritersAtSize, 2> projects{PrepareWriters(options, quarter_project, "1/4", "quarter"),
                                               PrepareWriters(options, full_project, "1x", "full")};
  const std::vector<Result> writers =
      MeasureBothSizes(WritersAndFloor(options, projects[0]), WritersAndFloor(options, projects[1]));
  const Pair writers_small = ReportWriters(projects[0], writers[0]);
  const Pair writers_full = ReportWriters(projects[1], writers[1]);
  PrintGrowth("writers", writers_full, writers_small, factor);
  fs::remove(options.work / "writers-floor.xml");

  const std::array<PrecheckAtSize, 2> pairs{PreparePrecheck(options, quarter, "1/4", "quarter"),
                                            PreparePrecheck(options, options.units, "1x", "full")};
  const std::vector<Result> checks = MeasureBothSizes(PrecheckAndFloor(pairs[0]), PrecheckAndFloor(pairs[1]));
  const Pair check_small = ReportPrecheck(pairs[0], checks[0]);
  const Pair check_full = ReportPrecheck(pairs[1], checks[1]);
  PrintGrowth("pre-check", check_full, check_small, factor);
  if (options.own_work) fs::remove_all(options.work);
  return 0;
}
