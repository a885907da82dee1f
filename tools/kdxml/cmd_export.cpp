// `kdxml export`: runs the export job of the electronic-bid window's export buttons for a project of
// the host, the user's choices given by the options.
#include <array>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "common/bid_form_mode.h"
#include "export/converter_handoff.h"
#include "export/export_changes.h"
#include "export/export_job.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_file_kind.h"
#include "kdxml/host_hints.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "kdxml/json_output.h"
#include "kdxml/kind_option.h"
#include "kdxml/output_folder.h"
#include "kdxml/program_files.h"
#include "kdxml/report_window.h"
#include "platform/shared_folders/made_folders.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/stop_cleanup.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/ui.h"
#include "unitdata/listed_units.h"

namespace kdxml_host {

namespace {

struct ExportOptions {
  std::string number;
  std::string out;
  BidFormMode kind = BidFormMode::Bid;
  bool filing = false;
  bool old_standard = false;
  bool skip_analysis = false;
  bool keep_zero_measures = false;
  bool go_on = false;
  bool overwrite = false;
  std::string tender;
  bool json = false;
};

// The request of the export button the options name: filing exports are of the old standard, and the
// other buttons of the standard the options name. The user's choices are the options'.
xml_export::ExportRequest ExportRequestOf(const ExportOptions& options, const std::string& root) {
  xml_export::ExportRequest request;
  request.mode = options.kind;
  request.filing = options.filing;
  request.new_standard = !options.filing && !options.old_standard;
  request.host_is_v17 = true;
  request.root_folder = root + "/";
  request.user_files_dir = platform::PathText(ProjectsFolder(root));
  request.project_no = options.number;
  request.target = options.out;
  request.replace_existing = options.overwrite;
  request.go_on_past_findings = options.go_on;
  request.skip_analysis_tables = options.skip_analysis;
  request.keep_zero_measures = options.keep_zero_measures;
  request.precheck_tender = options.tender;
  return request;
}

// A question the options answered No that stopped the job: noted with the option that answers Yes.
void NoteDeclinedQuestion(const xml_export::ExportOutcome& outcome) {
  if (!outcome.declined_question) return;
  platform::ui::Prompt question;
  question.kind = platform::ui::PromptKind::kQuestion;
  question.text = *outcome.declined_question;
  platform::ui::Reply no;
  no.answer = platform::ui::Answer::kNo;
  NoteRefusal(question, no);
}

// The export again, writing over the file it wrote: what hands the file over once the hand-off is free.
std::string ExportAgain(const HostOptions& options, const ExportOptions& export_options) {
  std::vector<std::string> words{"--kind", std::string(KindName(export_options.kind))};
  if (export_options.filing) words.emplace_back("--filing");
  if (export_options.old_standard) words.emplace_back("--old-standard");
  if (export_options.skip_analysis) words.emplace_back("--skip-analysis");
  if (export_options.keep_zero_measures) words.emplace_back("--keep-zero-measures");
  if (export_options.go_on) words.emplace_back("--continue");
  words.emplace_back("--overwrite");
  if (!export_options.tender.empty()) words.insert(words.end(), {"--tender", export_options.tender});
  return HostCommand(options, "export", words, {export_options.number, export_options.out});
}

// The outcome as the JSON object of the run, its messages those shown up to the command's end.
void KeepJson(const xml_export::ExportOutcome& outcome, const std::vector<std::string>& reports,
              const std::string& again) {
  SetResultJson(
      {{"written", outcome.written},
       {"file", outcome.file},
       {"messages", Json::array()},
       {"reports", MessagesJson(reports)},
       {"recheck", outcome.recheck ? Json(*outcome.recheck) : Json(nullptr)},
       {"handoff", outcome.handoff},
       {"handoff_error", outcome.handoff_error.empty() ? Json(nullptr) : Json(outcome.handoff_error)},
       {"handoff_again", outcome.handoff_error.empty() ? Json(nullptr) : Json(again)},
       {"converter", outcome.converter.empty() ? Json(nullptr) : Json(outcome.converter)},
       {"converter_started", outcome.converter_started},
       {"faults", MessagesJson(outcome.faults)}});
}

}  // namespace

void AddExportCommand(CLI::App& app, HostOptions& options) {
  auto* command = app.add_subcommand("export", "export a project as a tender, bid or control-price file");
  auto export_options = std::make_shared<ExportOptions>();
  command->add_option("NUMBER", export_options->number, "the project number (folder name)")->required()->check(ProjectNumber);
  command->add_option("OUT", export_options->out, "the file to write")->required();
  AddKindOption(*command, export_options->kind);
  command->add_flag("--filing", export_options->filing, "write a filing file (造价成果备案)");
  command->add_flag("--old-standard", export_options->old_standard, "press the button of the old standard");
  command->add_flag(
      "--skip-analysis", export_options->skip_analysis,
      "control price: leave the analysis tables out; the written file then fails the re-check's "
      "price sums (综合单价!=人工单价+…)");
  command->add_flag("--keep-zero-measures", export_options->keep_zero_measures,
                    "bid: keep measure items whose cost is 0");
  command->add_flag("--continue", export_options->go_on,
                    "answer Yes to the questions whether to go on exporting");
  command->add_flag("--overwrite", export_options->overwrite, "replace an existing OUT");
  command->add_option("--tender", export_options->tender, "bid: the tender file of the five-point pre-check");
  command->add_flag("--json", export_options->json, "write the outcome as JSON");
  command->callback([&options, export_options] {
    const std::string root = RequireRoot(options);
    const std::string out = platform::PathText(std::filesystem::absolute(export_options->out));
    // A refusal before the job: exit status 1 and, with --json, the object that carries it.
    auto refused = [&] {
      options.exit_code = 1;
      if (export_options->json)
        SetResultJson({{"written", false}, {"file", out}, {"messages", Json::array()}});
    };
    // The save dialog would take a folder for a name and write "<folder>.XML" beside it.
    if (RefuseFolderOutput(options, out)) return refused();
    // The bid is never written over the tender it is checked against.
    if (RefuseOutputThatIsInput(options, {out, "OUT"}, {{export_options->tender, "--tender"}}))
      return refused();
    // Nor over what the host keeps: its INIT.INI, its own folders' files, a file of a project.
    if (RefuseHostFile(options, {out, "OUT"})) return refused();
    // The export refreshes the units' 000.GC and, but for a tender, updates their tender material lists:
    // it writes the project, and is refused before its first change where it may not make them all.
    const auto project = ExistingProject(options, root, export_options->number, ProjectUse::kWrite);
    if (!project || RefuseMissingProgramFiles(options, root, {&kMappingProgramFile}) ||
        RefuseProjectReads(options, *project, std::array{MappingFileRead(root)}))
      return refused();
    // A listed unit whose folder is not the unit's is named as that unit's, before the rights to change it.
    if (const std::optional<std::string> fault = xml_export::FirstUnitFolderFault(*project)) {
      RefuseCommand(options, *fault);
      return refused();
    }
    if (RefuseProjectChanges(options, *project, xml_export::ExportChanges(*project, export_options->kind)))
      return refused();
    // The export reads the tables the host's recalculation writes: a project the host never recalculated
    // is told so first, and no check or export runs on it.
    if (HintRecalculation(options, *project, export_options->number)) return refused();
    const bool out_existed = platform::PathExists(out);
    if (out_existed && RefuseExistingTarget(options, out, export_options->overwrite)) return refused();
    export_options->out = out;
    if (!export_options->tender.empty()) {
      // The tender is read only after the file is written: one that cannot be read is refused before.
      if (RefuseUnreadableFile(options, export_options->tender)) return refused();
      NoteUnexpectedKind(export_options->tender, {FileKind::kTender}, "export --tender");
    }

    // An OUT that cannot be written where it lies is told before the export's first change, not after
    // the whole export as a file that could not be saved.
    if (const std::optional<std::string> unwritable = UnwritableOutputText(out, "", "nothing was exported")) {
      RefuseCommand(options, *unwritable);
      return refused();
    }
    // A missing output folder is made, with the folders above it, as pack-project makes its archive's:
    // before the export's first change, each through the one before it as the opener walked to it (a
    // link of another user on the way is refused, nothing made), and taken back when no file is put in it.
    std::optional<platform::MadeFolders> out_folder;
    const std::filesystem::path out_parent = std::filesystem::path(out).parent_path();
    try {
      out_folder.emplace(out_parent);
    } catch (const platform::OpenRefused& link) {
      RefuseCommand(options, "cannot write " + out + ": " + link.what() + "; nothing was exported");
      return refused();
    }
    if (const std::error_code error = out_folder->error()) {
      RefuseCommand(options, "cannot make the folder " + platform::PathText(out_parent) +
                                 " of OUT: " + platform::SystemReasonText(error.value()) +
                                 "; nothing was exported; " + OutputFolderWayOn(out_parent, error.value()));
      return refused();
    }

    // The result windows' reports are printed (or kept for the JSON) and the windows closed.
    std::ostringstream quiet;
    ReportPrinter batch(export_options->json ? static_cast<std::ostream&>(quiet) : std::cout);
    HostUi ui(batch, export_options->json ? MessageOutput::kJson : MessageOutput::kText);
    LoadHostSettings(root, export_options->number);
    xml_export::ExportRequest request = ExportRequestOf(*export_options, root);
    request.export_again = ExportAgain(options, *export_options);
    const xml_export::ExportOutcome outcome = xml_export::ExportBidFile(request);
    // What is left is telling the outcome: a stop from here on (its output's reader gone) cuts only that.
    if (outcome.Succeeded() && outcome.handoff_error.empty())
      platform::NoteWorkWhole("the file " + outcome.file + " is written" +
                              (outcome.converter_started ? " and handed to the converter" : ""));
    NoteDeclinedQuestion(outcome);
    // A file that another command wrote meanwhile is kept: the job's no-replace rename refused to take
    // its place.
    if (!outcome.written && !out_existed && platform::PathExists(out) && !RefuseFolderOutput(options, out))
      RefuseExistingTarget(options, out, export_options->overwrite);
    options.exit_code = outcome.Succeeded() ? 0 : 1;
    if (!outcome.written) {
      std::vector<std::string> shown = ui.messages();
      shown.insert(shown.end(), batch.reports().begin(), batch.reports().end());
      HintArchiveKeys(options, shown, export_options->number, export_options->kind);
    }
    const std::string again = ExportAgain(options, *export_options);
    if (export_options->json) KeepJson(outcome, batch.reports(), again);
    if (outcome.written && !export_options->json) std::cout << "file written to " << outcome.file << "\n";
    // A check report stands on stdout with the results: stderr says why no file came.
    if (outcome.stopped_on_findings && !export_options->json)
      Note("the export stopped on the findings of its checks; no file was written");
    if (!outcome.handoff_error.empty()) {
      Note(xml_export::NotHandedOverText() + ": " + outcome.handoff_error + "; once that is mended, " +
           xml_export::HandOverAgainText(again));
    } else if (outcome.written && !outcome.faults.empty()) {
      Note("the file was written with the errors shown above (" + std::to_string(outcome.faults.size()) +
           ")");
    }
  });
}

}  // namespace kdxml_host
