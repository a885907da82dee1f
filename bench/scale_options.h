// The options every scale benchmark takes (the size of the sample files and the work folder), and the
// work folder with the demo host installation they run in.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "hostgen/host_install.h"

namespace bench {

struct ScaleOptions {
  int units = 20;
  int items = 2000;
  int quotas = 3;
  std::filesystem::path work;  // empty: a fresh folder under the temp folder, removed at the end
};

// Reads --units N, --items N, --quotas N and --work DIR; prints the usage and returns false for
// anything else.
inline bool ParseScaleOptions(int argc, char** argv, const char* program, ScaleOptions& options) {
  for (int i = 1; i < argc; i += 2) {
    const std::string flag = i + 1 < argc ? argv[i] : "";  // a flag without its value is no option
    if (flag == "--units")
      options.units = std::atoi(argv[i + 1]);
    else if (flag == "--items")
      options.items = std::atoi(argv[i + 1]);
    else if (flag == "--quotas")
      options.quotas = std::atoi(argv[i + 1]);
    else if (flag == "--work")
      options.work = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: %s [--units N] [--items N] [--quotas N] [--work DIR]\n", program);
      return false;
    }
  }
  return true;
}

// The work folder of a run, holding the demo host installation; a folder the options did not name
// is made here and removed with this object.
class WorkFolder {
 public:
  explicit WorkFolder(ScaleOptions& options) : own_(options.work.empty()) {
    if (own_) options.work = std::filesystem::temp_directory_path() / ("kdxml-bench-" + std::to_string(getpid()));
    path_ = options.work;
    std::filesystem::create_directories(path_);
    hostgen::WriteHostInstallation(path_);
  }
  ~WorkFolder() {
    if (own_) std::filesystem::remove_all(path_);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

 private:
  bool own_;
  std::filesystem::path path_;
};

}  // namespace bench
