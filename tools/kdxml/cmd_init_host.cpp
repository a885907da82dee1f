#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>

#include "hostgen/install/host_install.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"

namespace kdxml_host {

namespace {

namespace fs = std::filesystem;

// Why init-host must not write into the folder; empty when it may: a missing or empty folder, or an
// installation with --overwrite.
std::string Refusal(const fs::path& root, bool overwrite) {
  std::error_code error;
  const std::string shown = platform::PathText(root);
  // A new installation is renamed into place, which a link at the name would stop: a link is refused
  // unless it leads to an installation to write again.
  if (fs::is_symlink(fs::symlink_status(root, error))) {
    const std::string link =
        shown + " is a link (to " + platform::PathText(fs::read_symlink(root, error)) + ")";
    const fs::file_status followed = fs::status(root, error);
    if (error)
      return link + ", which cannot be followed: " + platform::SystemReasonText(error.value()) +
             "; --root names the folder of the installation: a missing or empty one, or the link mended";
    if (fs::is_directory(followed) && fs::is_empty(root, error) && !error)
      return link +
             "; --root names the folder of a new installation itself: give the folder the link leads to";
  }
  const fs::file_status status = fs::status(root, error);
  if (!fs::exists(status)) return {};
  if (!fs::is_directory(status)) return shown + " is no folder";
  if (fs::is_empty(root, error) && !error) return {};
  if (!hostgen::IsHostInstallation(root))
    return shown + " is not empty and holds no host installation: init-host writes into a missing or empty folder";
  if (overwrite) return {};
  return shown + " holds a host installation already; --overwrite writes it again (INIT.INI keeps its other lines)";
}

}  // namespace

void AddInitHostCommand(CLI::App& app, HostOptions& options) {
  auto* command = app.add_subcommand("init-host", "write the demo host installation into a missing or empty folder");
  auto overwrite = std::make_shared<bool>(false);
  command->add_flag("--overwrite", *overwrite,
                    "write an existing installation again (the settings file keeps the lines it has besides)");
  command->callback([&options, overwrite] {
    if (options.root.empty()) throw CLI::ValidationError("--root", "no program folder: give --root DIR or set KDXML_ROOT");
    const fs::path root = ProgramFolder(options);
    if (const std::string refusal = Refusal(root, *overwrite); !refusal.empty()) return RefuseCommand(options, refusal);
    try {
      // A new installation is put in place whole; one written again is replaced file by file.
      if (hostgen::IsHostInstallation(root)) hostgen::WriteHostInstallation(root);
      else hostgen::InstallHost(root);
      std::cout << "host installation written to " << platform::PathText(root) << "\n";
    } catch (const std::exception& e) {
      RefuseCommand(options, platform::FailureText(e));
    }
  });
}

}  // namespace kdxml_host
