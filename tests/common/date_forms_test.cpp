#include "common/date_forms.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NormalizeDate, FreeTextDatesBecomeYearMonthDay) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"2018年5月6日", "2018-05-06"},
      {"2018.5.6", "2018-05-06"},
      {"5/6/2018", "2018-05-06"},
      {" \t2018/5/6\r\n", "2018-05-06"},
      {"2018年5月", "2018-05-"},
      {"5月6日", "-05-06"},
      {"abc", "--"},
      {"18-5-6", "-18-06"},             // a two-digit year is a month; the last small number the day
      {"2018-11-19 10:30", "2018-11-30"},
      {"2018-11-19-05", "2018-11-05"},
      {"2018-0-7", "2018-07-"},          // 0 is ignored
      {"2018-00-7", "2018-07-"},
      {"2018-100-101", "101-100-"},      // 100 is a month, 101 a year, the later year wins
      {"20160720", "20160720--"},
      {"02018-1-2", "02018-01-02"},      // the year exactly as written
      {"19/11/2018", "2018-19-11"},      // order decides, not size
      {"２０１８年５月６日", "--"},      // full-width digits are no digits
      {"2018-5-6\x01", "2018-05-06"},    // control characters trimmed
      {"1234567890-5-6", "1234567890-05-06"},  // a ten-digit run is a year
      {"9999999999999-5", "9999999999999-05-"},
      {"0000000000-5-6", "-05-06"},      // ... unless it is all zeros
      {"2018-005-6", "2018-05-06"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeDate(c.text, "2020-01-02"), c.expected) << c.text;
}

TEST(NormalizeDate, AnEmptyTextTakesTodayThroughTheSameRules) {
  EXPECT_EQ(NormalizeDate("", "2020-1-2"), "2020-01-02");
  EXPECT_EQ(NormalizeDate(" \r\n", "2020/12/31"), "2020-12-31");
  const std::string today = TodayText();
  ASSERT_EQ(today.size(), 10u) << today;
  for (std::size_t i = 0; i < today.size(); ++i) {
    EXPECT_EQ(today[i] == '-', i == 4 || i == 7) << today;
  }
  EXPECT_EQ(NormalizeDate("", today), today);
}

}  // namespace
