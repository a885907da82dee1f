#include <cerrno>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "common/new_project_name.h"
#include "conversion/archive.h"
#include "conversion/private_folder.h"
#include "hostgen/common/hostgen_error.h"
#include "hostgen/projects/old_project.h"
#include "hostgen/projects/project_archive.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "platform/shared_folders/crash_points.h"
#include "platform/shared_folders/file_lock.h"
#include "platform/shared_folders/made_folders.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/new_files.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"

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

// Writes the project into a private folder of the temporary folder, named after the archive's base
// name, and packs it; the folder goes on every end, a stop included, and so do the archive's parent
// folders made for it when no archive was written.
void WriteArchive(const fs::path& archive, const hostgen::OldProjectOptions& options) {
  const platform::MadeFolders made_parents(archive.parent_path());
  const conversion::PrivateFolder scratch("kdxml-project-");
  if (scratch.path().empty())
    throw hostgen::HostgenError("cannot make a scratch folder: " + platform::SystemReasonText(errno));
  const fs::path folder = scratch.path() / archive.stem();
  hostgen::WriteOldProject(folder, options);
  hostgen::PackProjectArchive(folder, archive, PasswordSetting());
}

// Writes the project folder beside its place and puts it there whole (over the old folder with
// --overwrite, in one step): a failure or a stop leaves the old folder, or none, and nothing made.
void WriteFolder(const fs::path& out, const hostgen::OldProjectOptions& options, bool replace) {
  conversion::StagedProject staged(platform::PathText(out));
  if (const conversion::UnpackOutcome made = staged.MakeEmpty(); !made)
    throw hostgen::HostgenError(made.reason + "（" + platform::PathText(out) + "）");
  try {
    hostgen::WriteOldProject(staged.project(), options);
  } catch (const std::exception& error) {
    throw hostgen::HostgenError(staged.AsTarget(error.what()));
  }
  // Written in a private folder, the project gets what it would have got made in its place: a group's
  // folder gives every file and folder of it the group's rights, whatever the umask.
  if (const fs::path failed = platform::GiveMadeTreeGroup(staged.project(), out.parent_path()); !failed.empty()) {
    const std::string reason = platform::SystemReasonText(errno);
    throw hostgen::HostgenError(staged.AsTarget("cannot give " + platform::PathText(failed) + " the group of " +
                                                platform::PathText(out.parent_path()) + ": " + reason));
  }
  if (const conversion::UnpackOutcome placed = staged.PutInPlace(replace); !placed)
    throw hostgen::HostgenError(placed.error_number == ESTALE ? placed.reason
                                                              : placed.reason + "（" + platform::PathText(out) + "）");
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
    if (RefuseHostFile(options, {out, "OUT"})) return;
    // A folder at OUT is held and locked from here, as every writer holds its project: what is judged
    // below is what the new project replaces, and only while it still stands at its name.
    const platform::HeldFolders held;
    std::optional<platform::FileLock> lock;
    if (!out.has_extension() && platform::HoldFolder(conversion::StagedTarget(platform::PathText(out)))) {
      try {
        lock = platform::FileLock::IfExists(out, platform::LockMode::kExclusive, NoteWaiting(out));
      } catch (const std::exception& refused) {
        return RefuseCommand(options, refused.what());
      }
      platform::HoldPoint("conversion-project-held");
    }
    // Another user's folder or link at OUT is never written into or through.
    if (const std::string taken = OtherUsersNewProjectName(out); !taken.empty())
      return RefuseCommand(options, "OUT " + taken + std::string(kNewProjectNameRefused));
    if (RefuseExistingTarget(options, out, arguments->overwrite)) return;
    try {
      // An archive never takes a folder's place: the folder would be gone before the archive is whole.
      if (out.has_extension() && fs::is_directory(out))
        return RefuseCommand(options, "OUT " + platform::PathText(out) +
                                          " is a folder: an archive (OUT with an extension) is written only "
                                          "where no folder is");
      // Only a project is replaced: a folder of anything else stays.
      if (arguments->overwrite && fs::is_directory(out) && !fs::is_empty(out) &&
          RefuseReplacingNoProject(options, out))
        return;
      if (out.has_extension()) {
        WriteArchive(out, project);
        if (RefuseWorkNotAtItsName(options)) return;
        std::cout << "project archive written to " << platform::PathText(out) << "\n";
      } else {
        // An empty folder there is taken as none.
        WriteFolder(out, project, arguments->overwrite || (fs::is_directory(out) && fs::is_empty(out)));
        if (RefuseWorkNotAtItsName(options)) return;
        std::cout << "project written to " << platform::PathText(out) << "\n";
      }
    } catch (const std::exception& e) {
      RefuseCommand(options, platform::FailureText(e));
    }
  });
}

}  // namespace kdxml_host
