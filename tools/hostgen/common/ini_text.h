// INI files as the host writes them: code page 936 on disk, CRLF line ends, "key=value" lines under
// "[section]" headers.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace hostgen {

struct IniEntry {
  std::string key;
  std::string value;
};

struct IniSection {
  std::string name;
  std::vector<IniEntry> entries;
};

// The bytes of an INI file holding the sections in order (UTF-8 texts encoded as code page 936),
// with a blank line between sections.
std::string IniFileBytes(const std::vector<IniSection>& sections);

// Writes the file, creating its folder; throws std::runtime_error when it cannot be written.
void WriteIniFile(const std::filesystem::path& file, const std::vector<IniSection>& sections);

}  // namespace hostgen
