// The command line of the scale benchmarks: [--units N] [--items N] [--quotas N] [--work DIR], and the
// work folder they write into (a fresh one under the temp folder unless given).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

struct ScaleOptions {
  int units = 20;
  int items = 2000;
  int quotas = 3;
  std::filesystem::path work;
  bool own_work = false;  // the folder was made here and is removed at the end
};

// False (after printing the usage) when an argument is not understood. Makes the work folder.
inline bool ParseScaleOptions(int argc, char** argv, const char* program, ScaleOptions& options) {
  for (int i = 1; i < argc; i += 2) {
    const std::string flag = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (value && flag == "--units") {
      options.units = std::atoi(value);
    } else if (value && flag == "--items") {
      options.items = std::atoi(value);
    } else if (value && flag == "--quotas") {
      options.quotas = std::atoi(value);
    } else if (value && flag == "--work") {
      options.work = value;
    } else {
      std::fprintf(stderr, "usage: %s [--units N] [--items N] [--quotas N] [--work DIR]\n", program);
      return false;
    }
  }
  options.own_work = options.work.empty();
  if (options.own_work)
    options.work = std::filesystem::temp_directory_path() / (std::string(program) + "-" + std::to_string(getpid()));
  std::filesystem::create_directories(options.work);
  return true;
}

}  // namespace bench
