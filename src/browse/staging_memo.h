// What the section readers of both loaders share beyond writing rows: the multi-line columns (one
// line per row of a small table, every line ended by CR LF, fields joined by FieldSeparator), blank
// lines, the kind words of resource codes and the regional supplier word.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "platform/xml.h"

namespace browse {

class ElementColumns;

// A multi-line column being built: one line per Add, each ended by CR LF.
class StagingMemo {
 public:
  // A line of the fields joined by FieldSeparator.
  void AddFields(std::initializer_list<std::string_view> fields);
  // A line of the attributes at these places (ElementColumns::PlacesOf) of the element a reader has
  // read last (ElementColumns::Read), each required (LoadError when one is missing).
  void AddRequired(const ElementColumns& element, std::span<const std::size_t> places);
  void AddLine(std::string_view line);
  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }

 private:
  std::string text_;
};

// A line of fields by place: the first place adds its value alone, every later place adds
// FieldSeparator and its value, and a place whose attribute is absent adds nothing at all (so a line
// whose first field is absent starts with the separator of the next one present).
class PlacedFields {
 public:
  void Add(std::string_view value) { AddJoinedBy(kSeparator, value); }
  // The text of an attribute that the element may lack (nullptr then): nothing is added for an absent
  // one, but its place still counts as taken.
  void AddOptional(const char* value);
  // Joined by another text instead of FieldSeparator (the "==" of a quota's price line).
  void AddJoinedBy(std::string_view joint, std::string_view value);
  const std::string& text() const { return text_; }

 private:
  static constexpr std::string_view kSeparator = "\uE02F";  // FieldSeparator
  std::string text_;
  int places_ = 0;
};

// True when the line holds nothing but blanks and control characters (it gives no description row).
bool IsBlankLine(std::string_view line);

// The word of a kind code: the first of the listed digits that the code contains anywhere decides;
// empty when it contains none of them.
struct KindDigit {
  char digit;
  std::string_view word;
};
std::string_view KindWordOf(std::string_view code, std::span<const KindDigit> kinds);

// The regional resource kinds 1 人工 .. 7 费用 (工料机汇总 and 甲方指定评标材料).
std::span<const KindDigit> RegionalKinds();

// The regional supplier word: "甲供" when the code, taken as a whole number, is 1, else "乙供".
std::string_view RegionalSupplierWord(std::string_view code);

}  // namespace browse
