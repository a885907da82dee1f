// An INI file read once and then asked many times.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ini.h"

// Answers with the rules of IniReadString (an empty or missing value gives the default; values cut as
// a read cuts them). For files nobody changes while they are read: the mapping file, a unit's GxZb.Gf
// after its fee standards are written. A missing file reads as an empty one.
class IniSnapshot {
 public:
  IniSnapshot() = default;
  explicit IniSnapshot(std::string_view file) : document_(platform::LoadIniDocument(file)) {}

  std::string Read(std::string_view section, std::string_view key, std::string_view default_text = {}) const;
  std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

 private:
  platform::IniDocument document_;
};
