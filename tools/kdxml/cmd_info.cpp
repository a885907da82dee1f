#include <iostream>

#include "kdxml/host_commands.h"
#include "kdxml/host_project.h"
#include "platform/paths.h"

namespace kdxml_host {

void AddInfoCommand(CLI::App& app, HostOptions& options) {
  auto* info = app.add_subcommand("info", "show the program folder the host works in and its projects folder");
  info->callback([&options] {
    if (options.root.empty()) {
      std::cout << "program folder: (none)\n";
      return;
    }
    const std::string root = platform::PathText(ProgramFolder(options));
    std::cout << "program folder: " << root << "\n"
              << "projects folder: " << platform::PathText(ProjectsFolder(root)) << "\n";
  });
}

}  // namespace kdxml_host
