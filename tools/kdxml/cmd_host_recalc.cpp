#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "common/project_rights.h"
#include "common/text_helpers.h"
#include "hostgen/common/catalog.h"
#include "hostgen/recalc/host_recalc.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "kdxml/json_output.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"

namespace kdxml_host {

namespace {

struct HostRecalcCommandOptions {
  std::string number;
  std::string rules;
  bool json = false;
};

}  // namespace

void AddHostRecalcCommand(CLI::App& app, HostOptions& options) {
  auto* command = app.add_subcommand(
      "host-recalc", "compute the summary tables the host computes after an import (the host's recalculation)");
  auto recalc_options = std::make_shared<HostRecalcCommandOptions>();
  command->add_option("NUMBER", recalc_options->number, "the project number (folder name)")->required()->check(ProjectNumber);
  command->add_flag("--json", recalc_options->json, "write the recalculated units as JSON");
  command->add_option("--rules", recalc_options->rules,
                      "quota rules the units take in turn, comma-separated (建筑2013,安装2015,...)");
  command->callback([&options, recalc_options] {
    const std::string root = RequireRoot(options);
    hostgen::HostRecalcOptions recalc;
    for (const std::string& rule : SplitText(recalc_options->rules, ","))
      if (!rule.empty()) recalc.quota_rules.push_back(rule);
    // A rule no standard has would be written into every unit and leave the indicators without tables.
    if (const std::string unknown = hostgen::UnknownQuotaRules(recalc.quota_rules); !unknown.empty())
      throw CLI::ValidationError("--rules", unknown);
    auto refuse = [&](const std::string& refusal) {
      if (!refusal.empty()) RefuseCommand(options, refusal);
      options.exit_code = 1;
      if (recalc_options->json)
        WriteJson(std::cout, {{"project", recalc_options->number},
                              {"units", Json::array()},
                              {"messages", MessagesJson(ShownMessages())}});
    };
    // A project marked by a stopped recalculation is completed by this one: the job judges the mark.
    const auto found = ExistingProject(options, root, recalc_options->number, ProjectUse::kWrite,
                                       MarkedProject::kLeftToTheJob);
    if (!found) return refuse({});
    const std::filesystem::path& project = *found;
    // Its files are one unit's: there is no tree of units and no project summary to compute.
    if (RefuseSingleUnitProject(options, project, recalc_options->number)) return refuse({});
    if (const auto refusal = ProjectChangesRefusal(project, hostgen::RecalculationChanges(project, recalc)))
      return refuse(*refusal);
    try {
      const auto units = hostgen::WriteHostRecalculation(project, recalc);
      // The work is in the folder held: told done only where that folder still stands at its name.
      if (RefuseWorkNotAtItsName(options)) return refuse({});
      if (recalc_options->json) {
        WriteJson(std::cout, {{"project", recalc_options->number},
                              {"units", MessagesJson(units)},
                              {"messages", MessagesJson(ShownMessages())}});
      } else {
        std::cout << "recalculated " << units.size() << " units of project " << recalc_options->number << '\n';
      }
    } catch (const std::exception& e) {
      refuse(platform::FailureText(e));
    }
  });
}

}  // namespace kdxml_host
