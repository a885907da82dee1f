#include "hostgen/common/file_output.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "hostgen/common/hostgen_error.h"
#include "platform/paths.h"

namespace hostgen {

void MakeFolder(const std::filesystem::path& folder) {
  if (!platform::MakeDirectories(platform::PathText(folder)))
    throw HostgenError("cannot create the folder " + platform::PathText(folder));
}

void WriteWholeFile(const std::filesystem::path& file, std::string_view bytes) {
  MakeFolder(file.parent_path());
  if (!platform::WriteFileBytes(platform::PathText(file), bytes))
    throw HostgenError("cannot write " + platform::PathText(file));
}

void WriteStreamedFile(const std::filesystem::path& file, const std::function<void(std::ostream&)>& write) {
  if (file.has_parent_path()) MakeFolder(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw HostgenError("cannot write " + platform::PathText(file));
  write(out);
  out.close();
  if (!out) throw HostgenError("cannot write " + platform::PathText(file));
}

std::string StreamedText(const std::function<void(std::ostream&)>& write) {
  std::ostringstream out;
  write(out);
  return out.str();
}

}  // namespace hostgen
