#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "common/import_marker.h"
#include "exports/exports.h"
#include "hostgen/projects/project_archive.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_file_kind.h"
#include "kdxml/host_session.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/ui_batch.h"

namespace kdxml_host {

namespace {

struct HeadlessOptions {
  std::string file;
  std::string project_dir;
  bool overwrite = false;
};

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
    const auto project = std::filesystem::absolute(platform::ResolvePath(headless->project_dir));
    // The folder of an import that was stopped holds no project, only its mark: importing again
    // completes it without --overwrite. A whole project is replaced only when asked.
    const bool stopped_import = HalfBuiltProjectMessage(platform::PathText(project)).has_value() &&
                                !RecalculationMayFinish(platform::PathText(project));
    if (!stopped_import && RefuseExistingTarget(options, project, headless->overwrite)) return;
    NoteUnexpectedKind(headless->file, {FileKind::kControlPrice}, "import-headless");
    platform::ui::BatchBackend batch;
    HostUi ui(batch);
    LoadHostSettings(root);
    // The project stays marked until the host has given it its quantity tables too.
    HoldImportMarks marked_until_completed;
    Zj_XmlTb(0, HostRootArgument(root).c_str(), platform::Utf8ToCp936(headless->file).c_str(),
             platform::Utf8ToCp936(headless->project_dir).c_str());
    options.exit_code = ui.ExitCode();
    if (options.exit_code == 0) {
      hostgen::AddQuantityTables(project);
      std::cout << "project imported into " << platform::PathText(project) << "\n";
    }
  });
}

}  // namespace kdxml_host
