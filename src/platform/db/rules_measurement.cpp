/*
 * Reads the benchmark's settings from the environment once, into a static that the functions here
 * consult. Database opens are counted only when a count file is named. The total is written at
 * normal exit, by a handler the first counted open registers.
 */
#include "platform/db/rules_measurement.h"

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::db::measure {

namespace {

struct MeasureSettings {
  bool without_rules = false;
  std::string count_file;
};

const MeasureSettings& Settings() {
  static const MeasureSettings settings = [] {
    MeasureSettings read;
#ifdef KDXML_MEASUREMENT_SWITCH  // a build without the benchmarks keeps the rules whatever its environment says
    const char* without = std::getenv("KDXML_MEASURE_WITHOUT_SHARING_RULES");
    read.without_rules = without && std::strcmp(without, "1") == 0;
    if (const char* file = std::getenv("KDXML_MEASURE_DATABASE_COUNT_FILE")) read.count_file = file;
#endif
    return read;
  }();
  return settings;
}

std::atomic<long> databases_opened{0};

void WriteCount() {
  if (std::FILE* out = std::fopen(Settings().count_file.c_str(), "w")) {
    std::fprintf(out, "%ld\n", databases_opened.load());
    std::fclose(out);
  }
}

}  // namespace

bool SharingRulesTakenOut() { return Settings().without_rules; }

void NoteDatabaseOpen() {
  if (Settings().count_file.empty()) return;
  // Only one thread sees the increment give 1, so the handler is registered once. Settings() was
  // built just above, before the registration, so at exit its file name is destroyed after
  // WriteCount has used it.
  if (++databases_opened == 1) std::atexit(WriteCount);
}

OpenedName OpenWithoutRules(const std::filesystem::path& path, int flags, mode_t mode, Expect expect) {
  OpenedName opened;
  opened.shown = path;
  opened.descriptor = Descriptor(
      ::open(path.c_str(), flags | O_CLOEXEC | (expect == Expect::kFolder ? O_DIRECTORY : 0), mode));
  opened.error = opened.descriptor ? 0 : errno;
  return opened;
}

}  // namespace platform::db::measure
