#include "hostgen/install/converter_stand_in.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "hostgen/common/file_output.h"
#include "hostgen/common/hostgen_error.h"
#include "platform/shared_folders/entry_changes.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"

namespace hostgen {

namespace {

// An executable script that appends "started <number of arguments>" to `record_name` in its own folder.
void WriteRecordingStandIn(const std::filesystem::path& file, const std::string& what,
                           const std::string& record_name) {
  WriteWholeFile(file,
                 "#!/bin/sh\n"
                 "# Stand-in of the " +
                     what +
                     ": records its start beside itself.\n"
                     "echo \"started $#\" >> \"$(dirname \"$(readlink -f \"$0\")\")/" +
                     record_name + "\"\n");
  struct stat status {};
  const int error = ::stat(file.c_str(), &status) != 0 ? errno : platform::SetEntryMode(file, (status.st_mode & 07777) | 0111);
  if (error != 0)
    throw HostgenError("cannot make " + platform::PathText(file) +
                       " executable: " + platform::SystemReasonText(error));
}

}  // namespace

void WriteConverterStandIn(const std::filesystem::path& root) {
  WriteRecordingStandIn(root / kConverterFile, "converter",
                        std::filesystem::path(kConverterRecordFile).filename().string());
}

void WriteValidatorStandIn(const std::filesystem::path& root) {
  WriteRecordingStandIn(root / kValidatorFile, "format validator", kValidatorRecordFile);
}

}  // namespace hostgen
