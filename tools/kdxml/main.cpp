// kdxml: the command-line host. It plays the host application: declares a program folder, loads the
// library's settings as a host would and runs the window commands with the answers given as options
// (batch) or asked on the terminal.
#include <cstdlib>
#include <exception>
#include <iostream>

#include "kdxml/host_commands.h"

int main(int argc, char** argv) {
  CLI::App app{"kdxml - the electronic-bid plug-in run from the command line"};
  app.require_subcommand(1);
  kdxml_host::HostOptions options;
  if (const char* env = std::getenv("KDXML_ROOT")) options.root = env;
  app.add_option("--root", options.root, "program folder of the host installation (default: $KDXML_ROOT)");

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

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int rc = app.exit(e);
    return rc == 0 ? 0 : 2;
  } catch (const std::exception& e) {
    // Whatever a command did not handle still ends with a message, never a silent failure.
    std::cerr << "kdxml: " << e.what() << std::endl;
    return 1;
  }
  return options.exit_code;
}
