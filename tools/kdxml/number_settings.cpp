/*
 * Checks the numeric settings of the environment against a table of names and accepted forms, and
 * words a refusal for the first that fails. NumberSettingProblem walks the table in order, Fits
 * judges a value by its row's Takes, and TakesText says the same rule in words. The parsed numbers
 * are dropped; only the verdict leaves.
 */
#include "kdxml/number_settings.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace kdxml_host {

namespace {

// A new kind needs a case in both Fits, which would otherwise refuse every value, and TakesText,
// which would give no words for it.
enum class Takes {
  kSeconds,     // a number of seconds, 0 or more, a fraction allowed
  kAboveZero,   // a whole number above 0
  kZeroOrMore,  // a whole number, 0 or more
};

struct NumberSetting {
  std::string_view name;
  Takes takes;
  std::string_view what;  // what the number says
};

// Every setting of the environment that the host or the system reads as a number.
constexpr NumberSetting kNumberSettings[] = {
    {"KDXML_LOCK_WAIT", Takes::kSeconds, "how long a command waits for a lock in use"},
    {"KDXML_ARCHIVE_MAX_BYTES", Takes::kAboveZero, "the largest total of an archive's unpacked sizes"},
    {"KDXML_ARCHIVE_MAX_ENTRIES", Takes::kAboveZero, "the most entries of an archive"},
    {"KDXML_ARCHIVE_SECONDS", Takes::kAboveZero, "the longest run of the archiver in seconds"},
    {"KDXML_CRASH_AFTER", Takes::kZeroOrMore, "the durable step at which a command stops itself"},
    {"KDXML_KILL_AFTER_US", Takes::kZeroOrMore, "the microseconds after which a command stops itself"},
};

// from_chars skips no leading space and takes no plus sign, nor a minus for an unsigned type; the
// end check refuses trailing text, so "12s" fails, as does a number past 64 bits.
bool IsWhole(std::string_view text, std::uint64_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool Fits(std::string_view text, Takes takes) {
  std::uint64_t whole = 0;
  switch (takes) {
    case Takes::kAboveZero:
      return IsWhole(text, whole) && whole > 0;
    case Takes::kZeroOrMore:
      return IsWhole(text, whole);
    case Takes::kSeconds: {
      double seconds = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
      // The upper bound also refuses infinity, and NaN fails the comparisons; 0.5 passes, 1000000
      // does not.
      return error == std::errc() && end == text.data() + text.size() && seconds >= 0 && seconds < 1e6;
    }
  }
  return false;
}

std::string_view TakesText(Takes takes) {
  switch (takes) {
    case Takes::kSeconds:
      return "a number of seconds, 0 or more";
    case Takes::kAboveZero:
      return "a whole number above 0";
    case Takes::kZeroOrMore:
      return "a whole number, 0 or more";
  }
  return {};
}

}  // namespace

std::string NumberSettingProblem() {
  for (const NumberSetting& setting : kNumberSettings) {
    // getenv needs a null-terminated name, which a string_view does not promise, hence the string.
    const char* value = std::getenv(std::string(setting.name).c_str());
    // Unset or empty: the setting's default.
    if (value == nullptr || *value == '\0' || Fits(value, setting.takes)) continue;
    return "the setting " + std::string(setting.name) + " is “" + value + "”, where it takes " +
           std::string(TakesText(setting.takes)) + " (" + std::string(setting.what) + ")";
  }
  return {};
}

}  // namespace kdxml_host
