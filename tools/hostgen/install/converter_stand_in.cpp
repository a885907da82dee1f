#include "hostgen/install/converter_stand_in.h"

#include <string>

#include "hostgen/common/file_output.h"
#include "hostgen/common/hostgen_error.h"
#include "platform/shared_folders/entry_changes.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"

namespace hostgen {

namespace {

// An executable script that appends "started <number of arguments>" to `record_name` in its own folder.
// A program the system starts only where no other user may change it: mode 0755, whatever the umask and
// whatever a folder its group may write gives what is made in it.
void WriteRecordingStandIn(const std::filesystem::path& file, const std::string& what,
                           const std::string& record_name) {
  WriteWholeFile(file,
                 "#!/bin/sh\n"
                 "# Stand-in of the " +
                     what +
                     ": records its start beside itself.\n"
                     "echo \"started $#\" >> \"$(dirname \"$(readlink -f \"$0\")\")/" +
                     record_name + "\"\n");
  if (const int error = platform::SetEntryMode(file, 0755); error != 0)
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
