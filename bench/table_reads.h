// The table reads a measured job made (the data layer counts them), handed from the child process that
// ran the job to the one that runs its floor through a small file: a line per table, "reads<TAB>
// database file<TAB>table".
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/db/read_counts.h"

namespace bench {

inline void SaveCounts(const std::filesystem::path& file, const platform::db::TableReadCounts& counts) {
  std::ofstream out(file);
  for (const auto& [key, reads] : counts) out << reads << '\t' << key.first << '\t' << key.second << '\n';
}

inline platform::db::TableReadCounts LoadCounts(const std::filesystem::path& file) {
  platform::db::TableReadCounts counts;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const auto tab1 = line.find('\t');
    const auto tab2 = line.find('\t', tab1 + 1);
    if (tab1 == std::string::npos || tab2 == std::string::npos) continue;
    counts[{line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1)}] = std::stol(line.substr(0, tab1));
  }
  return counts;
}

}  // namespace bench
