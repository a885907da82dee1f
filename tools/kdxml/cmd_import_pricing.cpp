// kdxml import-pricing: a tender file imported through the electronic-bid window, then its button
// "导入工程组价" (SpeedButton2) pressed with a priced project archive for the units just imported.
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "bidform/bid_window.h"
#include "common/import_marker.h"
#include "common/settings.h"
#include "conversion/archive.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_file_kind.h"
#include "kdxml/host_import.h"
#include "kdxml/host_session.h"
#include "platform/db/connection.h"
#include "platform/paths.h"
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
// project tree (工程号 names the unit folder), "UnitDir=工程名称".
std::vector<std::string> ImportedUnitsOf(const std::string& project) {
  std::vector<std::string> units;
  platform::db::Connection tree;
  tree.open(project + "\\工程库.DB", platform::db::OpenMode::kReadOnly);
  platform::db::Statement rows =
      tree.prepare("SELECT 工程号, 工程名称 FROM 工程项目 WHERE LEVEL = 3 ORDER BY Sort");
  while (rows.step()) units.push_back(project + "\\" + rows.column(0).as_text() + "=" + rows.column(1).as_text());
  return units;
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
    using platform::ui::PromptKind;
    const std::string root = RequireRoot(options);
    // An exchange file where the archive goes is no archive of the wrong password: said as what it is.
    if (const FileKind kind = ExchangeFileKind(pricing->archive); kind != FileKind::kOther && kind != FileKind::kUnreadable)
      return RefuseCommand(options, pricing->archive + " is " + KindText(kind) +
                                        ", no project archive: ARCHIVE is the priced project archive (.V17, .V16 ...) "
                                        "and --tender FILE the tender file");
    NoteUnexpectedKind(pricing->tender, {FileKind::kTender}, "import-pricing --tender");
    std::vector<platform::ui::BatchAnswer> answers =
        WindowImportAnswers(pricing->tender, pricing->project_no, false);
    answers.push_back(AcceptedAnswer(PromptKind::kOpenFile, "", pricing->archive));
    platform::ui::BatchBackend batch(std::move(answers));
    HostUi ui(batch);
    LoadHostSettings(root);
    // The archive is checked before the tender import: a refused archive leaves no unpriced project.
    const conversion::UnpackOutcome checked =
        conversion::CheckProjectArchive(pricing->archive, conversion::ArchiveSettingsFromEnvironment(root + "/"));
    if (!checked) {
      platform::ui::ShowMessage("工程文件不正确！\r\n" + checked.reason + "\r\n未导入招标文件，未组价。");
      options.exit_code = 1;
      return;
    }
    // The project stays marked from the import's first write to the last unit priced.
    HoldImportMarks marked_until_priced;
    const bidform::ImportOutcome outcome = ImportThroughHost(root);
    if (ui.ExitCode() != 0) {
      options.exit_code = 1;
      return;
    }
    try {
      TFormPbLz form;
      FormPbLz = &form;
      form.RootFolder = root + "/";
      form.ImportedUnits = ImportedUnitsOf(outcome.project_folder);
      form.SpeedButton2.enabled = !form.ImportedUnits.empty();
      if (form.SpeedButton2.enabled) form.SpeedButton2Click();
      else platform::ui::ShowMessage("招标文件导入后没有单位工程，无法组价。");
      FormPbLz = nullptr;
    } catch (const std::exception& e) {
      FormPbLz = nullptr;
      platform::ui::ShowMessage(e.what());
    }
    options.exit_code = ui.ExitCode();
    if (options.exit_code == 0) PrintImportAnswer(std::cout, outcome, "imported and priced in");
  });
}

}  // namespace kdxml_host
