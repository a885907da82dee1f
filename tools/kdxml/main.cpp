// kdxml: the command-line host. It plays the host application: declares a program folder, loads the
// library's settings as a host would and runs the window commands with the answers given as options
// (batch) or asked on the terminal.
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/host_entry_roles.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_hints.h"
#include "kdxml/host_project.h"
#include "kdxml/json_output.h"
#include "kdxml/number_settings.h"
#include "platform/memory.h"
#include "platform/shared_folders/crash_points.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/stop_cleanup.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/ui_status_line.h"

namespace {

// The selected command the parse reached last (a subcommand of a subcommand), else the application.
const CLI::App* DeepestCommand(const CLI::App& app) {
  const CLI::App* command = &app;
  for (;;) {
    const auto chosen = command->get_subcommands();
    if (chosen.empty()) return command;
    command = chosen.front();
  }
}

// The edit distance of two words (insertions, deletions and substitutions of bytes).
std::size_t Distance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The candidate closest to a mistyped word, when it is close enough to be meant; else "".
std::string Closest(const std::string& word, const std::vector<std::string>& candidates) {
  std::string best;
  std::size_t best_distance = std::max<std::size_t>(2, word.size() / 3) + 1;
  for (const std::string& candidate : candidates) {
    const std::size_t distance = candidate.starts_with(word) && word.size() > 2 ? 1 : Distance(word, candidate);
    if (distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  }
  return best;
}

std::vector<std::string> CommandNames(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::App* sub : command.get_subcommands({})) names.push_back(sub->get_name());
  return names;
}

// The long options a word on `command`'s line may be: its own and, passed through, the application's.
std::vector<std::string> OptionNames(const CLI::App& app, const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::App* owner : {&command, &app}) {
    for (const CLI::Option* option : owner->get_options())
      for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  return names;
}

void PrintCommands(const CLI::App& app, std::ostream& out) {
  for (const CLI::App* command : app.get_subcommands({})) {
    out << "  " << command->get_name() << std::string(command->get_name().size() < 18 ? 18 - command->get_name().size() : 1, ' ')
        << command->get_description() << '\n';
  }
}

// The words of the command path from the application down to `command` ("" for the application).
std::string CommandPath(const CLI::App& app, const CLI::App& command) {
  std::string path;
  for (const CLI::App* at = &command; at != nullptr && at != &app; at = at->get_parent())
    path = at->get_name() + (path.empty() ? "" : " " + path);
  return path;
}

// A word where a command of `command` was expected: the closest command, then all of them.
void ReportUnknownCommand(const CLI::App& command, const std::string& path, const std::string& word) {
  std::cerr << "kdxml: unknown command “" << word << "”";
  if (const std::string meant = Closest(word, CommandNames(command)); !meant.empty())
    std::cerr << "; did you mean " << meant << "?";
  std::cerr << "\nthe commands" << (path.empty() ? "" : " of " + path) << " are:\n";
  PrintCommands(command, std::cerr);
}

// Whether `name` ("--json") is one of `command`'s own options.
bool IsOptionOf(const CLI::App& command, const std::string& name) {
  for (const CLI::Option* option : command.get_options()) {
    for (const std::string& long_name : option->get_lnames())
      if (name == "--" + long_name) return true;
    for (const std::string& short_name : option->get_snames())
      if (name == "-" + short_name) return true;
  }
  return false;
}

// An option or argument `command` does not take: the closest option, then where the options are shown.
// An option of the command left over is one given before the command's name (after it, the command
// would have taken it): told as such, with where it goes.
void ReportUnknownWord(const CLI::App& app, const CLI::App& command, const std::string& path,
                       const std::string& word) {
  const bool option = word.starts_with('-');
  if (const std::string name = word.substr(0, word.find('=')); option && !path.empty() && IsOptionOf(command, name)) {
    std::cerr << "kdxml: " << name << " is an option of the command: put it after " << path << "\nrun `kdxml "
              << path << " --help` for the options\n";
    return;
  }
  std::cerr << "kdxml: " << (path.empty() ? "" : path + ": ") << (option ? "unknown option “" : "unexpected argument “")
            << word << "”";
  const std::string name = word.substr(0, word.find('='));
  if (const std::string meant = option ? Closest(name, OptionNames(app, command)) : ""; !meant.empty())
    std::cerr << "; did you mean " << meant << "?";
  std::cerr << "\nrun `kdxml " << (path.empty() ? "" : path + " ") << "--help` for the options\n";
}

// A usage error said as the host's notes are ("kdxml: ..."), with the closest command or option when
// a word was mistyped; exit status 2.
int UsageError(const CLI::App& app, const CLI::ParseError& error) {
  const CLI::App& command = *DeepestCommand(app);
  const std::string path = CommandPath(app, command);
  const std::vector<std::string> remaining = app.remaining(true);
  if (!remaining.empty()) {
    const std::string& word = remaining.front();
    if (!word.starts_with('-') && !command.get_subcommands({}).empty())
      ReportUnknownCommand(command, path, word);
    else
      ReportUnknownWord(app, command, path, word);
    return 2;
  }
  std::cerr << "kdxml: " << error.what() << "\nrun `kdxml " << (path.empty() ? "" : path + " ")
            << "--help` for the options\n";
  return 2;
}

// A setting that takes a number and is given none: the command is refused before it runs (exit status
// 2), as a usage error is; --help and --version print whatever the settings hold.
class SettingRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The options every command takes: the program folder, --verbose and --version.
void AddHostOptions(CLI::App& app, kdxml_host::HostOptions& options) {
  app.require_subcommand(1);
  // --root and --verbose may also follow the command.
  app.fallthrough();
  app.set_version_flag("--version", "kdxml " KDXML_VERSION);
  if (const char* env = std::getenv("KDXML_ROOT")) options.root = env;
  options.root_option =
      app.add_option("--root", options.root, "program folder of the host installation (default: $KDXML_ROOT)");
  app.add_flag_callback(
      "--verbose", [] { platform::ui::SetVerboseStatus(true); },
      "print each wait and progress message as a line, and the system's notices, on stderr (by default the "
      "progress shows as one line redrawn on a terminal, and not at all in a pipe or file)");
}

// The commands, in the order the help lists them.
void AddCommands(CLI::App& app, kdxml_host::HostOptions& options) {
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
}

// Parses the command line, which runs the chosen command, and gives the exit status: the command's
// (options.exit_code), 2 for a usage error, 1 for an error no command handled.
int RunCommandLine(CLI::App& app, int argc, char** argv, const kdxml_host::HostOptions& options) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return UsageError(app, e);
  } catch (const SettingRefused& e) {
    std::cerr << "kdxml: " << e.what() << std::endl;
    return 2;
  } catch (const std::exception& e) {
    // Whatever a command did not handle still ends with a message, never a silent failure, and in the
    // system's words: a failure of the file system functions names its path and reason, not the library's
    // text.
    kdxml_host::Note(platform::FailureText(e));
    kdxml_host::WriteResultJson(std::cout);
    return 1;
  }
  kdxml_host::WriteResultJson(std::cout);
  // Written out before the process ends: an output whose reader has gone stops the command here.
  std::cout.flush();
  return options.exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  // Judged before any setting is read: a crash test's timer given no number would fire at once.
  const std::string setting_problem = kdxml_host::NumberSettingProblem();
  // Before any thread starts, so that every thread leaves SIGINT and SIGTERM to the cleanup.
  platform::HandleStopSignals();
  if (setting_problem.empty()) platform::StartCrashTimer();
  platform::KeepFreedMemoryForReuse();
  CLI::App app{"kdxml - the electronic-bid plug-in run from the command line"};
  kdxml_host::HostOptions options;
  AddHostOptions(app, options);
  AddCommands(app, options);
  kdxml_host::RequirePathArguments(app);
  // Once the line is parsed (help and version have printed by then), before the command runs.
  app.parse_complete_callback([&setting_problem, &options] {
    if (!setting_problem.empty()) throw SettingRefused(setting_problem);
    // The program folder's owner keeps projects through links in 用户文件 as this user does: known
    // before the command walks its first name, not only once the settings are loaded.
    platform::SetProgramFolder(kdxml_host::DeclaredProgramFolder(options));
    // Its places (a project's units, the mapping file) named in every refusal that meets another
    // user's entry there.
    KnowHostEntryRoles(kdxml_host::DeclaredProgramFolder(options));
  });
  kdxml_host::NameHostCommandsInMessages(options);
  return RunCommandLine(app, argc, argv, options);
}
