// The stand-ins of the two outside programs the system starts without waiting for them:
// - the converter 集成工具/PXmlC.exe, which the export starts after it has named the written file in
//   集成工具/ztb.ini;
// - the format validator xmltest.exe of the program folder, which the check window's 格式验证 starts.
// A stand-in only records that it was started: it appends a line "started <number of arguments>" to a
// record file beside itself (PXmlC.started, xmltest.started).
#pragma once

#include <filesystem>

namespace hostgen {

inline constexpr const char* kConverterFile = "集成工具/PXmlC.exe";
inline constexpr const char* kConverterRecordFile = "集成工具/PXmlC.started";
inline constexpr const char* kValidatorFile = "xmltest.exe";
inline constexpr const char* kValidatorRecordFile = "xmltest.started";

// Writes the converter's stand-in (an executable shell script) into the program folder root.
void WriteConverterStandIn(const std::filesystem::path& root);

// Writes the format validator's stand-in (an executable shell script) into the program folder root.
void WriteValidatorStandIn(const std::filesystem::path& root);

}  // namespace hostgen
