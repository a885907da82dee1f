#include "hostgen/install/staging_template.h"

#include <exception>
#include <stdexcept>

#include "hostgen/common/hostgen_error.h"
#include "platform/db/connection.h"
#include "platform/paths.h"
#include "staging/staging_schema.h"

namespace hostgen {

void WriteStagingTemplate(const std::filesystem::path& file) {
  const std::string text = platform::PathText(file);
  try {
    std::filesystem::remove(file);
    platform::db::Connection connection;
    connection.open(text);
    staging::CreateStagingSchema(connection);
  } catch (const std::exception& e) {
    throw HostgenError("cannot write " + text + ": " + e.what());
  }
}

}  // namespace hostgen
