#include "kdxml/host_import.h"

#include <set>
#include <utility>

#include "common/settings.h"
#include "exports/exports.h"
#include "platform/paths.h"

namespace kdxml_host {

platform::ui::BatchAnswer AcceptedAnswer(platform::ui::PromptKind kind, std::string match,
                                         std::string value) {
  platform::ui::BatchAnswer answer;
  answer.kind = kind;
  answer.match = std::move(match);
  answer.reply.accepted = true;
  answer.reply.answer = platform::ui::Answer::kOk;
  if (kind == platform::ui::PromptKind::kForm)
    answer.reply.actions.push_back(std::move(value));
  else
    answer.reply.value = std::move(value);
  return answer;
}

std::vector<platform::ui::BatchAnswer> WindowImportAnswers(const std::string& file,
                                                           const std::string& project_no,
                                                           bool control_price) {
  using platform::ui::PromptKind;
  return {AcceptedAnswer(PromptKind::kForm, "TFormPbLz", control_price ? "BitBtn9" : "BitBtn4"),
          AcceptedAnswer(PromptKind::kOpenFile, "", file),
          AcceptedAnswer(PromptKind::kInput, "工程号", project_no)};
}

bidform::ImportOutcome ImportThroughHost(const std::string& root, const std::string& project_no,
                                         const HostUi& ui) {
  const std::set<std::string> before = ProjectFolderNames();
  Zj_Xml(0, HostRootArgument(root).c_str(), 17, 0, 0);
  bidform::ImportOutcome outcome;
  outcome.project_no = ImportedProject(project_no, before);
  outcome.imported = ui.ExitCode() == 0 && !outcome.project_no.empty();
  outcome.project_folder = UserFilesDir + "\\" + outcome.project_no;
  return outcome;
}

void PrintImportAnswer(std::ostream& out, const bidform::ImportOutcome& outcome, std::string_view done) {
  out << "project " << outcome.project_no << " " << done << " "
      << platform::PathText(platform::ResolvePath(outcome.project_folder)) << "\n";
}

}  // namespace kdxml_host
