// The mapping file of the host installation (集成工具\GxZb.QnSys): how the host's fee tables, quota
// standards, units and fee lines are named in the exchange standard, and where the notes go in the
// notes sheet.
#pragma once

#include <filesystem>
#include <vector>

#include "hostgen/ini_text.h"

namespace hostgen {

// The cell of the notes sheet that holds the preparation notes, as "column:row".
inline constexpr const char* kNotesCellPosition = "2:3";

// The sections of the mapping file in the order they are written.
const std::vector<IniSection>& MappingSections();

// Writes the mapping file (code page 936, CRLF); throws std::runtime_error on failure.
void WriteMappingFile(const std::filesystem::path& file);

}  // namespace hostgen
