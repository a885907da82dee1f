#include <iostream>

#include "kdxml/host_commands.h"
#include "platform/paths.h"

namespace kdxml_host {

void AddInfoCommand(CLI::App& app, HostOptions& options) {
  auto* info = app.add_subcommand("info", "show the program folder the host works in");
  info->callback([&options] {
    std::cout << "program folder: "
              << (options.root.empty() ? "(none)" : platform::PathText(platform::ResolvePath(options.root)))
              << "\n";
  });
}

}  // namespace kdxml_host
