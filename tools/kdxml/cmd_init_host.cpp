#include <exception>
#include <iostream>

#include "hostgen/install/host_install.h"
#include "kdxml/host_commands.h"
#include "platform/paths.h"

namespace kdxml_host {

void AddInitHostCommand(CLI::App& app, HostOptions& options) {
  auto* command = app.add_subcommand("init-host", "write the demo host installation into the program folder");
  command->callback([&options] {
    if (options.root.empty()) {
      std::cerr << "init-host: no program folder (--root or $KDXML_ROOT)\n";
      options.exit_code = 1;
      return;
    }
    const auto root = platform::ResolvePath(options.root);
    try {
      hostgen::WriteHostInstallation(root);
      std::cout << "host installation written to " << platform::PathText(root) << "\n";
    } catch (const std::exception& e) {
      std::cerr << "init-host: " << e.what() << "\n";
      options.exit_code = 1;
    }
  });
}

}  // namespace kdxml_host
