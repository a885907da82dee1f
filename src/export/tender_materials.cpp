/*
 * Carries budget prices and quantities from a unit's resource table into the unit's two tender
 * material lists. CheckTenderMaterials walks the project tree and builds a database path from the
 * unit number; UpdateUnit opens that database, loads 工料机 into memory and runs both list updates
 * inside one transaction. UnitMaterials owns the loaded resources and two indexes into them. Both
 * updates read that snapshot without changing it, so the second does not depend on what the first
 * wrote.
 */
#include "export/tender_materials.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/db_helpers.h"
#include "common/keyed_rows.h"
#include "common/text_helpers.h"
#include "export/project_tree_units.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/transaction.h"
#include "platform/shared_folders/paths.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace xml_export {

namespace {

using platform::db::Connection;
using platform::db::QuoteIdentifier;
using platform::db::Value;

constexpr std::string_view kEvaluationMaterials = "招标_甲评材料";
constexpr std::string_view kContractorMaterials = "招标_承包人材料";
constexpr std::string_view kLists[] = {kEvaluationMaterials, kContractorMaterials};

bool HasTable(Connection& db, std::string_view table) { return !DbStoredTableName(db, table).empty(); }

// A row of 工料机 or of a material list, with the columns the update reads.
struct MaterialRow {
  std::int64_t rowid = 0;
  Value code;  // 编号 as stored
  Value name;  // 名称 as stored
  double price = 0;
  double quantity = 0;
};

std::vector<MaterialRow> ReadRows(Connection& db, std::string_view table) {
  std::vector<MaterialRow> rows;
  // The rowid breaks ties between rows of equal Sort, so "the first resource" of a code or name is
  // the same row on each run; both indexes and the contractor search rely on this order.
  auto query = db.prepare("SELECT rowid, \"编号\", \"名称\", \"预算单价\", \"数量\" FROM " + QuoteIdentifier(table) +
                          " ORDER BY \"Sort\", rowid");
  while (query.step()) {
    rows.push_back({query.column(0).as_int64(), query.column(1), query.column(2),
                    LeadingNumber(query.column(3).as_text()), LeadingNumber(query.column(4).as_text())});
  }
  return rows;
}

// Two nulls do not count as equal, so a row with a null code or name does not even match itself;
// LargestQuantity needs its fallback for that case.
bool SameStored(const Value& a, const Value& b) { return !a.is_null() && !b.is_null() && a.as_text() == b.as_text(); }

// The rows of the table, or nullopt after "打开库出错" naming the unit's database and the table when it
// cannot be read (the step that needs them is passed over).
std::optional<std::vector<MaterialRow>> OpenRows(Connection& db, std::string_view table) {
  try {
    return ReadRows(db, table);
  } catch (const platform::db::DbError& error) {
    // A full disk is no fault of this table: the error travels on out of CheckTenderMaterials
    // instead of being shown and passed over.
    if (error.disk_full()) throw;
    DbOpenFailed("打开库出错", db.shown_file(), table, error.reason());
    return std::nullopt;
  }
}

class UnitMaterials {
 public:
  UnitMaterials(Connection& db, std::vector<MaterialRow> resources)
      : db_(db), resources_(std::move(resources)) {
    // The indexes store positions in resources_, so the vector must not be reordered after this
    // loop.
    for (std::size_t i = 0; i < resources_.size(); ++i) {
      first_of_code_.Add(resources_[i].code.as_text(), i);
      first_of_name_.Add(resources_[i].name.as_text(), i);
    }
  }

  void UpdateEvaluationMaterials() {
    if (!HasTable(db_, kEvaluationMaterials)) return;
    // The list is read into memory in full before the first UPDATE, so no query is still stepping
    // through the table while its rows change.
    const std::optional<std::vector<MaterialRow>> materials = OpenRows(db_, kEvaluationMaterials);
    if (!materials) return;
    for (const MaterialRow& material : *materials) {
      // Trimming is applied to the material's code alone: a material " A1 " looks up "A1", while
      // the resource codes were added as stored.
      const std::optional<std::size_t> found = first_of_code_.Find(platform::Trim(material.code.as_text()));
      if (!found) continue;
      db_.execute("UPDATE \"招标_甲评材料\" SET \"预算单价\"=? WHERE rowid=?", {resources_[*found].price, material.rowid});
    }
  }

  void UpdateContractorMaterials() {
    if (!HasTable(db_, kContractorMaterials)) return;
    const std::optional<std::vector<MaterialRow>> materials = OpenRows(db_, kContractorMaterials);
    if (!materials) return;
    std::set<std::pair<std::string, std::string>> taken;
    for (const MaterialRow& material : *materials) {
      double price = 0;
      double quantity = 0;
      if (const std::optional<std::size_t> found = first_of_name_.Find(material.name.as_text())) {
        const std::string name = platform::Trim(material.name.as_text());
        // Suppose 砂 is stored with code C1 (price 80, quantity 5) and then C2 (price 90, quantity
        // 7). The first material named 砂 claims C1 and gets 80 and 5; the second finds C1 taken,
        // moves on and gets 90 and 7; a third finds both taken and leaves the loop with the last
        // price, 90, and quantity 0.
        for (std::size_t i = *found; i < resources_.size(); ++i) {
          const MaterialRow& resource = resources_[i];
          if (platform::Trim(resource.name.as_text()) != name) continue;
          price = resource.price;
          quantity = 0;
          if (taken.emplace(name, platform::Trim(resource.code.as_text())).second) {
            quantity = LargestQuantity(resource);
            break;
          }
        }
      }
      db_.execute("UPDATE \"招标_承包人材料\" SET \"预算单价\"=?, \"数量\"=? WHERE rowid=?",
                  {price, quantity, material.rowid});
    }
  }

 private:
  // The largest 数量 of the resources with the resource's code and name exactly; its own when none
  // matches (a code or name of no value matches nothing).
  double LargestQuantity(const MaterialRow& resource) const {
    std::optional<double> largest;
    for (const MaterialRow& other : resources_) {
      if (!SameStored(other.code, resource.code) || !SameStored(other.name, resource.name)) continue;
      // The first match seeds the maximum with its own quantity rather than 0, so -3 and -5 give
      // -3.
      largest = std::max(largest.value_or(other.quantity), other.quantity);
    }
    return largest.value_or(resource.quantity);
  }

  Connection& db_;
  std::vector<MaterialRow> resources_;
  KeyedRows first_of_code_;  // the first resource of each code, as stored
  KeyedRows first_of_name_;  // the first resource of each name, as stored
};

// A unit whose database or 工料机 cannot be opened is passed over after "打开库出错" naming it.
void UpdateUnit(const std::string& work_db) {
  if (!platform::FileExists(work_db)) return;
  Connection db;
  try {
    db.open(work_db, platform::db::OpenMode::kExisting);
    if (!HasTable(db, "工料机")) return;
  } catch (const platform::db::DbError& error) {
    if (error.disk_full()) throw;
    DbOpenFailed("打开库出错", work_db, {}, error.reason());
    return;
  }
  std::optional<std::vector<MaterialRow>> resources = OpenRows(db, "工料机");
  if (!resources) return;
  // Begun after the resources are read, so the early returns above involve no transaction; an
  // exception from either update skips the commit.
  platform::db::Transaction transaction(db);
  UnitMaterials unit(db, std::move(*resources));
  unit.UpdateEvaluationMaterials();
  unit.UpdateContractorMaterials();
  transaction.commit();
}

}  // namespace

std::span<const std::string_view> TenderMaterialLists() { return kLists; }

CheckResult CheckTenderMaterials(ProjectExport& project) {
  const auto units = ReadProjectTreeUnits(project.project_db);
  if (!units) return {};
  for (const ProjectTreeUnit& unit : *units) {
    if (unit.number.empty()) continue;
    // The number becomes a folder in the path below, so it is checked first; a fault is both shown
    // and kept in the project.
    if (!platform::IsPlainName(unit.number)) {
      const std::string fault = "工程号“" + unit.number + "”不是一个文件夹名，该工程的招标材料未更新";
      platform::ui::ShowMessage(fault);
      project.faults.push_back(fault);
      continue;
    }
    const DbOpenOwner owner("单位工程 " + unit.number);
    UpdateUnit(project.project_dir + "\\" + unit.number + "\\工程库.DB");
  }
  return {};
}

}  // namespace xml_export
