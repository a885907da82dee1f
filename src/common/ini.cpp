#include "common/ini.h"

#include <unordered_map>
#include <utility>

#include "platform/ini.h"
#include "platform/text.h"

std::string IniReadString(std::string_view file, std::string_view section, std::string_view key,
                          std::string_view default_text) {
  // The platform class reads with the empty text as its own default; empty gives the caller's.
  std::string value = platform::ReadIniValue(file, section, key).value_or(std::string());
  return value.empty() ? std::string(default_text) : value;
}

void IniReadSection(std::string_view file, std::string_view section, std::vector<std::string>& list) {
  list.clear();
  // One read of the file; each listed key gets the value a read of it gives (its first occurrence).
  platform::IniDocument document = platform::LoadIniDocument(file);
  std::unordered_map<std::string, std::string> values;
  for (auto& [key, value] : document.Entries(section))
    values.emplace(platform::AsciiLower(key), std::move(value));
  for (const std::string& key : document.Keys(section))
    list.push_back(key + "=" + platform::CutIniValue(values[platform::AsciiLower(key)]));
}

void IniWriteString(std::string_view file, std::string_view section, std::string_view key,
                    std::string_view value) {
  if (section.empty() || key.empty()) return;
  platform::WriteIniValue(file, section, key, value);
}

void IniEraseSection(std::string_view file, std::string_view section) {
  if (section.empty()) return;
  platform::EraseIniSection(file, section);
}
