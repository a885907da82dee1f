#include <array>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/import_marker.h"
#include "common/new_project_name.h"
#include "common/project_reads.h"
#include "common/text_helpers.h"
#include "exports/bid_window_calls.h"
#include "hostgen/projects/project_archive.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_file_kind.h"
#include "kdxml/host_hints.h"
#include "kdxml/host_import.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "kdxml/program_files.h"
#include "kdxml/replaced_units.h"
#include "platform/db/pinned_files.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"
#include "platform/text.h"
#include "platform/ui_batch.h"
#include "unitdata/listed_units.h"

namespace kdxml_host {

namespace {

struct HeadlessOptions {
  std::string file;
  std::string project_dir;
  bool overwrite = false;
};

// Whether the new folder the import made at `project` is gone by the import's own hand: nothing stands
// at its name, and the folder held is no longer held anywhere (the platform let go of it as it removed
// it; one another user moved away is still held where it went).
bool NewFolderTakenBack(const std::filesystem::path& project) {
  std::error_code error;
  return std::filesystem::symlink_status(project, error).type() == std::filesystem::file_type::not_found &&
         platform::HeldFolders::WhereNow(project).empty();
}

// What PROJECT_DIR takes, said where it names a folder of something else.
constexpr std::string_view kImportFolderTaken =
    "PROJECT_DIR names a new or empty folder, or a project's folder whose project the import replaces";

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
    // the absolute path, without a trailing separator (the number is the folder's name).
    const auto project = ProjectFolderArgument(headless->project_dir);
    // One project's folder only: never the program folder, its projects folder or its own folders, nor
    // a folder inside a project (one of its units), whose lock would not be the project's.
    if (const std::string refusal = NotAProjectFolder(root, project); !refusal.empty())
      return RefuseCommand(options, refusal + ": PROJECT_DIR names one project's folder");
    if (RefuseHostFile(options, {project, "PROJECT_DIR"})) return;
    // A file is no project's folder, whatever --overwrite says.
    if (std::error_code error; std::filesystem::exists(project, error) && !std::filesystem::is_directory(project, error))
      return RefuseCommand(
          options, platform::PathText(project) + " is no folder: PROJECT_DIR names one project's folder");
    // Another user's folder or link at the name is no place for this user's new project: refused
    // before it is held (a link is never followed to lock what it leads to), and looked at again once
    // held, as it may have been put there meanwhile.
    const auto refuse_other_users = [&] {
      const std::string refusal = NewProjectNameRefusal(project, headless->overwrite);
      if (!refusal.empty()) RefuseCommand(options, refusal);
      return !refusal.empty();
    };
    if (refuse_other_users()) return;
    // The mapping file the import reads throughout is looked at before the first change: another user's
    // link or a FIFO there is refused naming it, never told as a mapping file that is missing.
    if (RefuseMissingProgramFiles(options, root, {&kMappingProgramFile, &kTemplateWorkDbProgramFile}) ||
        RefuseProjectReads(options, project, std::array{MappingFileRead(root)}))
      return;
    // A missing folder is made (marked) and held before anything is decided: the import makes its project.
    const auto project_hold = HoldImportTarget(options, project);
    if (!project_hold) return;
    const bool replacing = !project_hold->made();
    if (replacing && refuse_other_users()) return;
    // The folder of an import that was stopped holds no project, only its mark: importing again
    // completes it without --overwrite. A whole project is replaced only when asked, and only a project:
    // a folder of other projects or of other files stays as it is.
    const ProjectMark mark = replacing ? MarkOf(platform::PathText(project)) : ProjectMark::kNone;
    // A mark whose writer still runs (one that takes no lock, as the plug-in in another host) is a
    // project in use: refused.
    if (mark == ProjectMark::kInProgress)
      return RefuseCommand(options, *HalfBuiltProjectMessage(platform::PathText(project)));
    const bool stopped_import = mark == ProjectMark::kStoppedImport;
    // What the import reads of the project it replaces (whether it is one, its units) is read only where
    // no other user's link leads elsewhere and a file is a file, and, as every command that opens a
    // project, not beside a journal the data layer would not use: the project stays as it was.
    if (replacing)
      if (const std::optional<std::string> refused =
              ReplacedProjectOpenRefusal(project, platform::PathText(project.filename())))
        return RefuseCommand(options, *refused);
    // A folder that holds no project is refused as such: --overwrite would not replace it either.
    if (replacing && !stopped_import &&
        (RefuseReplacingNoProject(options, project, headless->overwrite, kImportFolderTaken) ||
         RefuseExistingTarget(options, project, headless->overwrite)))
      return;
    // The units of the project the import replaces, as its records stand before the import rewrites them.
    const std::vector<std::string> replaced_units = replacing ? UnitsOfProject(project) : std::vector<std::string>();
    // Another user's folder put in a unit's place is told as every command tells it, before the rights.
    if (replacing)
      if (const std::optional<std::string> foreign = xml_export::FirstForeignUnitFolder(project))
        return RefuseCommand(options, *foreign);
    // A project this user may not change whole is refused before its first change.
    if (replacing && RefuseProjectChanges(options, project, ReimportChanges(project, replaced_units))) return;
    NoteUnexpectedKind(headless->file, {FileKind::kControlPrice}, "import-headless");
    platform::ui::BatchBackend batch;
    HostUi ui(batch);
    LoadHostSettings(root);
    // The project stays marked until the host has given it its quantity tables too.
    HoldImportMarks marked_until_completed;
    // The replaced project's summary (its recalculated results, or a damaged file) is no part of the
    // new one: the import makes its own, and the host's recalculation comes after it, as after any
    // import.
    // What a stop or a failure leaves is told from before the first mark on.
    const UnfinishedImportNote unfinished =
        replacing ? ReimportNote(options, headless->file, project)
                  : NewImportNote(project, [&options, file = headless->file](const std::string& folder) {
                      return "import it again: " + HostCommand(options, "import-headless", {}, {file, folder}) +
                             ", or delete it";
                    });
    const ImportStopNote stop_note(unfinished);
    // The databases the import makes are held from their making to the command's end, where each must
    // still stand at its name (the quantity tables are added to the units' databases as held).
    const platform::db::PinnedFiles databases_made;
    std::optional<ReplacedSummary> replaced_summary;
    if (replacing) {
      replaced_summary.emplace(project);
      if (!replaced_summary->failure().empty()) {
        marked_until_completed.Finish();
        return RefuseCommand(options, replaced_summary->failure());
      }
    }
    const bidform::ImportOutcome outcome = exports::ImportControlPriceInto(
        platform::Cp936ToUtf8(HostRootArgument(root)), AsThePlugInReadsIt(headless->file),
        AsThePlugInReadsIt(platform::PathText(project)));
    options.exit_code = outcome.imported ? 0 : 1;
    // Refused before its first write (the file not loaded, the host's files missing): the project
    // stays as it was.
    if (replacing && outcome.project_folder.empty()) {
      const std::string back = replaced_summary->PutBack();
      if (!back.empty()) return RefuseCommand(options, back);
      marked_until_completed.Finish();
      return;
    }
    if (replaced_summary) replaced_summary->Discard();
    if (!outcome.imported) {
      // A failure met where another user moved the project away names what stands at its name now. A new
      // folder the import took away again after its failure took its databases with it: the failure,
      // told already, is all there is to say.
      if (replacing || !NewFolderTakenBack(project)) RefuseWorkNotAtItsName(options);
      NoteImportLeftUnfinished(unfinished);
      return;
    }
    // The folder holds the file's project and nothing of the one it replaced: the units the file lacks
    // go before the host reads its units (one a stop left damaged among them).
    const std::vector<std::string> imported = ImportedUnitFolders(outcome.imported_units);
    const RemovedUnits removed = RemoveUnitsNotImported(project, replaced_units, imported);
    if (!removed.failure.empty()) return RefuseCommand(options, removed.failure);
    // The file's units only: what else the folder holds is the user's.
    hostgen::AddQuantityTables(project, imported);
    if (RefuseWorkNotAtItsName(options)) return NoteImportLeftUnfinished(unfinished);
    marked_until_completed.Finish();
    std::cout << "project imported into " << platform::PathText(project) << "\n";
    if (!removed.removed.empty())
      std::cout << "unit folders of the replaced project removed: " << JoinText(removed.removed, ", ")
                << "\n";
  });
}

}  // namespace kdxml_host
