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
#include "export/indicator_blocks.h"
#include "indicators/indicator_driver.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_hints.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "kdxml/json_output.h"
#include "platform/db/connection.h"
#include "platform/shared_folders/name_in_any_case.h"
#include "platform/shared_folders/paths.h"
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

// The blocks as the JSON object of the run, printed at its end with every message shown.
void KeepJson(const std::vector<xml_export::IndicatorBlock>& blocks) {
  // The same three-part shape is used for every unit, so a reader of the output finds a row per
  // block, in the order the export returned them.
  Json units = Json::array();
  for (const xml_export::IndicatorBlock& block : blocks) {
    Json values = Json::object();
    // Values are stored by key, so a key that occurred twice among the entries would keep only its
    // last value.
    for (const auto& [key, value] : block.used.values.entries()) values[key] = value;
    // A block without a family gets a JSON null under "family", not a missing key. The values
    // object is moved into the row, so it must not be used after this.
    units.push_back({{"工程号", block.folder},
                     {"定额规则", block.quota_rule},
                     {"family", block.used.family ? Json(block.used.family->element) : Json(nullptr)},
                     {"values", std::move(values)},
                     {"xml", block.xml}});
  }
  SetResultJson({{"units", std::move(units)}, {"messages", Json::array()}});
}

}  // namespace

void AddIndicatorsCommand(CLI::App& app, HostOptions& options) {
  auto* command = app.add_subcommand("indicators", "print the economic-indicator block of every unit project");
  // The callback runs while the command line is parsed, after this function has returned, so it
  // shares ownership of the parsed values. The host options are captured by reference and must
  // outlive the parse.
  auto indicator_options = std::make_shared<IndicatorsOptions>();
  command->add_option("NUMBER", indicator_options->number, "the project number (folder name)")->required()->check(ProjectNumber);
  command->add_flag("--filing", indicator_options->filing, "the container of a filing export (指标分析)");
  command->add_flag("--json", indicator_options->json, "per unit: 工程号, 定额规则, family, values, xml");
  command->callback([&options, indicator_options] {
    const std::string root = RequireRoot(options);
    const auto found = ExistingProject(options, root, indicator_options->number, ProjectUse::kRead);
    // ExistingProject refused a missing project; a single unit project, which has no units to give
    // blocks of, and one without its database are refused here.
    const auto refused = [&] {
      // The test of found comes first because the second check dereferences it.
      if (!found || RefuseSingleUnitProject(options, *found, indicator_options->number)) return true;
      if (std::filesystem::exists(platform::EntryInAnyCase(*found, "工程库.DB"))) return false;
      RefuseCommand(options, "project " + indicator_options->number + " has no 工程库.DB");
      return true;
    };
    if (refused()) {
      // A refused run under --json still sets an object with the same two keys as a full run, with
      // no units in it.
      if (indicator_options->json)
        SetResultJson({{"units", Json::array()}, {"messages", Json::array()}});
      return;
    }
    // The dereference relies on the refusal check above, which returns early when no project was
    // found.
    const std::filesystem::path& project = *found;
    // With --json the backend is given the error stream, which keeps its text out of the JSON on
    // standard output.
    platform::ui::BatchBackend batch({}, indicator_options->json ? std::cerr : std::cout);
    HostUi ui(batch, indicator_options->json ? MessageOutput::kJson : MessageOutput::kText);
    LoadHostSettings(root);
    const xml_export::ExportContext job = xml_export::MakeExportContext(root + "/", BidFormMode::Bid);
    const xml_export::IndicatorsOutcome outcome =
        xml_export::ExportIndicatorBlocks(job, platform::PathText(project), indicator_options->filing, TodayText());
    // Whatever blocks came back are given out before success is judged, so a run that ends with
    // exit code 1 can still have printed some.
    if (indicator_options->json) {
      KeepJson(outcome.blocks);
    } else {
      // The blocks are written one after another with no separator added between units.
      for (const xml_export::IndicatorBlock& block : outcome.blocks) std::cout << block.xml;
    }
    options.exit_code = outcome.Succeeded() ? 0 : 1;
    if (options.exit_code != 0) HintRecalculation(options, project, indicator_options->number);
  });
}

}  // namespace kdxml_host
