#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/settings.h"
#include "exports/exports.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_session.h"
#include "platform/paths.h"
#include "platform/ui_batch.h"

namespace kdxml_host {

namespace {

struct ImportOptions {
  std::string file;
  std::string project_no;
  bool control_price = false;
  std::vector<std::string> answers;
};

platform::ui::BatchAnswer Answer(platform::ui::PromptKind kind, std::string match, std::string value) {
  platform::ui::BatchAnswer answer;
  answer.kind = kind;
  answer.match = std::move(match);
  answer.reply.accepted = true;
  answer.reply.answer = platform::ui::Answer::kOk;
  if (kind == platform::ui::PromptKind::kForm) {
    answer.reply.actions.push_back(std::move(value));
  } else {
    answer.reply.value = std::move(value);
  }
  return answer;
}

// The user's part of the window road: the import button, the file in the open dialog, the number in
// the number box (empty: the system's default name), then any further answers given.
std::vector<platform::ui::BatchAnswer> ImportAnswers(const ImportOptions& import) {
  using platform::ui::PromptKind;
  std::vector<platform::ui::BatchAnswer> answers{
      Answer(PromptKind::kForm, "TFormPbLz", import.control_price ? "BitBtn9" : "BitBtn4"),
      Answer(PromptKind::kOpenFile, "", import.file),
      Answer(PromptKind::kInput, "工程号", import.project_no),
  };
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
    platform::ui::BatchBackend batch(ImportAnswers(*import));
    HostUi ui(batch);
    LoadHostSettings(root);
    const std::set<std::string> before = ProjectFolderNames();
    Zj_Xml(0, HostRootArgument(root).c_str(), 17, 0, 0);
    options.exit_code = ui.ExitCode();
    const std::string number = ImportedProject(import->project_no, before);
    if (options.exit_code == 0 && !number.empty()) {
      std::cout << "project " << number << " imported into "
                << platform::PathText(platform::ResolvePath(UserFilesDir + "\\" + number)) << "\n";
    }
  });
}

}  // namespace kdxml_host
