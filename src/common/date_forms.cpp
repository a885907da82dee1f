#include "common/date_forms.h"

#include <cstdio>
#include <ctime>

namespace {

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view TrimBlanksAndControls(std::string_view text) {
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string NormalizeDate(std::string_view text, std::string_view today) {
  text = TrimBlanksAndControls(text);
  if (text.empty()) text = TrimBlanksAndControls(today);
  std::string year, month, day;
  bool month_taken = false;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!IsDigit(text[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    const std::string_view run = text.substr(start, i - start);
    // A run longer than nine digits is above 100 whatever its value: it is a year.
    long long value = 0;
    for (char c : run) value = value > 1000000000LL ? value : value * 10 + (c - '0');
    if (value == 0) continue;
    if (value > 100) {
      year = std::string(run);
      continue;
    }
    char two_digits[4];
    std::snprintf(two_digits, sizeof two_digits, "%02d", static_cast<int>(value));
    if (!month_taken) {
      month = two_digits;
      month_taken = true;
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
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return text;
}
