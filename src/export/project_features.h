// The refresh of the units' overview and features: the host keeps them in an overview-and-features
// sheet of each unit (a row of the unit's 编制表), the indicator writers read them from [工程概况] and
// [工程特征] of the unit's 000.GC. The refresh copies the cells that the mapping file names into those
// sections and reports empty features, missing sheets and doubled sheets.
#pragma once

#include <filesystem>
#include <span>
#include <vector>
#include <string_view>

#include "export/export_checks.h"
#include "export/project_export.h"

namespace xml_export {

// A unit kind (工程类型, compared exactly) that has an overview-and-features sheet: the 编制表 row that
// holds it and the sheet name that names its two mapping sections (the features section; the overview
// section is the sheet name followed by "_概况").
struct FeatureSheetKind {
  std::string_view unit_kind;
  std::string_view row_name;
  std::string_view sheet_name;
};

// The six kinds, in the order of the table.
std::span<const FeatureSheetKind> FeatureSheetKinds();
// The kind's sheet; null for any other kind.
const FeatureSheetKind* FeatureSheetKindOf(std::string_view unit_kind);

inline constexpr std::string_view kOverviewSectionSuffix = "_概况";

// The units' 000.GC files that RefreshProjectFeatures may rewrite in the project in `project_dir` (those of
// the six kinds, each replaced through a new file), for a check of this user's rights before the
// export; none when the project's summary cannot be read.
std::vector<std::filesystem::path> FeatureArchivesRefreshed(const std::filesystem::path& project_dir);

// Rewrites [工程概况] and [工程特征] of every unit of the six kinds from its sheet (cell texts as they
// stand, placeholders included; a line break becomes a blank on the way into the INI file), then
// reports: the units with more than one sheet row when there is any ("编制说明有误"), else the empty
// feature cells and the units whose sheet cannot be found or read, else nothing. A unit whose 工程库.DB
// or 编制表 does not exist has both sections erased; one whose database or sheet cannot be read keeps
// them. A mapping line that names no cell shows the mapping error and stops the export (ran false);
// the units refreshed before it stay refreshed.
CheckResult RefreshProjectFeatures(ProjectExport& project);

}  // namespace xml_export
