// `kdxml export-unit`: the sections of one unit project of an imported project, written as an export
// of the chosen kind would write them, printed as the canonical dump (for developers and the tests).
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/unit_sections.h"
#include "export/xml_elements.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_hints.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "kdxml/kind_option.h"
#include "platform/shared_folders/paths.h"
#include "platform/ui.h"
#include "platform/ui_batch.h"
#include "unitdata/listed_units.h"
#include "unitdata/unit_data.h"

namespace kdxml_host {

namespace {

// With no flags given, a run leaves the new standard's attributes out and keeps both the analysis
// details and the zero measures. The export command starts from the opposite choices: it takes the
// new standard unless --filing or --old-standard is given, and needs a flag to keep zero measures.
struct ExportUnitOptions {
  std::string number;
  std::string unit;
  BidFormMode kind = BidFormMode::Bid;
  bool new_standard = false;
  bool skip_analysis = false;
  bool skip_zero_measures = false;
};

}  // namespace

void AddExportUnitCommand(CLI::App& app, HostOptions& options) {
  auto* command = app.add_subcommand("export-unit", "print the exported sections of one unit project");
  // The parser writes into these fields after this function has returned, so the callback holds a
  // copy of the shared pointer to keep them alive. options is captured by reference and has to
  // outlive the parse.
  auto unit_options = std::make_shared<ExportUnitOptions>();
  command->add_option("NUMBER", unit_options->number, "the project number (folder name)")->required()->check(ProjectNumber);
  command->add_option("UNIT", unit_options->unit, "the unit's folder name in the project")->required()->check(UnitNumber);
  AddKindOption(*command, unit_options->kind);
  command->add_flag("--new-standard", unit_options->new_standard, "write the new standard's attributes");
  command->add_flag("--skip-analysis", unit_options->skip_analysis, "leave the analysis details out");
  command->add_flag("--skip-zero-measures", unit_options->skip_zero_measures,
                    "leave out measure items whose amount is 0");
  command->callback([&options, unit_options] {
    const std::string root = RequireRoot(options);
    const auto project = ExistingProject(options, root, unit_options->number, ProjectUse::kRead);
    if (!project) return;  // refused: exit status 1
    if (RefuseSingleUnitProject(options, *project, unit_options->number)) return;
    // The unit is one the project's tree lists, its folder the unit's.
    const std::vector<xml_export::ListedUnit> listed = xml_export::ListedUnitsOf(*project);
    // The match is on the exact folder name, so a folder that lies in the project but is not
    // listed counts as no unit and ends with exit status 1.
    const auto unit = std::find_if(listed.begin(), listed.end(),
                                   [&](const xml_export::ListedUnit& each) { return each.folder == unit_options->unit; });
    if (unit == listed.end()) {
      Note("no unit " + unit_options->unit + " in project " + unit_options->number);
      options.exit_code = 1;
      return;
    }
    if (const std::optional<std::string> fault = xml_export::UnitFolderFault(*project, *unit))
      return RefuseCommand(options, *fault);
    // Declared before ui, which is built on it, so that it is destroyed after ui.
    platform::ui::BatchBackend batch;
    HostUi ui(batch);
    LoadHostSettings(root);
    xml_export::ExportContext job = xml_export::MakeExportContext(root + "/", unit_options->kind);
    job.new_standard = unit_options->new_standard;
    job.skip_analysis_tables = unit_options->skip_analysis;
    job.skip_zero_measures = unit_options->skip_zero_measures;
    const std::string unit_dir = platform::PathText(*project / unit_options->unit);
    platform::xml::Document document;
    const xml_export::UnitExportOutcome outcome = xml_export::ExportUnitDocument(job, unit_dir, document);
    // Printing depends on written and the exit status on Succeeded(), so a dump on stdout does not
    // by itself mean status 0.
    if (outcome.written) std::cout << xml_export::CanonicalDump(document.Root());
    options.exit_code = outcome.Succeeded() ? 0 : 1;
    // The hint comes only after a failure here, while the export command asks it before its job
    // and stops on it. Its result is not used, and the exit status stays 1.
    if (options.exit_code != 0) HintRecalculation(options, *project, unit_options->number);
  });
}

}  // namespace kdxml_host
