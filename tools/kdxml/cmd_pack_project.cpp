#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "common/settings.h"
#include "hostgen/projects/project_archive.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_session.h"
#include "platform/paths.h"

namespace kdxml_host {

namespace {

struct PackProjectArguments {
  std::string number;
  std::string out;
};

}  // namespace

void AddPackProjectCommand(CLI::App& app, HostOptions& options) {
  auto arguments = std::make_shared<PackProjectArguments>();
  auto* command = app.add_subcommand("pack-project", "pack an installed project into a project archive");
  command->add_option("NUMBER", arguments->number, "the project number (its folder in the projects folder)")
      ->required();
  command->add_option("OUT", arguments->out, "the archive to write (.V15/.V16/.V17, or another "
                                             "extension packed with KDXML_ARCHIVE_PASSWORD)")
      ->required();
  command->callback([arguments, &options] {
    const std::string root = RequireRoot(options);
    if (!platform::IsPlainName(arguments->number)) {
      std::cerr << "pack-project: the project number must be one plain folder name\n";
      options.exit_code = 1;
      return;
    }
    LoadHostSettings(root);
    const std::filesystem::path project = platform::ResolvePath(UserFilesDir + "\\" + arguments->number);
    const std::filesystem::path out = platform::ResolvePath(arguments->out);
    std::optional<std::string> password;
    if (const char* setting = std::getenv("KDXML_ARCHIVE_PASSWORD"); setting && *setting) password = setting;
    try {
      hostgen::PackInstalledProject(project, out, password);
      std::cout << "project " << arguments->number << " packed into " << platform::PathText(out) << "\n";
    } catch (const std::exception& e) {
      std::cerr << "pack-project: " << e.what() << "\n";
      options.exit_code = 1;
    }
  });
}

}  // namespace kdxml_host
