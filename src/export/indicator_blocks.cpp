/*
 * Builds an XML document for each unit with a summary database and keeps its text beside the
 * figures that WriteIndicators returns. AddBlocks appends straight to the outcome's vector, so
 * blocks finished before an ExportDataError stay in the result. Open failures are collected apart
 * from that error, and either kind makes the outcome count as not succeeded.
 */
#include "export/indicator_blocks.h"

#include <filesystem>
#include <utility>

#include "common/db_helpers.h"
#include "export/unit_sections.h"
#include "platform/db/connection.h"
#include "platform/shared_folders/name_in_any_case.h"
#include "platform/shared_folders/paths.h"
#include "platform/ui.h"
#include "platform/xml.h"
#include "unitdata/listed_units.h"

namespace xml_export {

namespace {

// The unit folders of the project tree that hold a unit summary, in tree order; a listed unit whose
// folder is not the unit's stops the indicators, naming it.
std::vector<std::string> UnitFolders(const std::filesystem::path& project) {
  // Runs before any folder is listed, and AddBlocks needs the full list before its first unit, so
  // a folder fault leaves the outcome without blocks.
  if (const std::optional<std::string> fault = FirstUnitFolderFault(project)) throw ExportDataError(*fault);
  std::vector<std::string> folders;
  for (ListedUnit& unit : ListedUnitsOf(project))
    if (std::filesystem::exists(
            platform::EntryInAnyCase(platform::EntryInAnyCase(project, unit.folder), "汇总库.DB")))
      folders.push_back(std::move(unit.folder));
  return folders;
}

void AddBlocks(const ExportContext& job, const std::filesystem::path& project, bool filing, std::string_view today,
               std::vector<IndicatorBlock>& blocks) {
  for (const std::string& folder : UnitFolders(project)) {
    auto unit = PrepareExportUnit(job, platform::PathText(project / folder));
    const DbOpenOwner owner("单位工程 " + folder);
    // A unit that does not open gets no block, and the loop goes on with the next one.
    if (!OpenExportUnit(job, *unit)) continue;
    auto document = platform::xml::Document::New();
    auto element = document.SetRoot("单位工程");
    element.SetAttribute("工程号", folder);
    auto container = element.AddChild(filing ? "指标分析" : "指标分析2013");
    IndicatorBlock block{folder, unit->quota_rule_name, indicators::WriteIndicators(job, *unit, container, today), ""};
    // The text is taken only now because WriteIndicators fills the container while the block is
    // being built.
    block.xml = document.SaveToString();
    blocks.push_back(std::move(block));
  }
}

}  // namespace

IndicatorsOutcome ExportIndicatorBlocks(const ExportContext& job, const std::string& project_dir, bool filing,
                                        std::string_view today) {
  IndicatorsOutcome outcome;
  // Has to exist before AddBlocks starts, and its messages are read after the catch so that a run
  // ended by a data fault still reports them.
  const DbOpenFailuresKept failures;
  try {
    AddBlocks(job, project_dir, filing, today, outcome.blocks);
  } catch (const ExportDataError& error) {
    outcome.error = error.what();
    platform::ui::ShowMessage(outcome.error);
  }
  outcome.open_failures = failures.messages();
  return outcome;
}

}  // namespace xml_export
