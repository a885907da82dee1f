#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "kdxml/host_commands.h"
#include "kdxml/host_file_kind.h"
#include "kdxml/host_import.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "kdxml/program_files.h"
#include "platform/ui_batch.h"

namespace kdxml_host {

namespace {

struct ImportOptions {
  std::string file;
  std::string project_no;
  bool control_price = false;
  std::vector<std::string> answers;
};

// The user's part of the window road, then any further answers given.
std::vector<platform::ui::BatchAnswer> ImportAnswers(const ImportOptions& import) {
  std::vector<platform::ui::BatchAnswer> answers =
      WindowImportAnswers(import.file, import.project_no, import.control_price);
  for (const std::string& option : import.answers) {
    std::string error;
    auto answer = platform::ui::ParseBatchAnswer(option, error);
    if (!answer) throw CLI::ValidationError("--answer", error);
    answers.push_back(std::move(*answer));
  }
  return answers;
}

}  // namespace

void AddImportCommand(CLI::App& app, HostOptions& options) {
  auto* command = app.add_subcommand("import", "import a tender or control-price file through the window");
  auto import = std::make_shared<ImportOptions>();
  command->add_option("FILE", import->file, "the exchange file")->required();
  command->add_option("--project-no", import->project_no, "the project number typed in the number box");
  command->add_flag("--control-price", import->control_price, "import a control-price file (GXTB)");
  command->add_option("--answer", import->answers, "a further answer: KIND[:MATCH][=VALUE]");
  command->callback([&options, import] {
    const std::string root = RequireRoot(options);
    if (RefuseMissingProgramFiles(options, root, {&kMappingProgramFile, &kTemplateWorkDbProgramFile})) return;
    NoteUnexpectedKind(import->file, {import->control_price ? FileKind::kControlPrice : FileKind::kTender},
                       import->control_price ? "import --control-price" : "import");
    // A project this import makes and leaves unfinished, by a failure or a stop, is named with the way on.
    const WindowImportNotes unfinished(options, root, import->project_no, "import",
                                       import->control_price ? std::vector<std::string>{"--control-price"}
                                                             : std::vector<std::string>{},
                                       {import->file});
    // The project being made is locked from the start when its number is known (typed in the number box).
    const auto project_lock = LockProjectToMake(options, root, import->project_no);
    if (!project_lock) return;
    platform::ui::BatchBackend batch(ImportAnswers(*import));
    HostUi ui(batch);
    // Without --project-no, the project is locked from the moment its number is answered.
    LockProjectsAsNumbered(ui, root);
    LoadHostSettings(root);
    const bidform::ImportOutcome outcome = ImportThroughHost(root, import->project_no);
    options.exit_code = outcome.imported ? 0 : 1;
    if (outcome.imported)
      PrintImportAnswer(std::cout, outcome, "imported into");
    else
      unfinished.NoteFailure();
  });
}

}  // namespace kdxml_host
