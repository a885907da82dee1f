/*
 * Pins the results of the text and number helpers with tables of input and expected output, plus a
 * few single checks. Rounding is tested both as a number and as the text written from it. The
 * parsers read a value at the start of a text and give 0 where none stands there, and the
 * splitting cases fix which empty items are kept.
 */
#include "common/text_helpers.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Ties go towards positive infinity: 2.5 gives 3 and -2.5 gives -2. In binary 1.005 times 100
// lands just under 100.5 and must still give 1.01, while 4.4999985 stays at 4. Negative decimals
// round left of the point: 1250 at -2 is 12.5 hundreds, so 1300.
TEST(RoundHalfUp, RoundsTheScaledFractionAboveFourNines) {
  struct Case {
    double value;
    int decimals;
    double expected;
  } cases[] = {
      {1.005, 2, 1.01}, {2.675, 2, 2.68},   {0.125, 2, 0.13}, {-0.125, 2, -0.12},
      {-1.26, 1, -1.3}, {4.4999985, 0, 4},  {-1.25, 1, -1.2}, {-2.5, 0, -2},
      {2.5, 0, 3},      {1234.5, -2, 1200}, {1250, -2, 1300}, {0.00049999, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " at " << c.decimals);
    EXPECT_DOUBLE_EQ(RoundHalfUp(c.value, c.decimals), c.expected);
  }
}

// A negative value that rounds to zero loses its sign, so -0.001 gives 0.00.
TEST(FormatRounded, WritesTheRoundedValueWithItsDecimals) {
  struct Case {
    double value;
    int decimals;
    const char* expected;
  } cases[] = {
      {2.675, 2, "2.68"},  {3, 2, "3.00"},       {2.5, 0, "3"},        {-2.5, 0, "-2"},
      {-0.001, 2, "0.00"}, {1.0005, 3, "1.001"}, {1234.5, -2, "1200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " at " << c.decimals);
    EXPECT_EQ(FormatRounded(c.value, c.decimals), c.expected);
  }
}

TEST(LeadingInteger, ReadsTheWholeNumberAtTheStart) {
  struct Case {
    const char* text;
    std::int64_t value;
  };
  const Case cases[] = {
      {"3", 3},    {"03", 3},  {"3.5", 3},
      {" \t1", 1}, {"+7x", 7}, {"-2.9", -2},
      {"", 0},     {"x1", 0},  {"- 1", 0},
      {"甲供", 0}, {"13", 13}, {"99999999999999999999", std::numeric_limits<std::int64_t>::max()}};
  for (const Case& c : cases) EXPECT_EQ(LeadingInteger(c.text), c.value) << "'" << c.text << "'";
  // The 32-bit form reads the same way and holds the value at the ends of its range.
  EXPECT_EQ(LeadingInteger32(" -4x"), -4);
  // This number fits 64 bits, so a plain narrowing would wrap; the result has to stop at the
  // 32-bit limit.
  EXPECT_EQ(LeadingInteger32("99999999999"), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(LeadingInteger32("-99999999999"), std::numeric_limits<std::int32_t>::min());
}

// Matches do not overlap: in aaa the first two letters become b and the last a stays. An empty
// search text changes nothing.
TEST(ReplaceAll, ReplacesLeftToRightWithoutRescanning) {
  struct Case {
    std::string text, search, replacement, expected;
  } cases[] = {
      {"a--b--c", "--", "-", "a-b-c"},
      {"aaa", "aa", "b", "ba"},
      {"", "a", "b", ""},
      {"abc", "", "x", "abc"},
      {"\\\\srv\\\\x", "\\\\", "\\", "\\srv\\x"},
      {"工程库工程", "工程", "项目", "项目库项目"},
      // The second byte of 工 and the first of 程 never match as a character.
      {"工程", "\xA5\xE7", "x", "工程"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    ReplaceAll(text, c.search, c.replacement);
    EXPECT_EQ(text, c.expected);
  }
}

TEST(SplitText, KeepsEmptyItemsAndJoinRestoresTheText) {
  using List = std::vector<std::string>;
  struct Case {
    std::string text, delimiter;
    List expected;
  } cases[] = {
      {"a,b,,c,", ",", {"a", "b", "", "c", ""}},
      {"", ",", {}},
      {"abc", ",", {"abc"}},
      {"a,b", "", {"a,b"}},
      {"工\uE02F程\uE02F", "\uE02F", {"工", "程", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The list starts filled to show that the split replaces its content and does not append.
    List list{"old"};
    SplitText(c.text, c.delimiter, list);
    EXPECT_EQ(list, c.expected);
    if (!c.delimiter.empty()) {
      EXPECT_EQ(JoinText(list, c.delimiter), c.text);
    }
  }
  EXPECT_EQ(JoinText({"one"}, ","), "one");
  EXPECT_EQ(JoinText({}, ","), "");
}

// Unlike atof, the words for infinity and not-a-number and a value too large for a double give 0.
TEST(LeadingNumber, ReadsTheNumberAtTheStartAsAtofDoes) {
  struct Case {
    const char* text;
    double expected;
  } cases[] = {{"12.5kg", 12.5}, {"  -3", -3}, {"+4.25", 4.25}, {"1e2m", 100}, {"+-1", 0},
               {"", 0},          {"  ", 0},    {"kg12", 0},     {".5", 0.5},   {"100元/吨", 100},
               {"inf", 0},       {"-INF", 0},  {"nan", 0},      {"1e999", 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.expected) << c.text;
}

// A carriage return followed by a line feed is one break, but the reverse order is two, so the
// last case keeps an empty second line.
TEST(SplitLines, CutsAtEveryKindOfLineBreakWithoutATrailingEmptyLine) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {{"", {}},
               {"a", {"a"}},
               {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
               {"a\r\n", {"a"}},
               {"a\n\nb", {"a", "", "b"}},
               {"\r\n", {""}},
               {"a\n\r", {"a", ""}}};
  for (const auto& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

}  // namespace
