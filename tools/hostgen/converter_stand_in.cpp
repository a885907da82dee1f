/*
 * Writes a small shell script in place of the converter and makes it executable.
 */
#include "hostgen/converter_stand_in.h"

#include "hostgen/file_output.h"

namespace hostgen {

void WriteConverterStandIn(const std::filesystem::path& root) {
  const std::filesystem::path file = root / kConverterFile;
  // The script finds its folder from $0, so the record lands beside it whatever the working
  // directory.
  WriteWholeFile(file,
                 "#!/bin/sh\n"
                 "# Stand-in of the converter: records its start beside itself.\n"
                 "echo \"started $#\" >> \"$(dirname \"$0\")/PXmlC.started\"\n");
  // Adding the bits keeps the permissions the file already has.
  std::filesystem::permissions(file,
                               std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                   std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add);
}

}  // namespace hostgen
