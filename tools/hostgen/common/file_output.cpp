#include "hostgen/common/file_output.h"

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "hostgen/common/hostgen_error.h"
#include "platform/shared_folders/file_replace.h"
#include "platform/shared_folders/new_files.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"

namespace hostgen {

namespace {

// "cannot write FILE: REASON", the reason the operating system's error.
HostgenError CannotWrite(const std::filesystem::path& file, int error) {
  return HostgenError("cannot write " + platform::PathText(file) + ": " +
                      platform::SystemReasonText(error != 0 ? error : EIO));
}

}  // namespace

void MakeFolder(const std::filesystem::path& folder) {
  // Each missing folder made through the one before it as the opener walked to it.
  if (!platform::MakeDirectories(platform::PathText(folder))) {
    const int error = errno;
    throw HostgenError("cannot create the folder " + platform::PathText(folder) + ": " +
                       platform::SystemReasonText(error));
  }
}

void WriteWholeFile(const std::filesystem::path& file, std::string_view bytes) {
  MakeFolder(file.parent_path());
  if (!platform::WriteFileDurably(platform::ResolvePath(platform::PathText(file)), bytes)) {
    const int error = errno;
    throw CannotWrite(file, error);
  }
}

void WriteStreamedFile(const std::filesystem::path& given, const std::function<void(std::ostream&)>& write) {
  if (given.has_parent_path()) MakeFolder(given.parent_path());
  const std::filesystem::path file = platform::ResolvePath(platform::PathText(given));
  // Files of earlier writes that were stopped before their rename.
  platform::RemoveStoppedProcessSiblings(file, ".tmp");
  if (!platform::WriteStreamDurably(file, write)) {
    const int error = errno;
    throw CannotWrite(file, error);
  }
}

std::string StreamedText(const std::function<void(std::ostream&)>& write) {
  std::ostringstream out;
  write(out);
  return out.str();
}

}  // namespace hostgen
