#include "kdxml/replaced_units.h"

#include <algorithm>
#include <exception>
#include <set>
#include <system_error>

#include "bidform/unit_folder_names.h"
#include "common/import_marker.h"
#include "platform/db/connection.h"
#include "platform/paths.h"
#include "platform/system_reason.h"

namespace kdxml_host {

namespace fs = std::filesystem;

namespace {

// Whether `name` in `project` is a folder of its own, not a link to one.
bool IsRealFolder(const fs::path& project, const std::string& name) {
  std::error_code error;
  return fs::is_directory(fs::symlink_status(project / name, error));
}

bool HoldsUnitFiles(const fs::path& folder) {
  return platform::FileExists(platform::PathText(folder / "000.GC")) ||
         platform::FileExists(platform::PathText(folder / "工程库.DB"));
}

// The units the project's summary database lists; empty when it lists none or cannot be read.
std::set<std::string> UnitsListed(const fs::path& project) {
  std::set<std::string> units;
  try {
    platform::db::Connection summary;
    summary.open(platform::PathText(platform::ResolvePath(platform::PathText(project / "汇总库.DB"))),
                 platform::db::OpenMode::kReadOnly);
    const std::vector<std::string> tables = summary.table_names();
    for (const char* table : {"项目_工程汇总", "项目_工程项目"}) {
      if (std::find(tables.begin(), tables.end(), table) == tables.end()) continue;
      auto rows = summary.prepare(std::string("SELECT trim(\"工程号\") FROM \"") + table +
                                  "\" WHERE trim(ifnull(\"工程号\", '')) <> ''");
      while (rows.step()) units.insert(rows.column(0).as_text());
    }
  } catch (const std::exception&) {
    // A summary that is missing or damaged tells nothing: the folders tell instead.
    return {};
  }
  return units;
}

// The folders of the project named and filled as an import's units.
std::set<std::string> UnitsByTheirFolders(const fs::path& project) {
  std::set<std::string> units;
  std::error_code error;
  for (fs::directory_iterator it(project, error), end; !error && it != end; it.increment(error)) {
    const std::string name = platform::PathText(it->path().filename());
    if (bidform::IsUnitFolderName(name) && IsRealFolder(project, name) && HoldsUnitFiles(it->path()))
      units.insert(name);
  }
  return units;
}

}  // namespace

std::vector<std::string> UnitsOfProject(const fs::path& project) {
  // A project whose import or recalculation stopped has records that tell part of it at best.
  std::set<std::string> units;
  if (MarkOf(platform::PathText(project)) == ProjectMark::kNone) units = UnitsListed(project);
  if (units.empty()) units = UnitsByTheirFolders(project);
  std::vector<std::string> folders;
  for (const std::string& unit : units)
    if (platform::IsPlainName(unit) && IsRealFolder(project, unit)) folders.push_back(unit);
  return folders;
}

std::vector<std::string> ImportedUnitFolders(const NameValueList& imported) {
  std::vector<std::string> folders;
  for (const std::string& unit : imported)
    folders.push_back(platform::PathText(platform::ResolvePath(unit.substr(0, unit.find('='))).filename()));
  return folders;
}

RemovedUnits RemoveUnitsNotImported(const fs::path& project, const std::vector<std::string>& units,
                                    const std::vector<std::string>& imported) {
  RemovedUnits outcome;
  for (const std::string& unit : units) {
    if (std::find(imported.begin(), imported.end(), unit) != imported.end()) continue;
    std::error_code error;
    fs::remove_all(project / unit, error);
    if (error) {
      outcome.failure = "cannot remove the unit folder " + platform::PathText(project / unit) +
                        " of the project the import replaced: " + platform::SystemReasonText(error.value());
      return outcome;
    }
    outcome.removed.push_back(unit);
  }
  return outcome;
}

}  // namespace kdxml_host
