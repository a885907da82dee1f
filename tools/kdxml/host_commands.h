// The subcommands of the kdxml host. Each command lives in its own file and adds itself to the
// application through one Add...Command function listed here and called from main.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace kdxml_host {

// Options every command shares.
//
// A command ends in one of three ways, and only these:
// - bad usage: it throws CLI::ValidationError (or an option's check fails); main prints it with the way
//   to the help, exit status 2;
// - a refusal of the host (no such project, a target that exists, a job that threw): RefuseCommand,
//   or HostUi::Refuse while a window's messages are shown; exit status 1;
// - the job ran: exit_code from the job's outcome, 0 when it did its work, else 1.
struct HostOptions {
  std::string root;   // the program folder (--root, default $KDXML_ROOT)
  const CLI::Option* root_option = nullptr;  // --root, to tell whether the command line gave it
  int exit_code = 0;  // the command's exit status: 0, or 1 after a refusal or a job that stopped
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
