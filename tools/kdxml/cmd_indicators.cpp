// `kdxml indicators`: the economic-indicator block of every unit project of a project, as an export
// writes it (for developers, the tests and the demo).
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/date_forms.h"
#include "unitdata/unit_data.h"
#include "export/unit_sections.h"
#include "indicators/indicator_driver.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_hints.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "kdxml/json_output.h"
#include "platform/db/connection.h"
#include "platform/paths.h"
#include "platform/ui.h"
#include "platform/ui_batch.h"
#include "platform/xml.h"

namespace kdxml_host {

namespace {

struct IndicatorsOptions {
  std::string number;
  bool filing = false;
  bool json = false;
};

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

struct UnitBlock {
  std::string folder;
  std::string quota_rule;
  indicators::UnitIndicators used;
  std::string xml;
};

void PrintJson(const std::vector<UnitBlock>& blocks) {
  Json units = Json::array();
  for (const UnitBlock& block : blocks) {
    Json values = Json::object();
    for (const auto& [key, value] : block.used.values.entries()) values[key] = value;
    units.push_back({{"工程号", block.folder},
                     {"定额规则", block.quota_rule},
                     {"family", block.used.family ? Json(block.used.family->element) : Json(nullptr)},
                     {"values", std::move(values)},
                     {"xml", block.xml}});
  }
  WriteJson(std::cout, {{"units", std::move(units)}, {"messages", MessagesJson(ShownMessages())}});
}

}  // namespace

void AddIndicatorsCommand(CLI::App& app, HostOptions& options) {
  auto* command = app.add_subcommand("indicators", "print the economic-indicator block of every unit project");
  auto indicator_options = std::make_shared<IndicatorsOptions>();
  command->add_option("NUMBER", indicator_options->number, "the project number (folder name)")->required()->check(ProjectNumber);
  command->add_flag("--filing", indicator_options->filing, "the container of a filing export (指标分析)");
  command->add_flag("--json", indicator_options->json, "per unit: 工程号, 定额规则, family, values, xml");
  command->callback([&options, indicator_options] {
    const std::string root = RequireRoot(options);
    const auto found = ExistingProject(options, root, indicator_options->number);
    if (!found || !std::filesystem::exists(*found / "工程库.DB")) {
      if (found) RefuseCommand(options, "project " + indicator_options->number + " has no 工程库.DB");
      options.exit_code = 1;
      if (indicator_options->json)
        WriteJson(std::cout, {{"units", Json::array()}, {"messages", MessagesJson(ShownMessages())}});
      return;
    }
    const std::filesystem::path& project = *found;
    platform::ui::BatchBackend batch({}, indicator_options->json ? std::cerr : std::cout);
    HostUi ui(batch, indicator_options->json ? MessageOutput::kJson : MessageOutput::kText);
    LoadHostSettings(root);
    const xml_export::ExportContext job = xml_export::MakeExportContext(root + "/", BidFormMode::Bid);
    const std::string today = TodayText();
    std::vector<UnitBlock> blocks;
    try {
      for (const std::string& folder : UnitFolders(project)) {
        auto unit = xml_export::PrepareExportUnit(job, platform::PathText(project / folder));
        if (!xml_export::OpenExportUnit(job, *unit)) continue;
        auto document = platform::xml::Document::New();
        auto element = document.SetRoot("单位工程");
        element.SetAttribute("工程号", folder);
        auto container = element.AddChild(indicator_options->filing ? "指标分析" : "指标分析2013");
        UnitBlock block{folder, unit->quota_rule_name, indicators::WriteIndicators(job, *unit, container, today), ""};
        block.xml = document.SaveToString();
        blocks.push_back(std::move(block));
      }
    } catch (const xml_export::ExportDataError& error) {
      platform::ui::ShowMessage(error.what());
    }
    if (indicator_options->json) {
      PrintJson(blocks);
    } else {
      for (const UnitBlock& block : blocks) std::cout << block.xml;
    }
    options.exit_code = ui.ExitCode();
    if (options.exit_code != 0) HintRecalculation(options, project, indicator_options->number);
  });
}

}  // namespace kdxml_host
