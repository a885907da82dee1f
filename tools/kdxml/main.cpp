// kdxml: the command-line host. It plays the host application: declares a program folder, loads the
// library's settings as a host would and runs the window commands with the answers given as options
// (batch) or asked on the terminal.
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/paths.h"

int main(int argc, char** argv) {
  CLI::App app{"kdxml - the electronic-bid plug-in run from the command line"};
  app.require_subcommand(1);
  std::string root;
  if (const char* env = std::getenv("KDXML_ROOT")) root = env;
  app.add_option("--root", root, "program folder of the host installation (default: $KDXML_ROOT)");

  auto* info = app.add_subcommand("info", "show the program folder the host works in");
  info->callback([&] {
    std::cout << "program folder: " << (root.empty() ? "(none)" : platform::PathText(platform::ResolvePath(root)))
              << "\n";
  });

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int rc = app.exit(e);
    return rc == 0 ? 0 : 2;
  }
  return 0;
}
