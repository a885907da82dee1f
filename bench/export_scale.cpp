// The export at scale: a recalculated control-price project exported through the electronic-bid
// window as a bid and as a control-price file (the checks, the writing and the re-check of the written
// file), each in a child process with its peak resident memory, against the floor of what the job had
// to read and write:
//  - every table the job read, read as often as it read it (the data layer counts the reads while the
//    job runs), each read one prepared SELECT of every column stepped to its end;
//  - one pugixml parse of the written file and one save of that document.
// Each export and each floor runs alternately, the small project and the large one in every round, until
// their fastest runs settle (bench/child_run.h), and the fastest run counts (with the highest peak).
// It prints both times, their ratio (also of the CPU times), the peak memory against 3 x the written
// file + 64 MiB, and the growth of the job's time from a project of 1x to one of 4x the units.
//
//   export_scale [--units N] [--items N] [--quotas N] [--work DIR]
// Defaults: 20 units x 2,000 bill items x 3 quota rows, in a fresh folder under the temp folder.
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "bidform/bid_window.h"
#include "child_run.h"
#include "common/ini.h"
#include "common/settings.h"
#include "exports/exports.h"
#include "hostgen/install/host_install.h"
#include "platform/db/read_counts.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/ui_batch.h"
#include "recalculated_project.h"
#include "scale_options.h"
#include "table_reads.h"

namespace {

namespace fs = std::filesystem;
using platform::ui::BatchAnswer;
using platform::ui::PromptKind;
using platform::ui::StandingAnswer;

using Options = bench::ScaleOptions;

struct ExportKind {
  const char* label;
  const char* button;  // of the electronic-bid window, new standard
};
constexpr ExportKind kBid{"bid", "BitBtn1"};
constexpr ExportKind kControlPrice{"control-price", "BitBtn3"};


// The user of the export: default options, the target file, go on past questions, close the result
// windows, no five-point run.
std::vector<BatchAnswer> ExportAnswers(const fs::path& out) {
  return {StandingAnswer(PromptKind::kForm, "选择导出费用方式", true, {}, {"CheckBox1=1", "SpeedButton1"}),
          StandingAnswer(PromptKind::kForm, "TFormLoad", true, {}, {"CheckBox1=0", "SpeedButton1"}),
          StandingAnswer(PromptKind::kSaveFile, "", true, out.string()),
          StandingAnswer(PromptKind::kQuestion, "是否覆盖原有文件？", true),
          StandingAnswer(PromptKind::kQuestion, "是否继续导出", true),
          StandingAnswer(PromptKind::kQuestion, "五统一预检", false),
          StandingAnswer(PromptKind::kForm, "TFormChRe", true, {}, {"SpeedButton1"})};  // a report read, closed
}

// The control-price project as the host leaves it: imported, recalculated, and the bidder's archive
// keys a bid export asks for filled in as a user fills them.
fs::path MakeProject(const Options& options, int units, const std::string& number) {
  const fs::path project = bench::ImportRecalculatedProject(options, units, number);
  if (project.empty()) return {};
  const std::string archive = (project / "000.GC").string();
  IniWriteString(archive, "工程档案", "施工单位", "广西某建设有限公司");
  IniWriteString(archive, "工程档案", "工期要求", "365天");
  IniWriteString(archive, "工程档案", "项目经理", "张三");
  return project;
}

// The job through the window, its reads counted; the child's printing goes nowhere.
bool RunExport(const fs::path& root, const std::string& number, const ExportKind& kind, const fs::path& out,
               const fs::path& counts_file) {
  if (!std::freopen("/dev/null", "w", stdout)) return false;
  platform::ui::BatchBackend batch(ExportAnswers(out));
  platform::ui::BackendScope scope(batch);
  SetHostExeFolder(root.string());
  KdXml_InitVar(0, platform::Utf8ToCp936(root.string()).c_str());
  KdXml_RefreshVar("", "", platform::Utf8ToCp936(UserFilesDir).c_str(), platform::Utf8ToCp936(number).c_str(), "",
                   0);
  platform::db::CountTableReads(true);
  TFormPbLz window;
  window.RootFolder = root.string() + "/";
  window.host_is_v17 = true;
  window.FormShow();
  window.Find(kind.button).Click();
  platform::db::CountTableReads(false);
  bench::SaveCounts(counts_file, platform::db::CountedTableReads());
  return fs::exists(out);
}

// Every counted table read as often as the job read it, then the written file parsed and saved.
bool RunFloor(const platform::db::TableReadCounts& counts, const fs::path& written, const fs::path& copy) {
  std::map<std::string, sqlite3*> databases;
  bool ok = true;
  for (const auto& [key, reads] : counts) {
    sqlite3*& db = databases[key.first];
    if (!db && sqlite3_open_v2(key.first.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) ok = false;
    for (long i = 0; i < reads && db; ++i) {
      sqlite3_stmt* select = nullptr;
      const std::string sql = "SELECT * FROM \"" + key.second + "\"";
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr) != SQLITE_OK) {
        ok = false;
        break;
      }
      const int columns = sqlite3_column_count(select);
      while (sqlite3_step(select) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) sqlite3_column_text(select, c);
      }
      sqlite3_finalize(select);
    }
  }
  for (auto& entry : databases) sqlite3_close(entry.second);
  pugi::xml_document document;
  ok = ok && document.load_file(written.c_str()) && document.save_file(copy.c_str());
  return ok;
}

// One size's export: the project, the file it writes, and the reads its latest run counted (each
// floor reads what the export just before it read and wrote).
struct ExportAtSize {
  std::string number;
  const char* size;
  fs::path out;
  fs::path counts_file;
  platform::db::TableReadCounts counts;
};

using Pieces = bench::PieceAndFloor<bench::ChildRun, bench::ChildRun>;
using Result = bench::MeasuredAndFloor<bench::ChildRun, bench::ChildRun>;

Pieces ExportAndFloor(const Options& options, const ExportKind& kind, ExportAtSize& at) {
  return {[&options, &kind, &at] {
            fs::remove(at.out);
            const bench::ChildRun job =
                bench::RunInChild([&] { return RunExport(options.work, at.number, kind, at.out, at.counts_file); });
            at.counts = bench::LoadCounts(at.counts_file);
            return job;
          },
          [&options, &at] {
            return bench::RunInChild([&] { return RunFloor(at.counts, at.out, options.work / "floor-copy.xml"); });
          }};
}

// Prints one size's figures and hands back the export's time.
double Report(const ExportKind& kind, const ExportAtSize& at, const Result& result) {
  const bench::ChildRun& run = result.measured;
  const bench::ChildRun& floor = result.floor;
  long reads = 0;
  for (const auto& entry : at.counts) reads += entry.second;
  const double mib = fs::exists(at.out) ? static_cast<double>(fs::file_size(at.out)) / (1024.0 * 1024.0) : 0;
  bench::PrintRunTimes(result);
  std::printf(
      "%-14s %-4s file %7.1f MiB  export %8.2f s  floor %7.2f s  ratio %5.2f (limit 2.00)  peak %7.1f MiB "
      "(limit %7.1f)%s\n",
      kind.label, at.size, mib, run.seconds, floor.seconds, run.seconds / floor.seconds,
      static_cast<double>(run.peak_kib) / 1024.0, 3 * mib + 64, run.ok && floor.ok ? "" : "  [a run failed]");
  std::printf("%-19s tables read %zu, reads %ld; cpu: export %.2f s, floor %.2f s, ratio %.2f\n", "",
              at.counts.size(), reads, run.cpu_seconds, floor.cpu_seconds, run.cpu_seconds / floor.cpu_seconds);
  fs::remove(at.out);
  fs::remove(at.counts_file);
  return run.seconds;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!bench::ParseScaleOptions(argc, argv, "export_scale", options)) return 2;
  hostgen::WriteHostInstallation(options.work);

  std::printf("%d units x %d bill items x %d quota rows\n", options.units, options.items, options.quotas);
  const int quarter = std::max(1, options.units / 4);
  if (MakeProject(options, options.units, "full").empty() || MakeProject(options, quarter, "quarter").empty()) {
    std::fprintf(stderr, "export_scale: the control-price import of the sample failed\n");
    return 1;
  }
  for (const ExportKind& kind : {kBid, kControlPrice}) {
    const auto at_size = [&](const std::string& number, const char* size) {
      return ExportAtSize{number, size, options.work / (number + "-" + kind.label + ".xml"),
                          options.work / (number + "-reads.tsv"), {}};
    };
    std::array<ExportAtSize, 2> sizes{at_size("quarter", "1/4"), at_size("full", "1x")};
    const std::vector<Result> results = bench::AlternateFastestRuns<bench::ChildRun, bench::ChildRun>(
        {ExportAndFloor(options, kind, sizes[0]), ExportAndFloor(options, kind, sizes[1])});
    const double small = Report(kind, sizes[0], results[0]);
    const double full = Report(kind, sizes[1], results[1]);
    std::printf("%-14s growth from 1x to %.0fx the units: %.2f (limit 4.60)\n", kind.label,
                static_cast<double>(options.units) / quarter, full / small);
  }
  fs::remove(options.work / "floor-copy.xml");
  if (options.own_work) fs::remove_all(options.work);
  return 0;
}
