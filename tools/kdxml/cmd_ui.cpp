#include <memory>
#include <string>

#include "exports/exports.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_hints.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "platform/text.h"
#include "platform/ui_console.h"

namespace kdxml_host {

void AddUiCommand(CLI::App& app, HostOptions& options) {
  auto* command = app.add_subcommand("ui", "the electronic-bid window on the terminal");
  auto current_project = std::make_shared<std::string>();
  command->add_option("--project", *current_project, "the host's current project (folder name)");
  command->callback([&options, current_project] {
    const std::string root = RequireRoot(options);
    platform::ui::ConsoleBackend console;
    HostUi ui(console, MessageOutput::kBackend);
    // Each project the window's import makes is locked from the moment its number is typed.
    LockProjectsAsNumbered(ui, root);
    LoadHostSettings(root, *current_project);
    Zj_Xml(0, HostRootArgument(root).c_str(), 17, 0, 0);
    // The person at the terminal ends the session by closing the window, whatever the windows showed
    // meanwhile; it breaks off when a question could not be answered, the end of the input before an
    // answer among them (an end of input at a window's listing closes it).
    if (!console.UnansweredAtEnd().empty())
      Note("the input ended at the question “" + console.UnansweredAtEnd() + "”, which was left unanswered");
    options.exit_code = ui.QuestionLeftUnanswered() || !console.UnansweredAtEnd().empty() ? 1 : 0;
  });
}

}  // namespace kdxml_host
