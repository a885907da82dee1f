#include "hostgen/common/file_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "hostgen/common/hostgen_error.h"
#include "platform/file_replace.h"
#include "platform/paths.h"
#include "platform/stop_cleanup.h"

namespace hostgen {

namespace {

// "cannot write FILE: REASON", the reason the operating system's error.
HostgenError CannotWrite(const std::filesystem::path& file, int error) {
  return HostgenError("cannot write " + platform::PathText(file) + ": " + std::strerror(error != 0 ? error : EIO));
}

}  // namespace

void MakeFolder(const std::filesystem::path& folder) {
  const std::filesystem::path resolved = platform::ResolvePath(platform::PathText(folder));
  std::error_code error;
  std::filesystem::create_directories(resolved, error);
  if (!std::filesystem::is_directory(resolved))
    throw HostgenError("cannot create the folder " + platform::PathText(folder) +
                       (error ? ": " + error.message() : std::string()));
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
  const std::filesystem::path temp = platform::ProcessSibling(file, ".tmp");
  // A stop part-way leaves no temporary file behind (a large sample's is tens of megabytes).
  const platform::StopCleanup remove_on_stop([temp] { ::unlink(temp.c_str()); });
  int error = 0;
  {
    errno = 0;
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (out) write(out);
    if (out) out.close();
    if (!out) error = errno != 0 ? errno : EIO;
  }
  if (error == 0) {
    // The bytes reach the disk before the file takes the old one's place.
    const int descriptor = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0 || ::fsync(descriptor) != 0) error = errno;
    if (descriptor >= 0) ::close(descriptor);
  }
  if (error == 0 && ::rename(temp.c_str(), file.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    throw CannotWrite(file, error);
  }
}

std::string StreamedText(const std::function<void(std::ostream&)>& write) {
  std::ostringstream out;
  write(out);
  return out.str();
}

}  // namespace hostgen
