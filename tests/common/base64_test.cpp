/*
 * Checks Base64 in both directions on known pairs, including bytes that are not ASCII, then what
 * decoding tolerates and what it refuses by returning no value.
 */
#include "common/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  std::string bytes;
  std::string text;
};

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  const Case cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                        {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                        {"foobar", "Zm9vYmFy"}, {std::string("\xC9\xE8\xBC\xC6\xFF\x00", 6), "yei8xv8A"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Base64Encode(c.bytes), c.text) << c.text;
    EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
  }
}

TEST(Base64, DecodeSkipsLineBreaksAndAcceptsMissingPadding) {
  EXPECT_EQ(Base64Decode("Zm9v\r\nYmFy"), "foobar");
  EXPECT_EQ(Base64Decode(" Zm8 "), "fo");
  EXPECT_EQ(Base64Decode("Zg"), "f");
}

TEST(Base64, DecodeRefusesWhatNoBytesGive) {
  // A lone last character carries six bits, too few for a byte; padding may neither exceed its
  // group nor be followed by data.
  for (const char* text : {"Zm9v!", "Z", "Zm9vY", "Zg=a", "Zg===", "Z===", "中文"})
    EXPECT_FALSE(Base64Decode(text).has_value()) << text;
}

}  // namespace
