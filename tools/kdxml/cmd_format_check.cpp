// kdxml format-check: presses 格式验证 on the check window, which starts the format validator of the
// program folder and does not wait for it. The window itself reports nothing; the command says which
// program it meant and whether that program is there to be started.
#include <iostream>
#include <memory>

#include "checks/check_window.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_session.h"
#include "kdxml/json_output.h"
#include "platform/process.h"

namespace kdxml_host {

void AddFormatCheckCommand(CLI::App& app, HostOptions& options) {
  auto* command =
      app.add_subcommand("format-check", "press 格式验证: start the format validator of the program folder");
  auto json = std::make_shared<bool>(false);
  command->add_flag("--json", *json, "write the program and whether it could be started as JSON");
  command->callback([&options, json] {
    const std::string root = RequireRoot(options);
    LoadHostSettings(root);
    const std::string program = FormatValidatorPath();
    const bool startable = platform::FindProgram(program).has_value();
    TFormCheck window;
    window.spdGSC.Click();
    if (*json) {
      WriteJson(std::cout,
                Json{{"program", program}, {"started", startable}, {"messages", MessagesJson(ShownMessages())}});
    } else {
      std::cout << (startable ? "started: " : "not found: ") << program << '\n';
    }
    options.exit_code = startable ? 0 : 1;
  });
}

}  // namespace kdxml_host
