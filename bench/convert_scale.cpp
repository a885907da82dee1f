// The conversion at scale: upgrades and pricing of whole projects against what plain SQLite needs for
// the same rows, each run in a child process with its peak resident memory.
//  (a) upgrade: an old V16 project (make-project) upgraded in place through the conversion window for a
//      V16 host under the national quantity rule; floor: the same project copied table by table with
//      plain SQLite, per unit in one transaction: the new layout created, INSERT ... SELECT of the
//      columns both layouts have, the old table dropped and the new one renamed;
//  (b) pricing: a tender sample imported through the window road, then priced from the packed
//      control-price import of the same sample; floor: the same archive unpacked with 7z, then per unit
//      in one transaction the same quota rows inserted into 清单表 and 措施表 and 工料机 and every
//      专业_/单价_ table copied from the archive unit.
// Each job and each floor runs alternately on a fresh copy of its project, both sizes in every round,
// until their fastest runs settle (bench/child_run.h), and the fastest run counts (with the highest
// peak).
// It prints both times, their ratio, the peak memory (the archiver's included) against 64 MiB + 3 x the
// largest unit work database the job read or wrote, and the growth of each time from 1x to 4x the units.
//
//   convert_scale [--units N] [--items N] [--quotas N] [--work DIR]
// Defaults: 20 units x 2,000 bill items x 3 quota rows, in a fresh folder under the temp folder.
#include <sqlite3.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "child_run.h"
#include "scale_options.h"
#include "common/settings.h"
#include "conversion/archive.h"
#include "conversion/layouts.h"
#include "conversion/conversion_window.h"
#include "conversion/pricing.h"
#include "exports/exports.h"
#include "hostgen/install/host_install.h"
#include "hostgen/projects/old_project.h"
#include "hostgen/projects/project_archive.h"
#include "hostgen/samples/sample_xml.h"
#include "platform/db/connection.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/ui_batch.h"

namespace {

namespace fs = std::filesystem;
using platform::db::QuoteIdentifier;
using platform::ui::BatchAnswer;

using Options = bench::ScaleOptions;

BatchAnswer Answer(platform::ui::PromptKind kind, std::string match, std::string value) {
  BatchAnswer answer;
  answer.kind = kind;
  answer.match = std::move(match);
  answer.reply.accepted = true;
  answer.reply.answer = platform::ui::Answer::kOk;
  if (kind == platform::ui::PromptKind::kForm)
    answer.reply.actions = {std::move(value)};
  else
    answer.reply.value = std::move(value);
  return answer;
}

// The host's settings as the host declares them when it loads the library.
void LoadHost(const fs::path& root) {
  SetHostExeFolder(root.string());
  KdXml_InitVar(0, platform::Utf8ToCp936(root.string()).c_str());
  KdXml_RefreshVar("", "", platform::Utf8ToCp936(UserFilesDir).c_str(), "", "", 0);
}

std::vector<fs::path> UnitDatabases(const fs::path& project) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(project))
    if (entry.is_regular_file() && entry.path().filename() == "工程库.DB" && entry.path().parent_path() != project)
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

double LargestMiB(const std::vector<fs::path>& files) {
  std::uintmax_t largest = 0;
  for (const auto& file : files) largest = std::max(largest, fs::file_size(file));
  return static_cast<double>(largest) / (1024.0 * 1024.0);
}

void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "floor: %s: %s\n", sql.substr(0, 80).c_str(), error ? error : "");
    sqlite3_free(error);
  }
}

std::vector<std::string> Columns(sqlite3* db, const std::string& schema, const std::string& table) {
  std::vector<std::string> names;
  sqlite3_stmt* info = nullptr;
  sqlite3_prepare_v2(db, ("PRAGMA " + schema + ".table_info(" + QuoteIdentifier(table) + ")").c_str(), -1, &info,
                     nullptr);
  while (sqlite3_step(info) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)));
  sqlite3_finalize(info);
  return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string ColumnList(const std::vector<std::string>& names) {
  std::string list;
  for (const auto& name : names) list += (list.empty() ? "" : ", ") + QuoteIdentifier(name);
  return list;
}

// ---- Upgrade ------------------------------------------------------------------------------------

// One table brought to its new layout with plain SQLite.
void CopyIntoLayout(sqlite3* db, const std::string& table, const std::vector<conversion::LayoutColumn>& layout) {
  const std::vector<std::string> old_columns = Columns(db, "main", table);
  std::string definition, common;
  std::vector<std::string> kept;
  for (const auto& column : layout) {
    definition += (definition.empty() ? "" : ", ") + QuoteIdentifier(column.name) + " " + column.type;
    if (Has(old_columns, column.name)) kept.push_back(column.name);
  }
  const std::string work = QuoteIdentifier(table + "NEW");
  Exec(db, "CREATE TABLE " + work + " (" + definition + ")");
  Exec(db, "INSERT INTO " + work + " (" + ColumnList(kept) + ") SELECT " + ColumnList(kept) + " FROM " +
               QuoteIdentifier(table) + " ORDER BY Sort");
  Exec(db, "DROP TABLE " + QuoteIdentifier(table));
  Exec(db, "ALTER TABLE " + work + " RENAME TO " + QuoteIdentifier(table));
}

bool UpgradeFloor(const fs::path& project) {
  for (const fs::path& file : UnitDatabases(project)) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
    Exec(db, "PRAGMA cache_size = -65536");
    Exec(db, "BEGIN");
    CopyIntoLayout(db, "工料机", conversion::ResourceTableLayout());
    for (const char* table : {"算量表", "清单表", "措施表"}) {
      const bool specialty = Has(Columns(db, "main", table), conversion::kSpecialtyColumn);
      CopyIntoLayout(db, table,
                     std::string(table) == "算量表" ? conversion::QuantityTableLayout(specialty)
                                                    : conversion::BillTableLayout(specialty));
    }
    Exec(db, "COMMIT");
    sqlite3_close(db);
  }
  return true;
}

// Every project of the folder ticked and upgraded, as 升级工程 does for a V16 host.
bool UpgradeThroughTheWindow(const fs::path& root, const fs::path& folder) {
  platform::ui::BatchBackend batch(
      {Answer(platform::ui::PromptKind::kForm, "TFormGcl", "RzRadioButton1=1"),
       Answer(platform::ui::PromptKind::kForm, "TFormGcl", "RzBitBtn1")});
  platform::ui::BackendScope scope(batch);
  LoadHost(root);
  TMainForm form;
  MainForm = &form;
  form.TargetIsV17 = 0;
  form.ProjectsFolder = folder.string();
  form.RzEdit2.text = folder.string();
  form.ProgramFolder = root.string();
  form.Archives = conversion::ArchiveSettingsFromEnvironment(root.string());
  form.FormShow();
  form.RzCheckBox1.checked = true;
  form.RzCheckBox1Click();
  form.RzBitBtn5Click();
  MainForm = nullptr;
  return true;
}

using Pieces = bench::PieceAndFloor<bench::ChildRun, bench::ChildRun>;
using Result = bench::MeasuredAndFloor<bench::ChildRun, bench::ChildRun>;

// Prints one job's figures at one size and hands back the job's time.
double Report(const char* label, const Result& result, double limit_mib) {
  const bench::ChildRun& run = result.measured;
  const bench::ChildRun& floor = result.floor;
  bench::PrintRunTimes(result);
  std::printf("%-20s %8.2f s  floor %8.2f s  ratio %5.2f (limit 3.00)  peak %7.1f MiB (limit %7.1f)%s\n", label,
              run.seconds, floor.seconds, run.seconds / floor.seconds, static_cast<double>(run.peak_kib) / 1024.0,
              limit_mib, run.ok && floor.ok ? "" : "  [a run failed]");
  return run.seconds;
}

// One size's old project: the folder the upgrade works in, the floor's copy, and the pristine copy
// both start from each time (the upgrade works in place).
struct UpgradeAtSize {
  const char* label;
  fs::path folder;
  fs::path floor_copy;
  fs::path pristine;
  double old_largest = 0;  // MiB, the largest unit work database before the upgrade
};

void Refresh(const fs::path& pristine, const fs::path& target) {
  fs::remove_all(target);
  fs::copy(pristine, target, fs::copy_options::recursive);
}

UpgradeAtSize PrepareUpgrade(const Options& options, int units, const char* label, const std::string& stem) {
  UpgradeAtSize at{label, options.work / "升级" / stem, options.work / ("升级-floor-" + stem),
                   options.work / ("升级-pristine-" + stem)};
  fs::remove_all(at.folder);
  hostgen::OldProjectOptions project;
  project.version = "V16";
  project.units = units;
  project.items = options.items;
  project.quotas = options.quotas;
  hostgen::WriteOldProject(at.folder / "旧版工程", project);
  Refresh(at.folder / "旧版工程", at.pristine);
  at.old_largest = LargestMiB(UnitDatabases(at.pristine));
  return at;
}

Pieces UpgradeAndFloor(const Options& options, const UpgradeAtSize& at) {
  return {[&options, &at] {
            Refresh(at.pristine, at.folder / "旧版工程");
            return bench::RunInChild([&] { return UpgradeThroughTheWindow(options.work, at.folder); });
          },
          [&at] {
            Refresh(at.pristine, at.floor_copy);
            return bench::RunInChild([&] { return UpgradeFloor(at.floor_copy); });
          }};
}

double ReportUpgrade(const UpgradeAtSize& at, const Result& result) {
  // The largest unit work database the upgrade read or wrote.
  const double limit = 64 + 3 * std::max(at.old_largest, LargestMiB(UnitDatabases(at.folder)));
  const double seconds = Report(at.label, result, limit);
  for (const fs::path& folder : {at.folder, at.floor_copy, at.pristine}) fs::remove_all(folder);
  return seconds;
}

// ---- Pricing ------------------------------------------------------------------------------------

// The units of a project as the tender import lists them: (unit folder, 工程名称) in import order.
std::vector<std::pair<std::string, std::string>> ImportedUnits(const fs::path& project) {
  std::vector<std::pair<std::string, std::string>> units;
  platform::db::Connection tree;
  tree.open((project / "工程库.DB").string(), platform::db::OpenMode::kReadOnly);
  platform::db::Statement rows = tree.prepare("SELECT 工程号, 工程名称 FROM 工程项目 WHERE LEVEL = 3 ORDER BY Sort");
  while (rows.step()) units.emplace_back((project / rows.column(0).as_text()).string(), rows.column(1).as_text());
  return units;
}

bool ImportTender(const fs::path& root, const fs::path& file, const std::string& number) {
  platform::ui::BatchBackend batch({Answer(platform::ui::PromptKind::kForm, "TFormPbLz", "BitBtn4"),
                                    Answer(platform::ui::PromptKind::kOpenFile, "", file.string()),
                                    Answer(platform::ui::PromptKind::kInput, "工程号", number)});
  platform::ui::BackendScope scope(batch);
  LoadHost(root);
  return Zj_Xml(0, platform::Utf8ToCp936(root.string() + "/").c_str(), 17, 0, 0) == 1;
}

bool ImportControlPrice(const fs::path& root, const fs::path& file, const fs::path& project) {
  platform::ui::BatchBackend batch;
  platform::ui::BackendScope scope(batch);
  return Zj_XmlTb(0, platform::Utf8ToCp936(root.string() + "/").c_str(), platform::Utf8ToCp936(file.string()).c_str(),
                  platform::Utf8ToCp936(project.string()).c_str()) == 1;
}

bool Price(const fs::path& root, const fs::path& archive, const fs::path& project) {
  platform::ui::BatchBackend batch;
  platform::ui::BackendScope scope(batch);
  LoadHost(root);
  conversion::PricingRequest request;
  request.archive = archive.string();
  request.imported_units = ImportedUnits(project);
  request.archives = conversion::ArchiveSettingsFromEnvironment(root.string());
  const conversion::PricingOutcome outcome = conversion::ImportProjectPricing(request);
  return outcome.succeeded() && outcome.priced == static_cast<int>(request.imported_units.size());
}

// The archive unpacked with 7z; then per imported unit, in one transaction with the archive unit
// attached, the archive's quota rows of 清单表 and 措施表 inserted and its resource and fee tables
// copied over the unit's.
bool PricingFloor(const fs::path& archive, const fs::path& project, const fs::path& staging) {
  fs::remove_all(staging);
  const std::optional<std::string> archiver = platform::FindProgram("7z");
  if (!archiver) return false;
  platform::RunResult unpack =
      platform::RunProgram(*archiver, conversion::UnpackArguments(archive.string(), staging.string()));
  if (!unpack.succeeded()) return false;
  // The archive's units by name, from its unit list, as the pricing pairs them.
  std::map<std::string, std::string> archive_units;
  {
    platform::db::Connection summary;
    summary.open((staging / "汇总库.DB").string(), platform::db::OpenMode::kReadOnly);
    platform::db::Statement rows = summary.prepare("SELECT 工程号, 工程名称 FROM 项目_工程项目");
    while (rows.step()) archive_units.emplace(rows.column(1).as_text(), rows.column(0).as_text());
  }
  for (const auto& [unit_folder, name] : ImportedUnits(project)) {
    const auto archive_unit = archive_units.find(name);
    if (archive_unit == archive_units.end()) return false;
    const fs::path source = staging / archive_unit->second / "工程库.DB";
    sqlite3* db = nullptr;
    if (sqlite3_open((fs::path(unit_folder) / "工程库.DB").c_str(), &db) != SQLITE_OK) return false;
    Exec(db, "PRAGMA cache_size = -65536");
    Exec(db, "ATTACH DATABASE " + QuoteIdentifier(source.string()) + " AS src");
    Exec(db, "BEGIN");
    for (const char* table : {"清单表", "措施表"}) {
      const std::vector<std::string> target = Columns(db, "main", table);
      std::vector<std::string> shared;
      for (const auto& column : Columns(db, "src", table))
        if (Has(target, column)) shared.push_back(column);
      Exec(db, "INSERT INTO main." + QuoteIdentifier(table) + " (" + ColumnList(shared) + ") SELECT " +
                   ColumnList(shared) + " FROM src." + QuoteIdentifier(table) + " WHERE Mark = '定额'");
    }
    std::vector<std::string> copied = {"工料机"};
    sqlite3_stmt* list = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM src.sqlite_master WHERE type = 'table' AND (name LIKE '专业\\_%' "
                           "ESCAPE '\\' OR name LIKE '单价\\_%' ESCAPE '\\')", -1, &list, nullptr);
    while (sqlite3_step(list) == SQLITE_ROW) copied.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);
    for (const auto& table : copied) {
      Exec(db, "DROP TABLE IF EXISTS main." + QuoteIdentifier(table));
      Exec(db, "CREATE TABLE main." + QuoteIdentifier(table) + " AS SELECT * FROM src." + QuoteIdentifier(table));
    }
    Exec(db, "COMMIT");
    Exec(db, "DETACH DATABASE src");
    sqlite3_close(db);
  }
  fs::remove_all(staging);
  return true;
}

// One size's pricing: the two sample files, the packed control-price project, and the imported tender
// (pristine) that both runs price a fresh copy of each time. `suffix` keeps the sizes' projects apart.
struct PricingAtSize {
  const char* label;
  std::string suffix;
  fs::path tender;
  fs::path control;
  fs::path archive;
  fs::path projects;
  fs::path Project(const char* number) const { return projects / (number + suffix); }
};

// Setup, untimed: the control-price project imported and packed, and the tender imported.
PricingAtSize PreparePricing(const Options& options, int units, const char* label, const std::string& suffix) {
  PricingAtSize at{label,
                   suffix,
                   options.work / ("招标" + suffix + ".gxzb"),
                   options.work / ("控制价" + suffix + ".gxtb"),
                   options.work / ("控制价" + suffix + ".V17"),
                   options.work / "用户文件"};
  hostgen::SampleOptions sample;
  sample.units = units;
  sample.items_per_unit = options.items;
  sample.quotas_per_item = options.quotas;
  hostgen::WriteSampleFile(at.tender, sample);
  sample.kind = hostgen::SampleKind::kControlPrice;
  hostgen::WriteSampleFile(at.control, sample);
  for (const char* number : {"控制价", "组价", "组价-floor", "组价-pristine"}) fs::remove_all(at.Project(number));
  fs::remove(at.archive);
  bench::RunInChild([&] { return ImportControlPrice(options.work, at.control, at.Project("控制价")); });
  hostgen::PackInstalledProject(at.Project("控制价"), at.archive, std::nullopt);
  bench::RunInChild([&] { return ImportTender(options.work, at.tender, "组价" + at.suffix); });
  fs::rename(at.Project("组价"), at.Project("组价-pristine"));
  return at;
}

Pieces PricingAndFloor(const Options& options, const PricingAtSize& at) {
  return {[&options, &at] {
            Refresh(at.Project("组价-pristine"), at.Project("组价"));
            return bench::RunInChild([&] { return Price(options.work, at.archive, at.Project("组价")); });
          },
          [&options, &at] {
            Refresh(at.Project("组价-pristine"), at.Project("组价-floor"));
            return bench::RunInChild(
                [&] { return PricingFloor(at.archive, at.Project("组价-floor"), options.work / "floor-staging"); });
          }};
}

double ReportPricing(const PricingAtSize& at, const Result& result) {
  // The largest unit work database the pricing read or wrote: a priced tender unit, or an archive unit
  // (the packed control-price project's).
  const double limit = 64 + 3 * std::max(LargestMiB(UnitDatabases(at.Project("组价"))),
                                         LargestMiB(UnitDatabases(at.Project("控制价"))));
  const double seconds = Report(at.label, result, limit);
  for (const char* number : {"控制价", "组价", "组价-floor", "组价-pristine"}) fs::remove_all(at.Project(number));
  for (const fs::path& file : {at.archive, at.tender, at.control}) fs::remove(file);
  return seconds;
}

// One job at both sizes, run round by round and reported: the job's times at 1/4 and at 1x.
template <class AtSize>
std::pair<double, double> MeasureBothSizes(const Options& options, const std::array<AtSize, 2>& sizes,
                                           Pieces (*pieces)(const Options&, const AtSize&),
                                           double (*report)(const AtSize&, const Result&)) {
  const std::vector<Result> results = bench::AlternateFastestRuns<bench::ChildRun, bench::ChildRun>(
      {pieces(options, sizes[0]), pieces(options, sizes[1])});
  return {report(sizes[0], results[0]), report(sizes[1], results[1])};
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!bench::ParseScaleOptions(argc, argv, "convert_scale", options)) return 2;
  hostgen::WriteHostInstallation(options.work);

  std::printf("%d units x %d bill items x %d quota rows\n", options.units, options.items, options.quotas);
  const int quarter = std::max(1, options.units / 4);
  const auto [upgrade_small, upgrade] =
      MeasureBothSizes(options, {PrepareUpgrade(options, quarter, "upgrade 1/4", "quarter"),
                                 PrepareUpgrade(options, options.units, "upgrade", "full")},
                       UpgradeAndFloor, ReportUpgrade);
  const auto [pricing_small, pricing] =
      MeasureBothSizes(options, {PreparePricing(options, quarter, "pricing 1/4", "-quarter"),
                                 PreparePricing(options, options.units, "pricing", "")},
                       PricingAndFloor, ReportPricing);
  const double scale = static_cast<double>(options.units) / quarter;
  std::printf("growth from 1x to %.0fx the units: upgrade %.2f, pricing %.2f (limit 4.60)\n", scale,
              upgrade / upgrade_small, pricing / pricing_small);
  if (options.own_work) fs::remove_all(options.work);
  return 0;
}
