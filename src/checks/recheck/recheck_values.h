// How the re-check of a written file reads the values of its elements, adds amounts and tells a
// difference, so that its four item checks and its total checks read and compare one way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml.h"

namespace checks::recheck {

// A list of finding lines; its text is every line followed by CR LF (an empty list gives "").
using FindingLines = std::vector<std::string>;
std::string LinesText(const FindingLines& lines);

// Reads attributes of the elements of one unit (or of the project level) as numbers, whole numbers and
// Booleans. A text that is no number (the empty text and a missing attribute included) reads as 0 and
// notes "数字格式错误：[unit] element.attribute="text"" in the lines of the check that reads it; the
// check goes on. Numbers are read in the C locale, the whole text after trimming.
class RecheckReader {
 public:
  RecheckReader(std::string_view unit_name, FindingLines& lines) : unit_name_(unit_name), lines_(&lines) {}

  double Number(platform::xml::Node element, std::string_view attribute) const;
  // A number rounded to the nearest whole number (ties to even), held to 32 bits.
  std::int32_t Integer(platform::xml::Node element, std::string_view attribute) const;
  // "true"/"false" in any ASCII case, or a number (non-zero is true); anything else is false, noted.
  bool Boolean(platform::xml::Node element, std::string_view attribute) const;
  // The text as written; a missing attribute is the empty text.
  static std::string Text(platform::xml::Node element, std::string_view attribute);

  // Notes a text that is no number as this reader does; for values taken from an attribute's text.
  double NumberOfText(platform::xml::Node element, std::string_view attribute, std::string_view text) const;

 private:
  void NoteMalformed(platform::xml::Node element, std::string_view attribute, std::string_view text) const;
  std::string unit_name_;
  FindingLines* lines_;
};

// An amount kept in ten-thousandths, as the re-check's fixed-point sums are: each amount added is first
// taken to four decimals, rounding a half to the even neighbour (0.03125 gives 0.0312, 0.09375 gives
// 0.0938). Amounts beyond the range of the sum are held at its ends.
class FixedPointSum {
 public:
  void Add(double amount);
  double Value() const { return static_cast<double>(ten_thousandths_) / 10000.0; }

 private:
  std::int64_t ten_thousandths_ = 0;
};

// The difference of two totals as the total checks report it: |a - b| rounded half up to two decimals
// (0.004 gives 0, 0.005 gives 0.01, 0.126 gives 0.13). A difference is reported when it is above 0.
double RoundedDifference(double a, double b);

// The item checks' test: the two amounts differ by more than 0.00001.
bool ItemAmountsDiffer(double a, double b);

}  // namespace checks::recheck
