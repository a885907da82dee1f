/*
 * Builds the text of multi-line columns and maps resource and supplier codes to words. StagingMemo
 * gathers whole lines, PlacedFields a single line whose absent fields still count, and the
 * remaining functions keep no state.
 */
#include "browse/staging_memo.h"

#include <array>

#include "browse/staging_load.h"
#include "common/material_memo.h"
#include "common/text_helpers.h"

namespace browse {

// The header repeats the separator as a literal for PlacedFields; this stops the build if the two
// drift apart.
static_assert(FieldSeparator == "\uE02F");

void StagingMemo::AddFields(std::initializer_list<std::string_view> fields) {
  // A flag is needed because text_ may already hold earlier lines. Empty fields keep their
  // separators.
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) text_ += FieldSeparator;
    text_ += field;
    first = false;
  }
  text_ += "\r\n";
}

void StagingMemo::AddRequired(const ElementColumns& element, std::span<const std::size_t> places) {
  bool first = true;
  for (std::size_t place : places) {
    if (!first) text_ += FieldSeparator;
    // A missing attribute throws here with the line half written, so the memo should be dropped
    // then.
    text_ += element.RequiredAt(place);
    first = false;
  }
  text_ += "\r\n";
}

void StagingMemo::AddLine(std::string_view line) {
  text_ += line;
  text_ += "\r\n";
}

void PlacedFields::AddJoinedBy(std::string_view joint, std::string_view value) {
  // The count decides, not the text: "a", absent, "c" gives "a", one separator, "c".
  if (places_++ > 0) text_ += joint;
  text_ += value;
}

void PlacedFields::AddOptional(const char* value) {
  if (value != nullptr)
    Add(value);
  else
    ++places_;
}

bool IsBlankLine(std::string_view line) {
  // The cast keeps UTF-8 bytes above 127 from turning negative where char is signed, which would
  // make Chinese text look blank.
  for (const char c : line)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

std::string_view KindWordOf(std::string_view code, std::span<const KindDigit> kinds) {
  // The order of kinds wins over the order in the code: "31" gives 人工 with RegionalKinds.
  for (const KindDigit& kind : kinds)
    if (code.find(kind.digit) != std::string_view::npos) return kind.word;
  return {};
}

std::span<const KindDigit> RegionalKinds() {
  static constexpr std::array<KindDigit, 7> kinds = {{{'1', "人工"},
                                                      {'2', "材料"},
                                                      {'3', "机械"},
                                                      {'4', "物料"},
                                                      {'5', "主材"},
                                                      {'6', "设备"},
                                                      {'7', "费用"}}};
  return kinds;
}

std::string_view RegionalSupplierWord(std::string_view code) {
  // An unknown code is not reported; it falls to 乙供.
  return LeadingInteger(code) == 1 ? "甲供" : "乙供";
}

}  // namespace browse
