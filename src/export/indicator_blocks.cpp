#include "export/indicator_blocks.h"

#include <filesystem>
#include <utility>

#include "common/db_helpers.h"
#include "export/unit_sections.h"
#include "platform/db/connection.h"
#include "platform/paths.h"
#include "platform/ui.h"
#include "platform/xml.h"

namespace xml_export {

namespace {

// The unit folders of the project tree that hold a unit, in tree order.
std::vector<std::string> UnitFolders(const std::filesystem::path& project) {
  platform::db::Connection tree;
  tree.open(platform::PathText(project / "工程库.DB"), platform::db::OpenMode::kReadOnly);
  auto rows = tree.prepare(
      "SELECT \"工程号\" FROM \"工程项目\" WHERE ifnull(\"工程号\",'')<>'' ORDER BY \"Sort\", rowid");
  std::vector<std::string> folders;
  while (rows.step()) {
    std::string folder = rows.column(0).as_text();
    if (platform::IsPlainName(folder) && std::filesystem::exists(project / folder / "汇总库.DB"))
      folders.push_back(std::move(folder));
  }
  return folders;
}

void AddBlocks(const ExportContext& job, const std::filesystem::path& project, bool filing, std::string_view today,
               std::vector<IndicatorBlock>& blocks) {
  for (const std::string& folder : UnitFolders(project)) {
    auto unit = PrepareExportUnit(job, platform::PathText(project / folder));
    const DbOpenOwner owner("单位工程 " + folder);
    if (!OpenExportUnit(job, *unit)) continue;
    auto document = platform::xml::Document::New();
    auto element = document.SetRoot("单位工程");
    element.SetAttribute("工程号", folder);
    auto container = element.AddChild(filing ? "指标分析" : "指标分析2013");
    IndicatorBlock block{folder, unit->quota_rule_name, indicators::WriteIndicators(job, *unit, container, today), ""};
    block.xml = document.SaveToString();
    blocks.push_back(std::move(block));
  }
}

}  // namespace

IndicatorsOutcome ExportIndicatorBlocks(const ExportContext& job, const std::string& project_dir, bool filing,
                                        std::string_view today) {
  IndicatorsOutcome outcome;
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
