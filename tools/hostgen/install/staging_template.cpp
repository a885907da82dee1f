#include "hostgen/install/staging_template.h"

#include <cerrno>
#include <exception>
#include <stdexcept>

#include "hostgen/common/hostgen_error.h"
#include "platform/db/connection.h"
#include "platform/shared_folders/file_replace.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"
#include "staging/staging_schema.h"

namespace hostgen {

void WriteStagingTemplate(const std::filesystem::path& file) {
  const std::string text = platform::PathText(file);
  // What stands there (a file, a link as a link) goes through the folder the opener walked to.
  if (!platform::RemoveFileDurably(file)) {
    const int error = errno;
    throw HostgenError("cannot write " + text + ": " + platform::SystemReasonText(error));
  }
  try {
    platform::db::Connection connection;
    connection.open(text);
    staging::CreateStagingSchema(connection);
  } catch (const std::exception& e) {
    throw HostgenError("cannot write " + text + ": " + e.what());
  }
}

}  // namespace hostgen
