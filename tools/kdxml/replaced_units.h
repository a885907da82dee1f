// The unit folders of a project that an import into its folder replaces (import-headless --overwrite,
// or into the folder of a stopped import): found before the import rewrites the project's records,
// and those the file lacks removed after it. Nothing else of the folder is touched: a folder of the
// user's, a link (and what it names) stay.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bidform/import_context.h"

namespace kdxml_host {

// The unit folders of the project in `project`, by name: those its own records name (the 工程号 of
// the unit rows of its 汇总库.DB, 项目_工程汇总 and 项目_工程项目), or, where they cannot be read (a
// stopped import or recalculation, a summary missing or damaged), the folders named as an import
// names units (bidform::IsUnitFolderName) that hold a unit's files (000.GC or 工程库.DB). Only real
// folders: a link is never taken for a unit, nor followed to decide.
std::vector<std::string> UnitsOfProject(const std::filesystem::path& project);

// The unit folders an import wrote, by name (`imported`: per unit "UNIT_FOLDER=工程名称", the folder a
// path).
std::vector<std::string> ImportedUnitFolders(const NameValueList& imported);

struct RemovedUnits {
  std::vector<std::string> removed;  // the unit folders removed, by name, in the order of `units`
  std::string failure;               // why one could not be removed ("" when none failed)
};

// Removes the folders of `units` (names in `project`, as UnitsOfProject gave them) that the import
// did not write (`imported`: per unit "UNIT_FOLDER=工程名称"). Stops at the first that cannot be
// removed, naming it and the reason.
RemovedUnits RemoveUnitsNotImported(const std::filesystem::path& project,
                                    const std::vector<std::string>& units, const NameValueList& imported);

}  // namespace kdxml_host
