/*
 * Registers the check subcommand, whose callback runs the checks on one project and answers with
 * text or JSON and an exit status. Refusals come first and end the command before the summary
 * database is opened. After them the outcome starts as not run and changes only if that database
 * exists and no recalculation is hinted. With JSON, one object with the same three keys is written
 * on either path.
 */
#include <array>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "checks/project/project_checks.h"
#include "common/db_helpers.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_hints.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "kdxml/json_output.h"
#include "kdxml/program_files.h"
#include "kdxml/report_window.h"
#include "platform/db/connection.h"
#include "platform/shared_folders/name_in_any_case.h"
#include "platform/shared_folders/paths.h"

namespace kdxml_host {

namespace {

using checks::project::ProjectChecksOutcome;
using checks::project::RunProjectChecks;

struct CheckOptions {
  std::string number;
  bool json = false;
};

// kNotRun leaves the switch to share the final return, which also covers a value outside the
// enumerators.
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
  // Shared with the callback, because parsing fills these fields and runs the callback after this
  // function has returned.
  auto check = std::make_shared<CheckOptions>();
  command->add_option("NUMBER", check->number, "the project number (folder name)")->required()->check(ProjectNumber);
  command->add_flag("--json", check->json, "write the outcome and the reports as JSON (messages go to stderr)");
  command->callback([&options, check] {
    const std::string root = RequireRoot(options);
    const auto project = ExistingProject(options, root, check->number, ProjectUse::kRead);
    // The order matters: || stops at the first refusal, so *project is dereferenced only once
    // project is known to hold a value.
    const auto refused = [&] {
      if (!project || RefuseMissingProgramFiles(options, root, {&kMappingProgramFile}) ||
          RefuseProjectReads(options, *project, std::array{MappingFileRead(root)}))
        return true;
      // The checks read a project's units and its summary, which a single unit project has not.
      return RefuseSingleUnitProject(options, *project, check->number);
    };
    if (refused()) {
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
    // The text collected in kept is never printed; the JSON takes the reports from
    // printer.reports() instead.
    ReportPrinter printer(check->json ? static_cast<std::ostream&>(kept) : std::cout);
    HostUi ui(printer, check->json ? MessageOutput::kJson : MessageOutput::kText);
    LoadHostSettings(root);
    const std::string folder = platform::PathText(*project);
    const std::string summary = platform::PathText(platform::EntryInAnyCase(*project, "汇总库.DB"));
    ProjectChecksOutcome outcome = ProjectChecksOutcome::kNotRun;
    // A table or database a check passes over is named in its message and fails the command.
    const DbOpenFailuresKept open_failures;
    if (!platform::FileExists(summary)) {
      ui.Refuse("no project summary database " + summary);
      // The result is ignored here: outcome is already kNotRun, so the command fails either way.
      HintRecalculation(options, *project, check->number);
    } else if (!HintRecalculation(options, *project, check->number)) {
      // The checks read the tables the host's recalculation writes: a project the host never
      // recalculated is told so first, and not checked.
      platform::db::Connection connection;
      connection.open(summary);
      outcome = RunProjectChecks(connection, folder, {.as_export = false});
    }
    // Checks that passed while an open failure was kept still give "passed" as the JSON outcome,
    // yet the exit status is 1, so a caller must not judge by the outcome alone.
    const bool whole = outcome != ProjectChecksOutcome::kNotRun && open_failures.messages().empty();
    if (check->json) {
      WriteJson(std::cout, {{"outcome", OutcomeName(outcome)},
                            {"reports", MessagesJson(printer.reports())},
                            {"messages", MessagesJson(ShownMessages())}});
    }
    options.exit_code = outcome == ProjectChecksOutcome::kPassed && whole ? 0 : 1;
  });
}

}  // namespace kdxml_host
