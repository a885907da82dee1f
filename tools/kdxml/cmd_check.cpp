#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "checks/project/check_support.h"
#include "checks/project/project_checks.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_hints.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "kdxml/json_output.h"
#include "kdxml/report_window.h"
#include "platform/db/connection.h"
#include "platform/paths.h"
#include "unitdata/unit_data.h"

namespace kdxml_host {

namespace {

using checks::project::ProjectChecksOutcome;
using checks::project::RunProjectChecks;

struct CheckOptions {
  std::string number;
  bool json = false;
};

// The message of the first unit of the project tree whose summary database lacks a table every export
// reads whole (naming the unit and the table); nullopt when none does. The export refuses such a unit,
// so the checks of the export refuse it too.
std::optional<std::string> UnitWithoutItsTables(platform::db::Connection& connection, std::string_view folder) {
  const auto units = checks::project::ReadProjectUnits(connection, false);
  for (const checks::project::ProjectUnit& unit : units.value_or(std::vector<checks::project::ProjectUnit>{})) {
    const std::optional<std::string> unit_folder = checks::project::UnitFolder(folder, unit.number);
    if (!unit_folder || !platform::DirectoryExists(*unit_folder)) continue;
    if (const std::optional<std::string> missing = xml_export::MissingUnitSummaryTable(*unit_folder))
      return checks::project::UnitOwner(unit.number) + "：" + *missing;
  }
  return std::nullopt;
}

std::string_view OutcomeName(ProjectChecksOutcome outcome) {
  switch (outcome) {
    case ProjectChecksOutcome::kPassed: return "passed";
    case ProjectChecksOutcome::kFindings: return "findings";
    case ProjectChecksOutcome::kNotRun: break;
  }
  return "not-run";
}

}  // namespace

void AddCheckCommand(CLI::App& app, HostOptions& options) {
  auto* command = app.add_subcommand("check", "the project checks a tender export runs (item codes, materials)");
  auto check = std::make_shared<CheckOptions>();
  command->add_option("NUMBER", check->number, "the project number (folder name)")->required()->check(ProjectNumber);
  command->add_flag("--json", check->json, "write the outcome and the reports as JSON (messages go to stderr)");
  command->callback([&options, check] {
    const std::string root = RequireRoot(options);
    const auto project = ExistingProject(options, root, check->number, ProjectUse::kRead);
    if (!project) {
      if (check->json) {
        WriteJson(std::cout, {{"outcome", OutcomeName(ProjectChecksOutcome::kNotRun)},
                              {"reports", MessagesJson({})},
                              {"messages", MessagesJson(ShownMessages())}});
      }
      options.exit_code = 1;
      return;
    }
    // With --json the reports go into the JSON object only.
    std::ostringstream kept;
    ReportPrinter printer(check->json ? static_cast<std::ostream&>(kept) : std::cout);
    HostUi ui(printer, check->json ? MessageOutput::kJson : MessageOutput::kText);
    LoadHostSettings(root);
    const std::string folder = platform::PathText(*project);
    const std::string summary = folder + "/汇总库.DB";
    ProjectChecksOutcome outcome = ProjectChecksOutcome::kNotRun;
    if (!platform::FileExists(summary)) {
      ui.Refuse("no project summary database " + summary);
    } else {
      platform::db::Connection connection;
      connection.open(summary);
      if (const std::optional<std::string> refusal = UnitWithoutItsTables(connection, folder))
        ui.Refuse(*refusal);
      else
        outcome = RunProjectChecks(connection, folder, {.as_export = false});
    }
    if (outcome == ProjectChecksOutcome::kNotRun) HintRecalculation(options, *project, check->number);
    if (check->json) {
      WriteJson(std::cout, {{"outcome", OutcomeName(outcome)},
                            {"reports", MessagesJson(printer.reports())},
                            {"messages", MessagesJson(ShownMessages())}});
    }
    options.exit_code = outcome == ProjectChecksOutcome::kPassed ? 0 : 1;
  });
}

}  // namespace kdxml_host
