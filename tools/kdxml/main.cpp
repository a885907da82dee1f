// kdxml: the command-line host. It plays the host application: declares a program folder, loads the
// library's settings as a host would and runs the window commands with the answers given as options
// (batch) or asked on the terminal.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "kdxml/host_commands.h"
#include "platform/crash_points.h"
#include "platform/memory.h"
#include "platform/stop_cleanup.h"
#include "platform/ui_status_line.h"

namespace {

// The first word of the command line that no command took: an unknown command.
std::string UnknownCommand(const CLI::App& app) {
  if (!app.get_subcommands().empty()) return {};
  for (const std::string& word : app.remaining()) {
    if (!word.starts_with('-')) return word;
  }
  return {};
}

void PrintCommands(const CLI::App& app, std::ostream& out) {
  for (const CLI::App* command : app.get_subcommands({})) {
    out << "  " << command->get_name() << std::string(command->get_name().size() < 18 ? 18 - command->get_name().size() : 1, ' ')
        << command->get_description() << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread starts, so that every thread leaves SIGINT and SIGTERM to the cleanup.
  platform::HandleStopSignals();
  platform::StartCrashTimer();
  platform::KeepFreedMemoryForReuse();
  CLI::App app{"kdxml - the electronic-bid plug-in run from the command line"};
  app.require_subcommand(1);
  kdxml_host::HostOptions options;
  if (const char* env = std::getenv("KDXML_ROOT")) options.root = env;
  app.add_option("--root", options.root, "program folder of the host installation (default: $KDXML_ROOT)");
  app.add_flag_callback(
      "--verbose", [] { platform::ui::SetVerboseStatus(true); },
      "print each wait and progress message as a line (by default they show as one line redrawn on a "
      "terminal, and not at all in a pipe or file)");

  kdxml_host::AddInfoCommand(app, options);
  kdxml_host::AddInitHostCommand(app, options);
  kdxml_host::AddMakeSampleCommand(app, options);
  kdxml_host::AddUiCommand(app, options);
  kdxml_host::AddImportCommand(app, options);
  kdxml_host::AddImportHeadlessCommand(app, options);
  kdxml_host::AddProjectSummaryCommand(app, options);
  kdxml_host::AddFivePointCommand(app, options);
  kdxml_host::AddCheckCommand(app, options);
  kdxml_host::AddMakeProjectCommand(app, options);
  kdxml_host::AddPackProjectCommand(app, options);
  kdxml_host::AddConvertCommand(app, options);
  kdxml_host::AddImportPricingCommand(app, options);
  kdxml_host::AddBrowseCommand(app, options);
  kdxml_host::AddHostRecalcCommand(app, options);
  kdxml_host::AddExportUnitCommand(app, options);
  kdxml_host::AddIndicatorsCommand(app, options);
  kdxml_host::AddPrecheckCommand(app, options);
  kdxml_host::AddExportCommand(app, options);
  kdxml_host::AddProjectArchiveCommand(app, options);
  kdxml_host::AddFormatCheckCommand(app, options);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (const std::string unknown = UnknownCommand(app); !unknown.empty()) {
      std::cerr << "kdxml: unknown command “" << unknown << "”; the commands are:\n";
      PrintCommands(app, std::cerr);
      return 2;
    }
    int rc = app.exit(e);
    return rc == 0 ? 0 : 2;
  } catch (const std::exception& e) {
    // Whatever a command did not handle still ends with a message, never a silent failure.
    std::cerr << "kdxml: " << e.what() << std::endl;
    return 1;
  }
  return options.exit_code;
}
