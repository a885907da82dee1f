// The quota library of the installation's quota standard (定额_<name>\<name>.DB): its quotas
// (定额库) and resources (资源库).
#pragma once

#include <filesystem>
#include <vector>

#include "hostgen/sqlite_file.h"

namespace hostgen {

// The library file of the catalog's quota standard under the program folder.
std::filesystem::path QuotaLibraryPath(const std::filesystem::path& root);

// The library's tables in the order they are created.
const std::vector<TableDef>& QuotaLibraryTables();

// Writes the library afresh from the catalog; throws std::runtime_error on failure.
void WriteQuotaLibrary(const std::filesystem::path& root);

}  // namespace hostgen
