/*
 * Packs a project folder into a 7z archive by running the 7z program. The archive's file name
 * decides the form: a version archive holds the folder's entries at its top without a password,
 * any other holds the folder itself, encrypted. Failures surface as std::runtime_error.
 */
#include "hostgen/project_archive.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "conversion/archive.h"
#include "platform/process.h"

namespace hostgen {

namespace fs = std::filesystem;

void PackFolder(const fs::path& folder, const fs::path& archive, const PackOptions& options) {
  std::optional<std::string> program = platform::FindProgram("7z");
  if (!program) throw std::runtime_error("7z not found on PATH");
  fs::path source = fs::absolute(folder);
  fs::path target = fs::absolute(archive);
  std::error_code ec;
  // The "a" command updates an existing archive, so entries of an earlier pack would otherwise
  // stay in it.
  fs::remove(target, ec);

  std::vector<std::string> arguments = {"a", "-t7z", "-bd", "-y"};
  // A bare -p makes 7z ask for the password, which keeps it off the command line; -mhe=on encrypts
  // the entry names too.
  if (options.password) arguments.insert(arguments.end(), {"-p", "-mhe=on"});
  arguments.push_back("--");
  arguments.push_back(target.string());
  if (options.as_top_folder) {
    arguments.push_back(source.string());
  } else {
    // Each top entry by its absolute path: 7z stores it under its own name, dot-files included.
    std::vector<std::string> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(source))
      entries.push_back(entry.path().string());
    // Directory iteration has no fixed order.
    std::sort(entries.begin(), entries.end());
    arguments.insert(arguments.end(), entries.begin(), entries.end());
  }
  platform::RunOptions run;
  run.environment = {{"LC_ALL", "C.UTF-8"}};
  // Answers the -p prompt through standard input.
  if (options.password) run.input = *options.password + "\n";
  platform::RunResult result = platform::RunProgram(*program, arguments, run);
  if (!result.succeeded())
    throw std::runtime_error("7z could not pack " + source.string() + ": " + result.error + result.output);
}

void PackProjectArchive(const fs::path& folder, const fs::path& archive,
                        const std::optional<std::string>& password) {
  PackOptions options;
  // A password passed for a version archive is ignored.
  if (!conversion::IsVersionArchiveName(archive.filename().string())) {
    if (!password) throw std::runtime_error("the archive password is not set (KDXML_ARCHIVE_PASSWORD)");
    options.password = password;
    options.as_top_folder = true;
  }
  PackFolder(folder, archive, options);
}

}  // namespace hostgen
