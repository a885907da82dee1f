// The template work database of the host (工作库\工程库.DB): the tables that a new project and every
// imported unit copy.
#pragma once

#include <filesystem>
#include <vector>

#include "hostgen/common/sqlite_file.h"

namespace hostgen {

// The tables of the template in the order they are created.
const std::vector<TableSpec>& TemplateWorkTables();

// Writes the template afresh with its tables and rows; throws std::runtime_error on failure.
void WriteTemplateWorkDb(const std::filesystem::path& file);

}  // namespace hostgen
