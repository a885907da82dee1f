#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "common/import_marker.h"
#include "exports/bid_window_calls.h"
#include "hostgen/projects/project_archive.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_file_kind.h"
#include "kdxml/host_import.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "platform/paths.h"
#include "platform/system_reason.h"
#include "platform/text.h"
#include "platform/ui_batch.h"

namespace kdxml_host {

namespace {

namespace fs = std::filesystem;

struct HeadlessOptions {
  std::string file;
  std::string project_dir;
  bool overwrite = false;
};

// Whether `folder` is a unit's: it holds a unit descriptor or a unit database.
bool IsUnitFolder(const fs::path& folder) {
  return platform::FileExists(platform::PathText(folder / "000.GC")) ||
         platform::FileExists(platform::PathText(folder / "工程库.DB"));
}

// Removes the unit folders of `project` that are none of the units just imported (`imported`: per unit
// "UNIT_FOLDER=工程名称"): the units of the project the import replaced that the file does not have.
// Gives "" when done, else the message naming the folder that could not be removed and why.
std::string RemoveUnitsNotImported(const fs::path& project, const NameValueList& imported) {
  std::set<fs::path> units;
  for (const std::string& unit : imported)
    units.insert(CanonicalPath(platform::ResolvePath(unit.substr(0, unit.find('=')))));
  std::error_code error;
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(project, error), end; !error && it != end; it.increment(error))
    if (it->is_directory() && IsUnitFolder(it->path()) && !units.count(CanonicalPath(it->path())))
      stale.push_back(it->path());
  if (error) return "cannot list " + platform::PathText(project) + ": " + platform::SystemReasonText(error.value());
  for (const fs::path& unit : stale) {
    fs::remove_all(unit, error);
    if (error)
      return "cannot remove the unit folder " + platform::PathText(unit) +
             " of the project the import replaced: " + platform::SystemReasonText(error.value());
  }
  return {};
}

}  // namespace

void AddImportHeadlessCommand(CLI::App& app, HostOptions& options) {
  auto* command =
      app.add_subcommand("import-headless", "import a control-price file into a project folder, no window");
  auto headless = std::make_shared<HeadlessOptions>();
  command->add_option("FILE", headless->file, "the exchange file")->required();
  command->add_option("PROJECT_DIR", headless->project_dir, "the project folder")->required();
  command->add_flag("--overwrite", headless->overwrite, "import again into a project folder that is not empty");
  command->callback([&options, headless] {
    const std::string root = RequireRoot(options);
    // The file to import comes first: arguments given the wrong way round are told as such.
    if (RefuseUnreadableFile(options, headless->file)) return;
    // Resolved once: a relative folder is the one under the current folder, and the import is given
    // the absolute path.
    const auto project = std::filesystem::absolute(platform::ResolvePath(headless->project_dir));
    // One project's folder only: never the program folder, its projects folder or its own folders, nor
    // a folder inside a project (one of its units), whose lock would not be the project's.
    if (const std::string refusal = NotAProjectFolder(root, project); !refusal.empty())
      return RefuseCommand(options, refusal + ": PROJECT_DIR names one project's folder");
    if (RefuseHostFile(options, {project, "PROJECT_DIR"})) return;
    // A file is no project's folder, whatever --overwrite says.
    if (std::error_code error; fs::exists(project, error) && !fs::is_directory(project, error))
      return RefuseCommand(
          options, platform::PathText(project) + " is no folder: PROJECT_DIR names one project's folder");
    const auto project_lock = LockForCommand(options, project, platform::LockMode::kExclusive);
    if (!project_lock) return;
    // The folder of an import that was stopped holds no project, only its mark: importing again
    // completes it without --overwrite. A whole project is replaced only when asked, and only a project:
    // a folder of other projects or of other files stays as it is.
    const ProjectMark mark = MarkOf(platform::PathText(project));
    // A mark whose writer still runs (it locks in another lock folder) is a project in use: refused.
    if (mark == ProjectMark::kInProgress)
      return RefuseCommand(options, *HalfBuiltProjectMessage(platform::PathText(project)));
    const bool stopped_import = mark == ProjectMark::kStoppedImport;
    // A folder that holds no project is refused as such: --overwrite would not replace it either.
    if (!stopped_import && (RefuseReplacingNoProject(options, project) ||
                            RefuseExistingTarget(options, project, headless->overwrite)))
      return;
    const bool replacing = std::filesystem::exists(project);
    NoteUnexpectedKind(headless->file, {FileKind::kControlPrice}, "import-headless");
    platform::ui::BatchBackend batch;
    HostUi ui(batch);
    LoadHostSettings(root);
    // The project stays marked until the host has given it its quantity tables too.
    HoldImportMarks marked_until_completed;
    const bidform::ImportOutcome outcome =
        exports::ImportControlPriceInto(platform::Cp936ToUtf8(HostRootArgument(root)),
                                        AsThePlugInReadsIt(headless->file), AsThePlugInReadsIt(platform::PathText(project)));
    options.exit_code = outcome.imported ? 0 : 1;
    if (!outcome.imported) return;
    // The folder holds the file's project and nothing of the one it replaced: the units the file lacks
    // go before the host reads its units (one a stop left damaged among them).
    if (replacing) {
      if (const std::string failed = RemoveUnitsNotImported(project, outcome.imported_units); !failed.empty())
        return RefuseCommand(options, failed);
    }
    hostgen::AddQuantityTables(project);
    marked_until_completed.Finish();
    std::cout << "project imported into " << platform::PathText(project) << "\n";
  });
}

}  // namespace kdxml_host
