#include "common/number_forms.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FloatToStr, WritesTheGeneralNumberForm) {
  struct Case {
    double value;
    const char* expected;
  };
  const Case cases[] = {
      {1234.5, "1234.5"},  {2.0, "2"},           {12.5, "12.5"},         {1.005, "1.005"},
      {-0.125, "-0.125"},  {0.1 + 0.2, "0.3"},   {100, "100"},           {0.0, "0"},
      {-0.0, "0"},         {0.0001, "0.0001"},   {1e-5, "1E-5"},         {1.5e-7, "1.5E-7"},
      {1e15, "1E15"},      {-2.5e20, "-2.5E20"}, {999999999999999, "999999999999999"},
      {123456789.123456789, "123456789.123457"}, {9.9999999999999999e14, "1E15"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value), c.expected) << c.value;
}

TEST(LeadingNumberText, KeepsTheLeadingNumber) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"12.5m2", "12.5"}, {"-3", "-3"}, {"1-2", "1-2"}, {"3.5.1", "3.5.1"}, {"m2", "0"},
      {".5", "0"},        {"", "0"},    {"约12", "0"},  {"12约", "12"},     {" 12", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(LeadingNumberText(c.text), c.expected) << c.text;
}

}  // namespace
