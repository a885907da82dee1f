// The subcommands of the kdxml host. Each command lives in its own file and adds itself to the
// application through one Add...Command function listed here and called from main.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace kdxml_host {

// Options every command shares.
struct HostOptions {
  std::string root;   // the program folder (--root, default $KDXML_ROOT)
  const CLI::Option* root_option = nullptr;  // --root, to tell whether the command line gave it
  int exit_code = 0;  // set by a command: 0 done, 1 the system showed an error or refusal
};

void AddInfoCommand(CLI::App& app, HostOptions& options);
void AddInitHostCommand(CLI::App& app, HostOptions& options);
void AddMakeSampleCommand(CLI::App& app, HostOptions& options);
void AddUiCommand(CLI::App& app, HostOptions& options);
void AddImportCommand(CLI::App& app, HostOptions& options);
void AddImportHeadlessCommand(CLI::App& app, HostOptions& options);
void AddProjectSummaryCommand(CLI::App& app, HostOptions& options);
void AddFivePointCommand(CLI::App& app, HostOptions& options);
void AddCheckCommand(CLI::App& app, HostOptions& options);
void AddMakeProjectCommand(CLI::App& app, HostOptions& options);
void AddPackProjectCommand(CLI::App& app, HostOptions& options);
void AddConvertCommand(CLI::App& app, HostOptions& options);
void AddImportPricingCommand(CLI::App& app, HostOptions& options);
void AddBrowseCommand(CLI::App& app, HostOptions& options);
void AddHostRecalcCommand(CLI::App& app, HostOptions& options);
void AddExportUnitCommand(CLI::App& app, HostOptions& options);
void AddIndicatorsCommand(CLI::App& app, HostOptions& options);
void AddPrecheckCommand(CLI::App& app, HostOptions& options);
void AddExportCommand(CLI::App& app, HostOptions& options);
void AddProjectArchiveCommand(CLI::App& app, HostOptions& options);
void AddFormatCheckCommand(CLI::App& app, HostOptions& options);

}  // namespace kdxml_host
