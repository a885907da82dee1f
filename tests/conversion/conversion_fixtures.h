// Small helpers of the conversion tests: folder snapshots and hand-made tar archives (for entries the
// real 7z would never pack).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace conversion_fixtures {

// Every entry below root by its relative path: a file's bytes, "<dir>" for a folder, "-> target" for a
// link. Links are not followed.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root);

// The number of unpack staging folders left in folder.
int StagingLeft(const std::filesystem::path& folder);

struct TarEntry {
  TarEntry(std::string entry_name, std::string entry_data, char entry_type = '0', std::string entry_link = {})
      : name(std::move(entry_name)), data(std::move(entry_data)), type(entry_type), link(std::move(entry_link)) {}
  std::string name;
  std::string data;
  char type = '0';  // '0' file, '1' hard link, '2' symbolic link, '5' folder, '6' FIFO
  std::string link;
};

// Writes a ustar archive holding the entries as given, names unchecked.
void WriteTar(const std::filesystem::path& file, const std::vector<TarEntry>& entries);

}  // namespace conversion_fixtures
