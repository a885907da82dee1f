#include "kdxml/host_import.h"

#include <set>
#include <utility>

#include "common/import_marker.h"
#include "exports/exports.h"
#include "hostgen/projects/project_archive.h"
#include "kdxml/host_hints.h"
#include "kdxml/host_project.h"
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
  const std::set<std::string> before = ProjectFolderNames(root);
  // The project stays marked until the host has given it its quantity tables too.
  HoldImportMarks marked_until_completed;
  Zj_Xml(0, HostRootArgument(root).c_str(), 17, 0, 0);
  bidform::ImportOutcome outcome;
  outcome.project_no = ImportedProject(root, project_no, before);
  outcome.imported = ui.ExitCode() == 0 && !outcome.project_no.empty();
  outcome.project_folder = platform::PathText(ProjectFolder(root, outcome.project_no));
  if (outcome.imported) hostgen::AddQuantityTables(outcome.project_folder);
  else HintProjectNumber(ui.messages(), platform::PathText(ProjectsFolder(root)));
  return outcome;
}

void PrintImportAnswer(std::ostream& out, const bidform::ImportOutcome& outcome, std::string_view done) {
  out << "project " << outcome.project_no << " " << done << " "
      << platform::PathText(platform::ResolvePath(outcome.project_folder)) << "\n";
}

}  // namespace kdxml_host
