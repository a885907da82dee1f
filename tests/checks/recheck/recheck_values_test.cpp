// How the re-check reads numbers, adds amounts in fixed point and rounds a total difference.
#include "checks/recheck/recheck_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using checks::recheck::FindingLines;
using checks::recheck::FixedPointSum;
using checks::recheck::RecheckReader;

// The amounts 0.03125 and 0.09375 are 1/32 and 3/32, which a double holds exactly, so they are
// true ties at the fifth decimal. 312.5 goes down to the even 312 and 937.5 up to the even 938;
// the negative tie mirrors the positive one.
TEST(RecheckValues, FixedPointSumsTakeEachAmountToFourDecimalsHalfToEven) {
  FixedPointSum tenths;
  double plain = 0;
  for (int i = 0; i < 30; ++i) {
    tenths.Add(0.1);
    plain += 0.1;
  }
  EXPECT_EQ(tenths.Value(), 3.0);
  EXPECT_NE(plain, 3.0);  // what a plain sum would have given

  struct Case {
    double amount;
    double expected;
  };
  for (const Case c : {Case{0.03125, 0.0312}, Case{0.09375, 0.0938}, Case{-0.03125, -0.0312},
                       Case{0.00004, 0}, Case{12.34567, 12.3457}}) {
    FixedPointSum sum;
    sum.Add(c.amount);
    EXPECT_EQ(sum.Value(), c.expected) << c.amount;
  }
}

// No double equals 100.005; the nearest lies slightly below, so subtracting 100 leaves just under
// 0.005, which must still round up to 0.01. The sign is dropped: 100 against 100.126 gives 0.13.
TEST(RecheckValues, TotalDifferencesAreRoundedHalfUpToCents) {
  struct Case {
    double a, b, expected;
  };
  for (const Case c :
       {Case{100.004, 100, 0}, Case{100.005, 100, 0.01}, Case{100, 100.126, 0.13}, Case{3, 0, 3}}) {
    EXPECT_DOUBLE_EQ(checks::recheck::RoundedDifference(c.a, c.b), c.expected) << c.a << " " << c.b;
  }
}

TEST(RecheckValues, ATextThatIsNoNumberReadsAsZeroAndIsNoted) {
  platform::xml::Document document;
  ASSERT_TRUE(
      document.LoadBytes(R"(<行 a=" 12.5 " b="12,5" c="" d="1e3" t="TRUE" f="False" n="2" z="0" y="是"/>)"));
  const platform::xml::Node row = document.Root();
  FindingLines lines;
  const RecheckReader reader("单位1", lines);
  EXPECT_EQ(reader.Number(row, "a"), 12.5);
  EXPECT_EQ(reader.Number(row, "d"), 1000);
  EXPECT_EQ(reader.Integer(row, "n"), 2);
  EXPECT_TRUE(reader.Boolean(row, "t"));
  EXPECT_FALSE(reader.Boolean(row, "f"));
  EXPECT_TRUE(reader.Boolean(row, "n"));
  EXPECT_FALSE(reader.Boolean(row, "z"));
  // This must come before the failing reads below, since the reader adds its notes to the same
  // list.
  EXPECT_TRUE(lines.empty());

  // A decimal comma spoils the whole text; it is not read as 12.
  EXPECT_EQ(reader.Number(row, "b"), 0);
  EXPECT_EQ(reader.Number(row, "c"), 0);
  EXPECT_EQ(reader.Integer(row, "absent"), 0);
  EXPECT_FALSE(reader.Boolean(row, "y"));
  // Notes keep the order of the reads, and an absent attribute is noted like an empty one.
  EXPECT_EQ(lines,
            (FindingLines{"数字格式错误：[单位1] 行.b=\"12,5\"", "数字格式错误：[单位1] 行.c=\"\"",
                          "数字格式错误：[单位1] 行.absent=\"\"", "数字格式错误：[单位1] 行.y=\"是\""}));
}

}  // namespace
