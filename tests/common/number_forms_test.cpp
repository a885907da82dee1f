/*
 * Checks the conversions between numbers and text, and the comparison of two numbers with a
 * tolerance. Each test runs a table of cases through one function or a pair of related ones. The
 * cases sit close to the points where the result changes form, so a shifted limit or another
 * rounding shows up. The failing input is printed or traced with the error.
 */
#include "common/number_forms.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <optional>
#include <string>

namespace {

TEST(FloatToStr, WritesTheGeneralNumberForm) {
  struct Case {
    double value;
    const char* expected;
  };
  // The text has at most 15 significant digits, so 0.1 + 0.2 gives 0.3 and 123456789.123456789
  // ends in .123457. Plain digits reach up to 999999999999999 and down to 0.00001; 1E15 and 9E-6
  // lie just outside and take the exponent. Negative zero loses its sign.
  const Case cases[] = {
      {1234.5, "1234.5"},
      {2.0, "2"},
      {12.5, "12.5"},
      {1.005, "1.005"},
      {-0.125, "-0.125"},
      {0.1 + 0.2, "0.3"},
      {100, "100"},
      {0.0, "0"},
      {-0.0, "0"},
      {0.0001, "0.0001"},
      {1e-5, "0.00001"},
      {1.5e-7, "1.5E-7"},
      {0.00005, "0.00005"},
      {-0.00005, "-0.00005"},
      {0.0000123, "0.0000123"},
      {9e-6, "9E-6"},
      {1e-6, "1E-6"},
      {1e15, "1E15"},
      {-2.5e20, "-2.5E20"},
      {999999999999999, "999999999999999"},
      {123456789.123456789, "123456789.123457"},
      {9.9999999999999999e14, "1E15"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value), c.expected) << c.value;
}

// The two forms side by side: the general one turns to the exponent below 0.00001, the pre-check
// window's rate form below 0.0001; both from 1E15 up.
TEST(NumberForms, GeneralAndPrecheckRateFormsDifferOnlyBelowOneTenThousandth) {
  struct Case {
    double value;
    const char* general;
    const char* precheck_rate;
  };
  // At 0.00005 the forms part, 0.00005 against 5E-5; at 0.0001 they agree again. The sign plays no
  // part in the choice.
  const Case cases[] = {
      {0, "0", "0"},
      {0.00001, "0.00001", "1E-5"},
      {0.00005, "0.00005", "5E-5"},
      {0.0001, "0.0001", "0.0001"},
      {0.00015, "0.00015", "0.00015"},
      {-0.00005, "-0.00005", "-5E-5"},
      {1e15, "1E15", "1E15"},
      {123456789012345678.0, "1.23456789012346E17", "1.23456789012346E17"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.general);
    EXPECT_EQ(FloatToStr(c.value), c.general);
    EXPECT_EQ(PrecheckRateText(c.value), c.precheck_rate);
  }
}

// A gap equal to the tolerance does not count as a difference, even when rounding makes it come
// out slightly larger. Near 100000000 neighbouring doubles are about 1.5E-8 apart, so a written
// gap of 0.0001 is not exact there, yet it must pass, while 0.00015 must not.
TEST(DiffersBeyond, ToleranceWithTheErrorOfDoubleRounding) {
  struct Case {
    double a;
    double b;
    double tolerance;
    bool differs;
  };
  const Case cases[] = {
      {10, 10.0001, 0.0001, false},
      {10.0001, 10, 0.0001, false},
      {3, 3.0001, 0.0001, false},  // 1.0000000000021E-4 apart as doubles
      {0, 0.0001, 0.0001, false},
      {0.00005, 0.00015, 0.0001, false},
      {12345.6789, 12345.679, 0.0001, false},
      {100000000, 100000000.0001, 0.0001, false},
      {10, 10.00011, 0.0001, true},
      {100000000, 100000000.00015, 0.0001, true},
      {1e15, 1000000000000001, 0.0001, true},
      {-5, 5, 0.0001, true},
      {3, 3.00000005, 0.0000001, false},
      {3, 3.000001, 0.0000001, true},
      {100.00, 100.01, 0.00001, true},
      {100.01, 100.01, 0.00001, false},
  };
  for (const Case& c : cases) {
    // Seventeen digits tell two doubles apart; with the default six, 100000000.0001 would be
    // printed as 1e+08.
    EXPECT_EQ(DiffersBeyond(c.a, c.b, c.tolerance), c.differs) << std::setprecision(17) << c.a << " " << c.b;
  }
}

TEST(LeadingNumberText, KeepsTheLeadingNumber) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // The leading run of digits, points and minus signs is kept as it stands, so the result need not
  // be a single number: "1-2" and "3.5.1" come back whole. A text that starts with a space, a
  // point or a letter gives "0".
  const Case cases[] = {
      {"12.5m2", "12.5"}, {"-3", "-3"}, {"1-2", "1-2"}, {"3.5.1", "3.5.1"}, {"m2", "0"},
      {".5", "0"},        {"", "0"},    {"约12", "0"},  {"12约", "12"},     {" 12", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(LeadingNumberText(c.text), c.expected) << c.text;
}

// The one test of whether a text is a number: a quantity the user wrote with a unit, full-width digits,
// a formula or a number beyond a double is no number; a blank text is none either, but no wrong one.
TEST(TakenAsNumber, ADecimalNumberAsAWholeAndNothingElse) {
  struct Case {
    const char* text;
    // Empty for a blank text as well as for a wrong one; the flag below tells the two apart.
    std::optional<double> number;
    bool no_number;
  };
  const Case cases[] = {
      {"12", 12, false},
      {" 1.5 ", 1.5, false},
      {"-3e2", -300, false},
      {"0", 0, false},
      {"", std::nullopt, false},
      {" \t", std::nullopt, false},
      {"abc", std::nullopt, true},
      {"12 m3", std::nullopt, true},
      {"１２", std::nullopt, true},
      {"1e400", std::nullopt, true},
      {"NaN", std::nullopt, true},
      {"inf", std::nullopt, true},
      {"0x10", std::nullopt, true},
      {"2+3", std::nullopt, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TakenAsNumber(c.text), c.number) << "[" << c.text << "]";
    EXPECT_EQ(IsNoNumber(c.text), c.no_number) << "[" << c.text << "]";
  }
}

}  // namespace
