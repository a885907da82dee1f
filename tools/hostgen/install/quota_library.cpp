/*
 * Turns the catalog's quotas and resources into one SQLite library per quota standard that has
 * quotas of its own. WriteQuotaLibrary picks the standards and derives each file's path from its
 * name, and WriteLibrary then fills the file inside a single transaction. The quota rows differ
 * between libraries, while the resource rows are the same in each.
 */
#include "hostgen/install/quota_library.h"

#include <string>

#include "hostgen/common/catalog.h"
#include "hostgen/common/file_output.h"
#include "hostgen/projects/old_project.h"
#include "platform/text.h"

namespace hostgen {

namespace {

// The column names are repeated in the inserts of WriteLibrary, so a renamed column has to change
// in both places. 材料 means different things in the two tables: the consumption lines of a quota,
// but the components of a resource.
std::vector<TableSpec> Tables() {
  return {
      {"定额库",
       {{"Sort", "REAL"},
        {"编号", "TEXT(20)"},
        {"名称", "TEXT(100)"},
        {"单位", "TEXT(20)"},
        {"基价", "REAL"},
        {"人工费", "REAL"},
        {"材料费", "REAL"},
        {"机械费", "REAL"},
        {"取费信息", "TEXT(30)"},
        {"材料", "TEXT"}}},
      {"资源库",
       {{"Sort", "REAL"},
        {"编号", "TEXT(20)"},
        {"名称", "TEXT(60)"},
        {"单位", "TEXT(20)"},
        {"Mark", "TEXT(8)"},
        {"基价", "REAL"},
        {"增值税率", "REAL"},
        {"三材", "TEXT(20)"},
        {"材料", "TEXT"}}},
  };
}

// The consumption of a quota as the library keeps it: "code=quantity" lines joined by CR LF.
std::string ConsumptionText(const CatalogQuota& quota) {
  std::string text;
  for (const auto& line : quota.consumption) {
    // The separator goes before each line except the first, so the text has no trailing line
    // break, and a quota without consumption gives an empty string. Quantities 1.5 of A and 0.25
    // of B become "A=1.500", CR LF, "B=0.250".
    if (!text.empty()) text += "\r\n";
    text += std::string(line.code) + "=" + platform::FormatFixed(line.quantity, 3);
  }
  return text;
}

void WriteLibrary(const std::filesystem::path& file, const std::vector<CatalogQuota>& quotas) {
  // The folder has to exist first, because SQLite creates a missing database file but not its
  // folder.
  MakeFolder(file.parent_path());
  SqliteFile db(file);
  // One transaction spares SQLite a commit for each row. An exception on the way skips the COMMIT,
  // so the rows are not committed.
  db.Execute("BEGIN");
  for (const auto& table : QuotaLibraryTables()) db.CreateTable(table);
  double sort = 0;
  for (const auto& quota : quotas) {
    // The base price is not a catalog field but the unrounded sum of the three parts: 10 labour,
    // 20 material and 5 machine give 35.
    double base = quota.labour + quota.material + quota.machine;
    db.Insert("定额库", {{"Sort", ++sort},
                         {"编号", std::string(quota.standard_code)},
                         {"名称", std::string(quota.name)},
                         {"单位", std::string(quota.unit)},
                         {"基价", base},
                         {"人工费", quota.labour},
                         {"材料费", quota.material},
                         {"机械费", quota.machine},
                         {"取费信息", std::string(quota.fee_table)},
                         {"材料", ConsumptionText(quota)}});
  }
  // Sort is numbered separately in each table, and the increment before use makes the first row 1.
  sort = 0;
  for (const auto& resource : Resources()) {
    // Skipped before the counter moves, so resources without a library mark leave no gap in Sort.
    if (resource.library_mark.empty()) continue;
    db.Insert("资源库", {{"Sort", ++sort},
                         {"编号", std::string(resource.code)},
                         {"名称", std::string(resource.name)},
                         {"单位", std::string(resource.unit)},
                         {"Mark", std::string(resource.library_mark)},
                         {"基价", resource.base_price},
                         {"增值税率", resource.vat_rate},
                         {"三材", std::string(resource.three_materials)},
                         {"材料", std::string(resource.components)}});
  }
  // 电 is used by no sample; old projects list it under a unit of their own (see old_project.h).
  db.Insert("资源库", {{"Sort", ++sort},
                       {"编号", std::string(kOldPowerCode)},
                       {"名称", std::string("电")},
                       {"单位", std::string("kW·h")},
                       {"Mark", std::string("材料")},
                       {"基价", 0.85},
                       {"增值税率", 13.0},
                       {"三材", std::string()},
                       {"材料", std::string()}});
  db.Execute("COMMIT");
}

}  // namespace

std::filesystem::path QuotaLibraryPath(const std::filesystem::path& root) {
  return QuotaLibraryPath(root, kQuotaRuleName);
}

// The rule names both the folder and the file: 建筑2013 gives 定额_建筑2013/建筑2013.DB under root.
// Writing goes through this function too, so a reader passing the same rule arrives at the same
// file.
std::filesystem::path QuotaLibraryPath(const std::filesystem::path& root, std::string_view rule) {
  const std::string name(rule);
  return root / ("定额_" + name) / (name + ".DB");
}

const std::vector<TableSpec>& QuotaLibraryTables() {
  static const std::vector<TableSpec> tables = Tables();
  return tables;
}

// A standard whose library is not set gets no file, though its path can still be computed. A
// failure ends the loop, leaving the libraries already written in place.
void WriteQuotaLibrary(const std::filesystem::path& root) {
  for (const auto& standard : QuotaStandards())
    if (standard.library) WriteLibrary(QuotaLibraryPath(root, standard.name), *standard.library);
}

}  // namespace hostgen
