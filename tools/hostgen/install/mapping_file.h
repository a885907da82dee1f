// The mapping file of the host installation (集成工具\GxZb.QnSys): how the host's fee tables, quota
// standards, units and fee lines are named in the exchange standard, and where the notes go in the
// notes sheet.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "hostgen/common/ini_text.h"

namespace hostgen {

// The cell of the notes sheet that holds the preparation notes, as "column:row".
inline constexpr const char* kNotesCellPosition = "2:3";

// The sections of the mapping file in the order they are written.
const std::vector<IniSection>& MappingSections();

// The decimals [工程量类型] allows for quantities in the unit, when it names the unit.
std::optional<int> QuantityDecimalsOf(std::string_view unit);

// Writes the mapping file (code page 936, CRLF); throws std::runtime_error on failure.
void WriteMappingFile(const std::filesystem::path& file);

}  // namespace hostgen
