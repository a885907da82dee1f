// The stand-in of the external converter 集成工具/PXmlC.exe, which the export starts after it has
// named the written file in 集成工具/ztb.ini. The stand-in only records that it was started: it
// appends a line "started <number of arguments>" to 集成工具/PXmlC.started.
#pragma once

#include <filesystem>

namespace hostgen {

inline constexpr const char* kConverterFile = "集成工具/PXmlC.exe";
inline constexpr const char* kConverterRecordFile = "集成工具/PXmlC.started";

// Writes the stand-in (an executable shell script) into the program folder root.
void WriteConverterStandIn(const std::filesystem::path& root);

}  // namespace hostgen
