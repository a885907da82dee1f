/*
 * Turns the false results of the platform's file calls into exceptions that name the path.
 */
#include "hostgen/file_output.h"

#include <stdexcept>

#include "platform/paths.h"

namespace hostgen {

void MakeFolder(const std::filesystem::path& folder) {
  if (!platform::MakeDirectories(platform::PathText(folder)))
    throw std::runtime_error("cannot create the folder " + platform::PathText(folder));
}

void WriteWholeFile(const std::filesystem::path& file, std::string_view bytes) {
  // The folder comes first because the file cannot be created in a missing one.
  MakeFolder(file.parent_path());
  if (!platform::WriteFileBytes(platform::PathText(file), bytes))
    throw std::runtime_error("cannot write " + platform::PathText(file));
}

}  // namespace hostgen
