// kdxml format-check: the format check (格式验证), which starts the format validator of the program
// folder and does not wait for it. The check itself reports nothing; the command says which program it
// meant and whether that program is there to be started, or why it was refused.
#include <iostream>
#include <memory>

#include "checks/format_check.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_session.h"
#include "kdxml/json_output.h"

namespace kdxml_host {

void AddFormatCheckCommand(CLI::App& app, HostOptions& options) {
  auto* command =
      app.add_subcommand("format-check", "press 格式验证: start the format validator of the program folder");
  auto json = std::make_shared<bool>(false);
  command->add_flag("--json", *json, "write the program and whether it could be started as JSON");
  command->callback([&options, json] {
    const std::string root = RequireRoot(options);
    LoadHostSettings(root);
    const checks::FormatCheckOutcome outcome = checks::RunFormatCheck({});
    // A validator that is refused, or could not be started, is told so, naming it and why; the window
    // shows nothing.
    if (!outcome.refusal.empty()) RefuseCommand(options, outcome.refusal);
    const bool started = outcome.started;
    if (*json) {
      WriteJson(std::cout, Json{{"program", outcome.program},
                                {"started", started},
                                {"messages", MessagesJson(ShownMessages())}});
    } else if (outcome.refusal.empty()) {
      std::cout << (outcome.found ? "started: " : "not found: ") << outcome.program << '\n';
    }
    options.exit_code = started ? 0 : 1;
  });
}

}  // namespace kdxml_host
