// kdxml import-pricing: a tender file imported through the electronic-bid window, then the units just
// imported priced from a priced project archive, as the window's button "导入工程组价" prices them.
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/import_marker.h"
#include "common/settings.h"
#include "conversion/archive.h"
#include "conversion/pricing.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_file_kind.h"
#include "kdxml/host_hints.h"
#include "kdxml/host_import.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "kdxml/program_files.h"
#include "platform/db/connection.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/ui_batch.h"

namespace kdxml_host {

namespace {

namespace fs = std::filesystem;

struct ImportPricingOptions {
  std::string archive;
  std::string tender;
  std::string project_no;
};

// The imported units as the tender import listed them, in import order: the unit rows of the
// project tree (工程号 names the unit folder) as (the unit's folder, its 工程名称).
std::vector<std::pair<std::string, std::string>> ImportedUnitsOf(const std::string& project) {
  std::vector<std::pair<std::string, std::string>> units;
  platform::db::Connection tree;
  tree.open(project + "\\工程库.DB", platform::db::OpenMode::kReadOnly);
  platform::db::Statement rows =
      tree.prepare("SELECT 工程号, 工程名称 FROM 工程项目 WHERE LEVEL = 3 ORDER BY Sort");
  while (rows.step()) units.emplace_back(project + "\\" + rows.column(0).as_text(), rows.column(1).as_text());
  return units;
}

// The pricing of the imported project from the archive, as the window's button "导入工程组价" runs it.
// An error that ends it before any unit is priced is shown and leaves nothing priced.
conversion::PricingOutcome PriceImportedProject(const std::string& root, const std::string& archive,
                                                const std::string& project) {
  try {
    conversion::PricingRequest request;
    request.archive = platform::Trim(archive);
    request.archives = conversion::ArchiveSettingsFromEnvironment(root + "/");
    request.imported_units = ImportedUnitsOf(project);
    return conversion::ImportProjectPricing(request);
  } catch (const std::exception& e) {
    conversion::PricingOutcome failed;
    failed.error = platform::FailureText(e);
    platform::ui::ShowMessage(failed.error);
    return failed;
  }
}

}  // namespace

void AddImportPricingCommand(CLI::App& app, HostOptions& options) {
  auto* command = app.add_subcommand("import-pricing",
                                     "import a tender file, then price its units from a priced project archive");
  auto pricing = std::make_shared<ImportPricingOptions>();
  command->add_option("ARCHIVE", pricing->archive, "the priced project archive (.V17, .V16 ...)")->required();
  command->add_option("--tender", pricing->tender, "the tender file (GXZB) to import first")->required();
  command->add_option("--project-no", pricing->project_no, "the project number typed in the number box");
  command->callback([&options, pricing] {
    const std::string root = RequireRoot(options);
    // The archive to read comes first, before anything is judged of it or of the other arguments (the
    // tender is read by the window's import, which completes a name given without its extension).
    if (RefuseUnreadableFile(options, pricing->archive)) return;
    if (RefuseMissingProgramFiles(options, root, {&kMappingProgramFile, &kTemplateWorkDbProgramFile})) return;
    // An exchange file where the archive goes is no archive of the wrong password: said as what it is.
    if (const FileKind kind = ExchangeFileKind(pricing->archive); kind != FileKind::kOther && kind != FileKind::kUnreadable)
      return RefuseCommand(options, pricing->archive + " is " + KindText(kind) +
                                        ", no project archive: ARCHIVE is the priced project archive (.V17, .V16 ...) "
                                        "and --tender FILE the tender file");
    // The project is made where neither file may lie.
    const std::string number =
        pricing->project_no.empty() ? std::string(kDefaultProjectNumber) : pricing->project_no;
    if (platform::IsPlainName(number) &&
        RefuseOutputThatIsInput(options, {ProjectFolder(root, number), "the project folder"},
                                {{pricing->archive, "ARCHIVE"}, {pricing->tender, "--tender"}}))
      return;
    NoteUnexpectedKind(pricing->tender, {FileKind::kTender}, "import-pricing --tender");
    // A project this import makes and leaves unfinished, by a failure or a stop, is named with the way on.
    const WindowImportNotes unfinished(options, root, pricing->project_no, "import-pricing",
                                       {"--tender", pricing->tender}, {pricing->archive});
    // The project is locked from the tender import to its last unit priced when its number is known.
    const auto project_lock = LockProjectToMake(options, root, pricing->project_no);
    if (!project_lock) return;
    platform::ui::BatchBackend batch(WindowImportAnswers(pricing->tender, pricing->project_no, false));
    HostUi ui(batch);
    LockProjectsAsNumbered(ui, root);
    LoadHostSettings(root);
    // The archive's listing is checked before the tender import: an archive refused here leaves no
    // unpriced project. One that cannot be unpacked, or holds one unit project, is found only by the
    // pricing, after the import.
    const conversion::UnpackOutcome checked = conversion::CheckProjectArchive(
        pricing->archive, conversion::ArchiveSettingsFromEnvironment(root + "/"));
    if (!checked) {
      platform::ui::ShowMessage("工程文件不正确！\r\n" + checked.reason + "\r\n未导入招标文件，未组价。");
      options.exit_code = 1;
      return;
    }
    // The project stays marked from the import's first write to the last unit priced. A pricing that
    // wrote nothing (no unit of the archive matched), or whose failed units were rolled back, leaves a
    // whole project; one whose unit could not be rolled back leaves it marked (the pricing keeps its
    // own mark then).
    HoldImportMarks marked_until_priced;
    const bidform::ImportOutcome outcome = ImportThroughHost(root, pricing->project_no);
    if (!outcome.imported) {
      options.exit_code = 1;
      unfinished.NoteFailure();
      return;
    }
    const conversion::PricingOutcome priced =
        PriceImportedProject(root, pricing->archive, outcome.project_folder);
    marked_until_priced.Finish();
    if (!priced.succeeded()) {
      options.exit_code = 1;
      // The tender import came first and stays: a project that nothing was priced in is named as such
      // (one left marked is told by the pricing).
      if (priced.priced == 0 && !priced.left_marked)
        Note("the tender file was imported as project " + outcome.project_no + " (" + outcome.project_folder +
             "), which stays unpriced: nothing of " + pricing->archive + " was priced into it");
      return;
    }
    // The units were priced in the folders held: told done only where those still stand at their names.
    if (RefuseWorkNotAtItsName(options)) return;
    PrintImportAnswer(std::cout, outcome, "imported and priced in");
  });
}

}  // namespace kdxml_host
