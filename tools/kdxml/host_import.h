// The window road of an import as the host drives it, shared by `kdxml import` and `kdxml
// import-pricing`: the user's answers (the import button, the file, the project number), the host's
// call of Zj_Xml, and the answer printed from what the import made.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "bidform/import_job.h"
#include "kdxml/host_commands.h"
#include "kdxml/replaced_units.h"
#include "platform/ui_batch.h"

namespace kdxml_host {

// A batch answer accepted with OK: a form's answer clicks `value`, any other answer gives it as text.
platform::ui::BatchAnswer AcceptedAnswer(platform::ui::PromptKind kind, std::string match, std::string value);

// The user's part of the window road: the import button of the file's kind (BitBtn9 for a
// control-price file, else BitBtn4), the file in the open dialog and the number in the number box
// (empty: the system's default name).
std::vector<platform::ui::BatchAnswer> WindowImportAnswers(const std::string& file,
                                                           const std::string& project_no, bool control_price);

// Runs the window road as the host does (Zj_Xml, with the answers the caller installed in its HostUi)
// and gives back the outcome of the window's import, its project folder resolved; no import run counts
// as not imported. The host takes an imported project over with the quantity tables its units lack;
// an import refused for a number that is taken gets the note naming what to do (`project_no`: the number
// answered, empty for the window's default). Call after LoadHostSettings.
bidform::ImportOutcome ImportThroughHost(const std::string& root, const std::string& project_no);

// What a window-road import that makes project `number` (empty: the window's default name) tells when
// it does not end, by a stop (from now on, while this lives) or a failure (NoteFailure): its folder,
// left marked and half-written, is to be deleted before the command is run again (`command` with
// `command_options` and `operands`, the number given as --project-no). Nothing when a folder of that name
// is there already: the import refuses the number as taken and writes nothing there.
class WindowImportNotes {
 public:
  WindowImportNotes(const HostOptions& options, const std::string& root, const std::string& number,
                    std::string_view command, std::vector<std::string> command_options,
                    const std::vector<std::string>& operands);
  // After an import that did not end: the note, when the import left the folder marked.
  void NoteFailure() const;

 private:
  std::optional<UnfinishedImportNote> note_;
  std::optional<ImportStopNote> on_stop_;
};

// A text as the plug-in reads it when the host hands it over in code page 936: a character that code
// page lacks does not come through.
std::string AsThePlugInReadsIt(const std::string& text);

// The answer of an import command: "project <number> <done> <folder>".
void PrintImportAnswer(std::ostream& out, const bidform::ImportOutcome& outcome, std::string_view done);

}  // namespace kdxml_host
