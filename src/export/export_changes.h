// What an export changes in the project it exports, for a check of this user's rights before its first
// change (platform::FirstForbiddenChange): an export of a project this user may not change whole is
// refused before it refreshes anything.
#pragma once

#include <filesystem>
#include <vector>

#include "common/bid_form_mode.h"
#include "platform/shared_folders/change_rights.h"

namespace xml_export {

// In the order the export makes them: the units' 000.GC that the refresh of their overview and
// features replaces (FeatureArchivesRefreshed); then, for each unit of the project's tree, its GxZb.Gf,
// which every export reads (another user's link or a FIFO there refused before the first change), and,
// for a bid or control-price export, its 工程库.DB when that holds a tender material list, which
// CheckTenderMaterials updates in place (with its folder, where the write makes its journal). A unit
// whose database cannot be read is left out, as the update passes it over; none when the project's tree
// cannot be read.
std::vector<platform::PlannedChange> ExportChanges(const std::filesystem::path& project_dir, BidFormMode mode);

}  // namespace xml_export
