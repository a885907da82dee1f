#include <iostream>
#include <string>

#include "kdxml/host_commands.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "platform/shared_folders/paths.h"

namespace kdxml_host {

void AddInfoCommand(CLI::App& app, HostOptions& options) {
  auto* info = app.add_subcommand("info", "show the program folder the host works in and its projects folder");
  info->callback([&options] {
    if (options.root.empty()) {
      std::cout << "program folder: (none)\n";
      return;
    }
    // A program folder given is checked as every other command checks it (a file is refused).
    const std::string root = RequireRoot(options);
    std::cout << "program folder: " << root << "\n"
              << "projects folder: " << platform::PathText(ProjectsFolder(root)) << "\n";
  });
}

}  // namespace kdxml_host
