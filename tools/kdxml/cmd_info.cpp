#include <iostream>
#include <string>

#include "kdxml/host_commands.h"
#include "kdxml/host_session.h"

namespace kdxml_host {

void AddInfoCommand(CLI::App& app, HostOptions& options) {
  auto* info = app.add_subcommand("info", "show the program folder the host works in");
  info->callback([&options] {
    // A program folder given is checked as every other command checks it (a file is refused).
    const std::string root = options.root.empty() ? "(none)" : RequireRoot(options);
    std::cout << "program folder: " << root << "\n";
  });
}

}  // namespace kdxml_host
