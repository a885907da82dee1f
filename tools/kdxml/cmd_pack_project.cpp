#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "hostgen/projects/project_archive.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "kdxml/output_folder.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"
#include "unitdata/listed_units.h"

namespace kdxml_host {

namespace {

struct PackProjectArguments {
  std::string number;
  std::string out;
  bool overwrite = false;
};

// What keeps the archive from being written at `out`, told before the project is copied and packed: an
// OUT that is a folder (which --overwrite cannot replace), or one that cannot be written where it lies
// (UnwritableOutputText). Gives true when refused. A missing folder is made by the packing, as the export
// makes its output's.
bool RefuseUnwritableArchive(HostOptions& options, const std::filesystem::path& out) {
  std::error_code error;
  const std::filesystem::path archive = std::filesystem::absolute(out, error);
  if (error) return false;
  if (RefuseFolderOutput(options, archive)) return true;
  const std::optional<std::string> refusal =
      UnwritableOutputText(archive, "the archive", "nothing was packed");
  if (refusal) RefuseCommand(options, *refusal);
  return refusal.has_value();
}

}  // namespace

void AddPackProjectCommand(CLI::App& app, HostOptions& options) {
  auto arguments = std::make_shared<PackProjectArguments>();
  auto* command = app.add_subcommand("pack-project", "pack an installed project into a project archive");
  command->add_option("NUMBER", arguments->number, "the project number (its folder in the projects folder)")
      ->required()->check(ProjectNumber);
  command->add_option("OUT", arguments->out, "the archive to write (.V15/.V16/.V17, or another "
                                             "extension packed with KDXML_ARCHIVE_PASSWORD)")
      ->required();
  command->add_flag("--overwrite", arguments->overwrite, "replace an existing OUT");
  command->callback([arguments, &options] {
    const std::string root = RequireRoot(options);
    const auto found = ExistingProject(options, root, arguments->number, ProjectUse::kRead);
    // The host packs a project of unit projects, with its tree of units.
    if (!found || RefuseSingleUnitProject(options, *found, arguments->number)) return;
    const std::filesystem::path& project = *found;
    // A listed unit whose 工程号 is no plain folder name is named before anything is read or packed.
    if (const std::optional<std::string> fault = xml_export::FirstUnitFolderNameFault(project))
      return RefuseCommand(options, *fault);
    const std::filesystem::path out = platform::ResolvePath(arguments->out);
    // An archive packed into the project it packs would pack itself.
    if (RefuseOutputThatIsInput(options, {out, "OUT"}, {{project, "project " + arguments->number}})) return;
    if (RefuseHostFile(options, {out, "OUT"})) return;
    if (RefuseUnwritableArchive(options, out)) return;
    if (RefuseExistingTarget(options, out, arguments->overwrite)) return;
    std::optional<std::string> password;
    if (const char* setting = std::getenv("KDXML_ARCHIVE_PASSWORD"); setting && *setting) password = setting;
    try {
      // An archive that another command put there meanwhile is replaced only with --overwrite.
      hostgen::PackInstalledProject(project, out, password, arguments->overwrite);
      std::cout << "project " << arguments->number << " packed into " << platform::ShownPath(arguments->out)
                << "\n";
    } catch (const std::exception& e) {
      // A project moved away while it was packed is told by what stands at its name now and where the
      // project went: its copy failed for that, not for the folder it was copied into.
      const std::string taken = platform::HeldFolders::NameTaken();
      RefuseCommand(options, taken.empty() ? platform::FailureText(e)
                                           : "project " + arguments->number + " was not packed: " + taken);
    }
  });
}

}  // namespace kdxml_host
