#include "export/export_changes.h"

#include <exception>
#include <string>

#include "common/db_helpers.h"
#include "export/project_features.h"
#include "export/project_tree_units.h"
#include "export/tender_materials.h"
#include "platform/db/connection.h"
#include "platform/shared_folders/paths.h"

namespace xml_export {

namespace {

namespace fs = std::filesystem;

// Whether the unit's work database holds a list the tender-material update writes.
bool HoldsTenderMaterials(const fs::path& work_db) {
  if (!platform::FileExists(platform::PathText(work_db))) return false;
  try {
    platform::db::Connection db;
    db.open(platform::PathText(work_db), platform::db::OpenMode::kReadOnly);
    for (std::string_view list : TenderMaterialLists())
      if (!DbStoredTableName(db, list).empty()) return true;
  } catch (const std::exception&) {
    // The update passes over a database it cannot read, after naming it.
  }
  return false;
}

}  // namespace

std::vector<platform::PlannedChange> ExportChanges(const fs::path& project_dir, BidFormMode mode) {
  using platform::Change;
  std::vector<platform::PlannedChange> changes;
  for (const fs::path& archive : FeatureArchivesRefreshed(project_dir)) changes.push_back({Change::kReplaceEntry, archive});
  for (const ProjectTreeUnit& unit : ReadProjectTreeUnitsOf(project_dir).value_or(std::vector<ProjectTreeUnit>())) {
    // The number as stored, as the update takes it.
    if (unit.number.empty() || !platform::IsPlainName(unit.number)) continue;
    const fs::path unit_dir = platform::ResolvePath(platform::PathText(project_dir / unit.number));
    // Every unit's fee standards are read, whatever the file written.
    changes.push_back({Change::kReadFile, platform::ResolvePath(platform::PathText(unit_dir / "GxZb.Gf"))});
    if (mode == BidFormMode::Tender) continue;
    const fs::path work_db = platform::ResolvePath(platform::PathText(unit_dir / "工程库.DB"));
    if (!HoldsTenderMaterials(work_db)) continue;
    changes.push_back({Change::kWriteFile, work_db});
    changes.push_back({Change::kMakeEntries, unit_dir});
  }
  return changes;
}

}  // namespace xml_export
