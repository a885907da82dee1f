/*
 * Builds the INI text in memory as UTF-8, encodes it once at the end and passes the bytes to
 * WriteWholeFile.
 */
#include "hostgen/common/ini_text.h"

#include "hostgen/common/file_output.h"
#include "platform/text.h"

namespace hostgen {

std::string IniFileBytes(const std::vector<IniSection>& sections) {
  std::string utf8;
  for (const auto& section : sections) {
    if (!utf8.empty()) utf8 += "\r\n";
    utf8 += "[" + section.name + "]\r\n";
    // Keys and values go in unescaped, so a line break inside one would start a new line.
    for (const auto& entry : section.entries) utf8 += entry.key + "=" + entry.value + "\r\n";
  }
  return platform::Utf8ToCp936(utf8);
}

void WriteIniFile(const std::filesystem::path& file, const std::vector<IniSection>& sections) {
  WriteWholeFile(file, IniFileBytes(sections));
}

}  // namespace hostgen
