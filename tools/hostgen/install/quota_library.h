// The quota libraries of the installation (定额_<name>\<name>.DB), one per quota standard of the
// catalog that has one: its quotas (定额库) and the resources (资源库), which all standards share.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "hostgen/common/sqlite_file.h"

namespace hostgen {

// The library file of the catalog's own quota standard under the program folder.
std::filesystem::path QuotaLibraryPath(const std::filesystem::path& root);
// The library file of a quota standard (the rule's name) under the program folder.
std::filesystem::path QuotaLibraryPath(const std::filesystem::path& root, std::string_view rule);

// The library's tables in the order they are created.
const std::vector<TableSpec>& QuotaLibraryTables();

// Writes every library afresh from the catalog; throws std::runtime_error on failure.
void WriteQuotaLibrary(const std::filesystem::path& root);

}  // namespace hostgen
