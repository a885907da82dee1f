#include "common/date_forms.h"

#include <cstdio>
#include <ctime>

#include "platform/text.h"

namespace {

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string NormalizeDate(std::string_view text, std::string_view today) {
  text = platform::TrimView(text);
  if (text.empty()) text = platform::TrimView(today);

  std::string year;
  std::string month;
  std::string day;
  bool have_month = false;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!IsAsciiDigit(text[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && IsAsciiDigit(text[i])) ++i;
    const std::string_view run = text.substr(start, i - start);
    // The value decides the role; leading zeros do not count, so only runs with at most three
    // significant digits need their value read (a longer run is far above 100).
    const std::size_t first_significant = run.find_first_not_of('0');
    if (first_significant == std::string_view::npos) continue;  // 0, 00: ignored
    const std::string_view significant = run.substr(first_significant);
    const int value = significant.size() <= 3 ? std::stoi(std::string(significant)) : 1000;
    if (value > 100) {
      year = std::string(run);
      continue;
    }
    char two_digits[16];
    std::snprintf(two_digits, sizeof two_digits, "%02d", value);
    if (!have_month) {
      month = two_digits;
      have_month = true;
    } else {
      day = two_digits;
    }
  }
  return year + "-" + month + "-" + day;
}

std::string TodayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}
