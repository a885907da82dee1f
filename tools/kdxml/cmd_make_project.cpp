#include <stdlib.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "conversion/archive.h"
#include "hostgen/common/hostgen_error.h"
#include "hostgen/projects/old_project.h"
#include "hostgen/projects/project_archive.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "platform/paths.h"

namespace kdxml_host {

namespace {

namespace fs = std::filesystem;

struct MakeProjectArguments {
  std::string out;
  bool overwrite = false;
  std::string version = "V2010";
  hostgen::OldProjectOptions project;
};

std::optional<std::string> PasswordSetting() {
  const char* password = std::getenv("KDXML_ARCHIVE_PASSWORD");
  if (!password || !*password) return std::nullopt;
  return std::string(password);
}

// Writes the project into a scratch folder named after the archive's base name and packs it.
void WriteArchive(const fs::path& archive, const hostgen::OldProjectOptions& options) {
  std::string scratch_text = (fs::temp_directory_path() / "kdxml-project-XXXXXX").string();
  if (!mkdtemp(scratch_text.data())) throw hostgen::HostgenError("cannot make a scratch folder");
  fs::path scratch = scratch_text;
  try {
    fs::path folder = scratch / archive.stem();
    hostgen::WriteOldProject(folder, options);
    hostgen::PackProjectArchive(folder, archive, PasswordSetting());
  } catch (...) {
    fs::remove_all(scratch);
    throw;
  }
  fs::remove_all(scratch);
}

}  // namespace

void AddMakeProjectCommand(CLI::App& app, HostOptions& options) {
  auto arguments = std::make_shared<MakeProjectArguments>();
  auto* command = app.add_subcommand(
      "make-project", "write an old-version project folder, or an archive when OUT has an extension");
  command->add_option("OUT", arguments->out, "the folder or archive (.V15/.V16/.V17, or another extension "
                                             "packed with KDXML_ARCHIVE_PASSWORD) to write")
      ->required();
  command->add_option("--version", arguments->version, "the recorded host version")
      ->check(CLI::IsMember({"V2010", "V16", "V17", "none"}));
  command->add_flag("--single-unit", arguments->project.single_unit, "one unit project at the top");
  command->add_option("--units", arguments->project.units, "unit projects")->check(CLI::Range(1, 1000));
  command->add_option("--items", arguments->project.items, "bill items of 清单表 per unit")
      ->check(CLI::Range(1, 1000000));
  command->add_option("--quotas", arguments->project.quotas, "quota rows per bill item")
      ->check(CLI::Range(0, 100));
  command->add_flag("--overwrite", arguments->overwrite, "replace an existing OUT (a folder only when it holds a project)");
  command->callback([arguments, &options] {
    hostgen::OldProjectOptions project = arguments->project;
    project.version = arguments->version == "none" ? "" : arguments->version;
    const fs::path out = fs::absolute(platform::ResolvePath(arguments->out));
    // Never over what the host keeps, nor a unit or another folder inside a project.
    if (RefuseHostFile(options, {out, "OUT"}) || RefuseExistingTarget(options, out, arguments->overwrite)) return;
    try {
      if (arguments->overwrite && fs::is_directory(out) && !fs::is_empty(out)) {
        // Only a project is replaced: a folder of anything else stays.
        if (RefuseReplacingNoProject(options, out)) return;
        fs::remove_all(out);
      }
      if (out.has_extension()) {
        WriteArchive(out, project);
        std::cout << "project archive written to " << platform::PathText(out) << "\n";
      } else {
        hostgen::WriteOldProject(out, project);
        std::cout << "project written to " << platform::PathText(out) << "\n";
      }
    } catch (const std::exception& e) {
      RefuseCommand(options, e.what());
    }
  });
}

}  // namespace kdxml_host
