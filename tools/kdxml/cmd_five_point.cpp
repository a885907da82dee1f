/*
 * Adds the subcommand that checks a bid file against its tender file and tells the result as text
 * or as one JSON object. Parsing fills the shared options, then the callback sets up the output
 * window and the host settings before it runs the check, and the outcome goes down one of the two
 * output paths.
 */
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "checks/check_report.h"
#include "checks/five_point.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_file_kind.h"
#include "kdxml/host_session.h"
#include "kdxml/json_output.h"
#include "kdxml/report_window.h"

namespace kdxml_host {

namespace {

struct FivePointOptions {
  std::string tender;
  std::string bid;
  bool json = false;
};

}  // namespace

void AddFivePointCommand(CLI::App& app, HostOptions& options) {
  auto* command = app.add_subcommand("five-point", "the five-point pre-check of a bid file against its tender file");
  auto five_point = std::make_shared<FivePointOptions>();
  command->add_option("TENDER", five_point->tender, "the tender file")->required();
  command->add_option("BID", five_point->bid, "the bid file")->required();
  command->add_flag("--json", five_point->json, "write the outcome as JSON (messages go to stderr)");
  command->callback([&options, five_point] {
    const std::string root = RequireRoot(options);
    NoteUnexpectedKind(five_point->tender, {FileKind::kTender}, "five-point TENDER");
    // Neither note stops the run: the check goes ahead whatever kind of file was given.
    NoteUnexpectedKind(five_point->bid, {FileKind::kBid}, "five-point BID");
    std::ostringstream kept;  // with --json the report goes into the JSON object only
    ReportPrinter printer(five_point->json ? static_cast<std::ostream&>(kept) : std::cout);
    HostUi ui(printer, five_point->json ? MessageOutput::kJson : MessageOutput::kText);
    LoadHostSettings(root);
    const checks::FivePointOutcome outcome = checks::RunFivePoint({five_point->tender, five_point->bid});
    const bool ran = outcome.ran;
    const std::string& report = outcome.report;
    const bool findings = outcome.HasFindings();
    // The object is written even when the check did not run, with ran false; in text mode this
    // branch's counterpart then prints nothing.
    if (five_point->json) {
      WriteJson(std::cout,
                {{"ran", ran}, {"findings", findings}, {"report", report}, {"messages", MessagesJson(ShownMessages())}});
    } else if (ran) {
      // Nothing found is the result itself, which the system's notice says.
      ui.PrintNoticesAsResults();
      ShowFivePointResult(report);
    }
    // Findings and a check that did not run both give 1; in the JSON, ran tells the two apart.
    options.exit_code = ran && !findings ? 0 : 1;
  });
}

}  // namespace kdxml_host
