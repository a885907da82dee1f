#include "hostgen/install/converter_stand_in.h"

#include <string>

#include "hostgen/common/file_output.h"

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
                     "echo \"started $#\" >> \"$(dirname \"$0\")/" +
                     record_name + "\"\n");
  std::filesystem::permissions(file,
                               std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                   std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add);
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
