#include "platform/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

struct CodecCase {
  const char* name;
  std::string cp936;
  std::string utf8;
};

TEST(Cp936Codec, RoundTripsTheCodePageIncludingTheUserDefinedArea) {
  const CodecCase cases[] = {
      {"AA A1 first user-defined code", "\xAA\xA1", "\uE000"},
      {"AA A2 second user-defined code", "\xAA\xA2", "\uE001"},
      {"AA D0 field separator", "\xAA\xD0", "\uE02F"},
      {"A9 4F square metre", "\xA9\x4F", "\u33A1"},
      {"0x80 euro sign", "\x80", "\u20AC"},
      {"GB2312 text", "\xB9\xA4\xB3\xCC\xBF\xE2.DB", "工程库.DB"},
      {"ASCII", "abc=1\r\n", "abc=1\r\n"},
      {"character outside the code page", "\x95\x32\x82\x36", "\U00020000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::Cp936ToUtf8(c.cp936), c.utf8);
    EXPECT_EQ(platform::Utf8ToCp936(c.utf8), c.cp936);
  }
}

TEST(Cp936Codec, BmpCharacterWithoutCodeUsesAFourByteSequence) {
  const std::string utf8 = "\u00FF";  // not in code page 936
  std::string encoded = platform::Utf8ToCp936(utf8);
  EXPECT_EQ(encoded.size(), 4u);
  EXPECT_EQ(platform::Cp936ToUtf8(encoded), utf8);
}

TEST(Cp936Codec, InvalidInputIsReplacedNotDropped) {
  EXPECT_EQ(platform::Cp936ToUtf8("a\xB9"), "a\uFFFD");  // lead byte at the end
  EXPECT_EQ(platform::Utf8ToCp936("a\xFF"
                                  "b"),
            "a?b");
}

TEST(Cp936Codec, WidthCountsCodePageBytes) {
  EXPECT_EQ(platform::Cp936Width("工程a"), 5u);
  EXPECT_EQ(platform::Cp936Width("\uE02F"), 2u);
  EXPECT_EQ(platform::Cp936Width(""), 0u);
}

TEST(Utf8Validation, AcceptsWellFormedTextAndRefusesEveryMalformedSequence) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  } cases[] = {
      {"empty", "", true},
      {"ASCII longer than a word", "<建设项目 a=\"1\"/> plain ascii text", true},
      {"two, three and four bytes", "\u00E9\u5DE5\U00020000", true},
      {"highest code point", "\xF4\x8F\xBF\xBF", true},
      {"stray continuation byte", "abc\x80", false},
      {"overlong two bytes", "\xC0\xAF", false},
      {"overlong three bytes", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut at the end after ASCII", "abcdefghij\xE5\xB7", false},
      {"GBK bytes", "\xB9\xA4\xB3\xCC", false},
      {"bad byte after eight ASCII bytes", "12345678\xFF", false},
      {"Chinese text", "工程量清单计价", true},
      {"three bytes cut before the end", "\xE5\xB7", false},
      {"three bytes with an ASCII third byte", "\xE5\xB7\x41\x41", false},
      {"lowest and highest three-byte leads", "\xE1\x80\x80\xEC\xBF\xBF\xEE\x80\x80\xEF\xBF\xBF", true},
      {"E0 and ED at their edges", "\xE0\xA0\x80\xED\x9F\xBF", true},
      {"a lead byte for a continuation byte", "\xE5\xE5\xB7", false},
  };
  // Every case again at each place relative to the eight-byte steps, with ASCII and Chinese after it.
  for (const auto& c : cases) {
    for (std::size_t pad = 0; pad < 9; ++pad) {
      SCOPED_TRACE(std::string(c.name) + ", after " + std::to_string(pad) + " ASCII bytes");
      EXPECT_EQ(platform::IsValidUtf8(std::string(pad, 'a') + c.text), c.valid);
      if (!c.text.empty() && c.valid) {
        EXPECT_TRUE(platform::IsValidUtf8(std::string(pad, 'a') + c.text + "工程 12345678"));
      }
    }
  }
}

TEST(Utf16, RoundTripsSurrogatePairs) {
  const std::string text = "工\U00020000x";
  auto wide = platform::Utf8ToUtf16(text);
  EXPECT_EQ(wide.size(), 4u);
  EXPECT_EQ(platform::Utf16ToUtf8(wide), text);
}

TEST(Numbers, FormatAndParseInTheCLocale) {
  EXPECT_EQ(platform::FormatFixed(2.5, 2), "2.50");
  EXPECT_EQ(platform::FormatFixed(2.5, -1), "2");
  double v = 0;
  EXPECT_TRUE(platform::ParseDouble(" -1.5e2 ", v));
  EXPECT_EQ(v, -150.0);
  for (const char* bad : {"", "abc", "1,5", "nan", "inf", "0x10", "1.2.3x", "-", ".", "1.2.3", "--1"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(platform::ParseDouble(bad, v));
  }
}

// The fixed form must be printf's text to the byte for every value: the rounding of the exact binary
// value (2.675 is below its tie, 0.125 an exact one), ties to the even digit, negative zero and negative
// values that round to zero, huge and tiny magnitudes, no decimals and many, and NaN and infinities.
std::string PrintfFixed(double value, int decimals) {
  std::vector<char> buffer(static_cast<std::size_t>(decimals) + 400);
  const int n = std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

TEST(Numbers, FixedFormIsPrintfsTextForEveryValue) {
  using limits = std::numeric_limits<double>;
  const std::vector<double> values = {
      // ties and near-ties of the decimals, and values just below a tie
      0.5, 1.5, 2.5, -2.5, 0.125, 0.375, -0.125, 2.675, 1.005, 1.015, 0.045, 9.995, 99.995, 999999.995, 0.1,
      0.3, 1.0 / 3, 2.0 / 3, 12.345, 0.49999999999999994, 4503599627370495.5,
      // zero, negative zero and negative values that round to zero
      0.0, -0.0, -0.001, -0.004999, -0.005, -0.0050000001, 0.005, -1e-300, -limits::denorm_min(),
      // tiny and huge magnitudes
      1e-300, limits::denorm_min(), limits::min(), 1e15, 1e16, 1e22, 1e23, 123456789012345678.0,
      9007199254740993.0, limits::max(), -limits::max(), 100.0, -100.0,
      // what the fixed form of printf writes its own way
      limits::infinity(), -limits::infinity(), limits::quiet_NaN(), -limits::quiet_NaN()};
  for (double value : values) {
    for (int decimals : {0, 1, 2, 3, 4, 6, 8, 15, 17, 20, 30, 60, 200, 340, 1100}) {
      SCOPED_TRACE(testing::Message() << PrintfFixed(value, 17) << " to " << decimals);
      EXPECT_EQ(platform::FormatFixed(value, decimals), PrintfFixed(value, decimals));
    }
  }

  // A deterministic sweep: bit patterns of every magnitude, and decimals of two to eight places nudged
  // by a unit in the last place either way, the values the exchange files' amounts come near.
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 200000; ++i) {
    double value;
    int decimals;
    if (i % 2 == 0) {
      const std::uint64_t bits = next();
      std::memcpy(&value, &bits, sizeof value);
      if (!std::isfinite(value)) continue;
      decimals = static_cast<int>(next() % 24);
    } else {
      decimals = static_cast<int>(next() % 9);
      const int places = 2 + static_cast<int>(next() % 7);
      const double whole = static_cast<double>(static_cast<std::int64_t>(next() % 20000001) - 10000000);
      value = whole / std::pow(10.0, places);
      const int nudge = static_cast<int>(next() % 3) - 1;
      if (nudge != 0) value = std::nextafter(value, nudge * limits::infinity());
    }
    const std::string expected = PrintfFixed(value, decimals);
    const std::string actual = platform::FormatFixed(value, decimals);
    if (actual != expected) {
      ADD_FAILURE() << PrintfFixed(value, 25) << " to " << decimals << ": " << actual << " != " << expected;
      break;
    }
  }
}

// Plain decimals take a shorter path than other numbers; both must give strtod's value to the last bit.
TEST(Numbers, PlainDecimalsParseToStrtodsValue) {
  for (const char* text : {"0.1", "-0", "5.", ".5", "+5", "0.30000000000000004", "9007199254740993",
                           "123456789012345678901234567890", "0.000000000000000000000000000000123",
                           "1234567890123456789012345678901234567890123", "1.5e-5", " 7 "}) {
    SCOPED_TRACE(text);
    double parsed = 0;
    ASSERT_TRUE(platform::ParseDouble(text, parsed));
    const double expected = std::strtod(text, nullptr);
    EXPECT_EQ(std::memcmp(&parsed, &expected, sizeof parsed), 0) << parsed << " != " << expected;
  }
}

TEST(Numbers, GeneralFormIsPlainFromOneHundredThousandthToBelow1E15) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.00005, "0.00005"},      {0.00001, "0.00001"}, {9.5e-6, "9.5E-6"},
      {1e-5 * 0.99, "9.9E-6"},   {2.0, "2"},           {12.5, "12.5"},
      {1e14, "100000000000000"}, {1e15, "1E15"},       {-1e20, "-1E20"},
      {0.1 + 0.2, "0.3"},        {-0.0, "0"},          {std::numeric_limits<double>::infinity(), "INF"}};
  for (const Case& c : cases) EXPECT_EQ(platform::FormatGeneral(c.value), c.text) << c.text;
}

// The one trim: blanks and every control character at both ends, nothing inside, no byte of a
// multi-byte character.
TEST(Trim, RemovesBlanksAndControlCharactersAtBothEnds) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  const Case cases[] = {
      {" 土建 ", "土建"},
      {"\t\r\n土建\r\n", "土建"},
      {"\v\f土建\x1F", "土建"},
      {std::string("\0土建\x01", 5 + 3), "土建"},
      {"\x7F土 建\x1B", "土 建"},
      {"\v2016一般\x1F", "2016一般"},
      {"\x01\x02", ""},
      {"　土建　", "　土建　"},  // a full-width blank is a character, not a control
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::Trim(c.text), c.trimmed);
    EXPECT_EQ(platform::TrimView(c.text), c.trimmed);
  }
}

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(platform::EqualsIgnoreAsciiCase("000.GC", "000.gc"));
  EXPECT_TRUE(platform::EqualsIgnoreAsciiCase("工程库.DB", "工程库.db"));
  EXPECT_FALSE(platform::EqualsIgnoreAsciiCase("TMP", "TMQ"));
  EXPECT_EQ(platform::AsciiUpper("工程库.db"), "工程库.DB");
}

}  // namespace
