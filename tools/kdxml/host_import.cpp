/*
 * Builds the prepared replies for an import through the bid window, runs that import and completes
 * the project it makes. The replies are only built here: ImportThroughHost receives neither them
 * nor the file to import. On success it adds the quantity tables and returns the outcome with a
 * resolved folder, which PrintImportAnswer can print; otherwise it may hint at a taken number.
 * WindowImportNotes separately prepares the advice for an import left unfinished.
 */
#include "kdxml/host_import.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "common/import_marker.h"
#include "exports/bid_window_calls.h"
#include "hostgen/projects/project_archive.h"
#include "kdxml/host_hints.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "platform/shared_folders/paths.h"
#include "platform/text.h"

namespace kdxml_host {

platform::ui::BatchAnswer AcceptedAnswer(platform::ui::PromptKind kind, std::string match,
                                         std::string value) {
  platform::ui::BatchAnswer answer;
  answer.kind = kind;
  answer.match = std::move(match);
  answer.reply.accepted = true;
  answer.reply.answer = platform::ui::Answer::kOk;
  // A form is answered by an action, such as BitBtn9 on TFormPbLz for a control price; the other
  // kinds carry their text in value.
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

WindowImportNotes::WindowImportNotes(const HostOptions& options, const std::string& root, const std::string& number,
                                     std::string_view command, std::vector<std::string> command_options,
                                     const std::vector<std::string>& operands) {
  const std::filesystem::path project =
      ProjectFolder(root, number.empty() ? std::string(kDefaultProjectNumber) : number);
  std::error_code error;
  // The advice to delete the folder may only concern one that was absent beforehand. A dangling
  // link counts as present because symlink_status does not follow it, and a status that cannot be
  // read also leaves note_ empty, so NoteFailure stays silent.
  if (std::filesystem::symlink_status(project, error).type() != std::filesystem::file_type::not_found) return;
  if (!number.empty()) command_options.insert(command_options.end(), {"--project-no", number});
  note_ = NewImportNote(project, [again = HostCommand(options, command, command_options, operands)](const std::string&) {
    return "delete it, then import again: " + again;
  });
  on_stop_.emplace(*note_);
}

void WindowImportNotes::NoteFailure() const {
  if (note_) NoteImportLeftUnfinished(*note_);
}

std::string AsThePlugInReadsIt(const std::string& text) {
  // The round trip changes text that CP936 cannot represent.
  return platform::Cp936ToUtf8(platform::Utf8ToCp936(text));
}

bidform::ImportOutcome ImportThroughHost(const std::string& root, const std::string& project_no) {
  // The project stays marked until the host has given it its quantity tables too.
  HoldImportMarks marked_until_completed;
  bidform::ImportOutcome outcome =
      exports::OpenBidWindow(0, platform::Cp936ToUtf8(HostRootArgument(root)), true, 0, 0)
          .value_or(bidform::ImportOutcome{});
  if (outcome.imported) {
    // The job names the folder as the system builds path texts; the host shows and opens it resolved.
    outcome.project_folder = platform::PathText(platform::ResolvePath(outcome.project_folder));
    hostgen::AddQuantityTables(outcome.project_folder);
    // Reached only after AddQuantityTables returns, so an exception there skips Finish.
    marked_until_completed.Finish();
  } else {
    // An empty number falls back to the same default as in WindowImportNotes, so the hint examines
    // that project's folder.
    HintProjectNumber({outcome.error}, root,
                      project_no.empty() ? std::string(kDefaultProjectNumber) : project_no);
  }
  return outcome;
}

void PrintImportAnswer(std::ostream& out, const bidform::ImportOutcome& outcome, std::string_view done) {
  out << "project " << outcome.project_no << " " << done << " "
      << platform::PathText(platform::ResolvePath(outcome.project_folder)) << "\n";
}

}  // namespace kdxml_host
