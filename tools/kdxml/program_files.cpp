/*
 * Words the refusal for a program folder that lacks a file the commands read, and refuses the
 * command with it. RefuseMissingProgramFiles asks MissingProgramFileText about the files in the
 * caller's order; an empty text means the name is there, and the first other text goes to
 * RefuseCommand. Only the name is looked up; the file's content is not read.
 */
#include "kdxml/program_files.h"

#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <optional>
#include <system_error>

#include "hostgen/install/host_install.h"
#include "kdxml/host_hints.h"
#include "platform/shared_folders/change_rights.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"

namespace kdxml_host {

namespace fs = std::filesystem;

// The last text follows "which" in the refusal, so it must carry its own verb.
const ProgramFile kMappingProgramFile{hostgen::kMappingFile, "mapping file",
                                     "every export, check and import reads"};
const ProgramFile kTemplateWorkDbProgramFile{hostgen::kTemplateWorkDbFile, "template work database",
                                             "every import copies"};

std::string MissingProgramFileText(const HostOptions& options, const std::string& root, const ProgramFile& file) {
  const fs::path path = fs::path(root) / file.path;
  std::error_code error;
  // Nothing at the name, or a folder on its way missing: a link that leads nowhere, a file this user
  // may not reach, is there, and its reader tells what keeps it from being read.
  if (fs::symlink_status(path, error).type() != fs::file_type::not_found) return {};
  const std::string again = "`" + HostCommand(options, "init-host", {"--overwrite"}, {}) + "`";
  // The effective user decides the wording; when OwnerOf gives nothing, the text says "its owner"
  // without a name.
  const std::optional<uid_t> owner = platform::OwnerOf(root);
  const std::string way_on =
      owner && *owner == ::geteuid()
          ? again + " writes it again"
          : (owner ? "its owner " + platform::UserName(*owner) : std::string("its owner")) +
                " or the administrator may write it again with " + again;
  // ENOENT is fixed here because only a name reported as not_found gets this far.
  return "the program folder " + platform::PathText(root) + " lacks its " + file.what + " " + file.path + " (" +
         platform::SystemReasonText(ENOENT) + "), which " + file.read_by + "; " + way_on;
}

bool RefuseMissingProgramFiles(HostOptions& options, const std::string& root,
                               std::initializer_list<const ProgramFile*> files) {
  for (const ProgramFile* file : files) {
    const std::string missing = MissingProgramFileText(options, root, *file);
    if (missing.empty()) continue;
    RefuseCommand(options, missing);
    // The first missing file ends the look, so one command gets one refusal.
    return true;
  }
  return false;
}

}  // namespace kdxml_host
