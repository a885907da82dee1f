/*
 * Answers lookups from the INI document loaded when the snapshot was constructed, so later changes
 * to the file do not show.
 */
#include "common/ini_snapshot.h"

std::string IniSnapshot::Read(std::string_view section, std::string_view key,
                              std::string_view default_text) const {
  auto value = document_.Value(section, key);
  if (!value || value->empty()) return std::string(default_text);
  return platform::CutIniValue(*value);
}

std::vector<std::pair<std::string, std::string>> IniSnapshot::Entries(std::string_view section) const {
  auto entries = document_.Entries(section);
  // An empty value stays empty here, whereas Read replaces it with default_text.
  for (auto& entry : entries) entry.second = platform::CutIniValue(entry.second);
  return entries;
}
