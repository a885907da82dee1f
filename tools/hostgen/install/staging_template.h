// The staging template ztb.db of the browse windows, in the program folder: every table of the
// staging database, no rows. Each load of an exchange file starts from a copy of it.
#pragma once

#include <filesystem>

namespace hostgen {

inline constexpr const char* kStagingTemplateFile = "ztb.db";

// Writes the template afresh; throws std::runtime_error naming the file when it cannot be written.
void WriteStagingTemplate(const std::filesystem::path& file);

}  // namespace hostgen
