/*
 * Converts resource lines between named fields and separated text. Encoding and decoding both walk
 * the one field list of FieldsOf, so the two directions cannot disagree on the order; the short
 * layout differs only by skipping kVatRateIndex.
 */
#include "common/material_memo.h"

#include <array>

#include "common/text_helpers.h"

namespace {

constexpr std::size_t kLongFieldCount = 11;
constexpr std::size_t kShortFieldCount = 10;
constexpr std::size_t kVatRateIndex = 6;

// The line's fields in long-layout order (pointers to const for a const line).
template <class Line>
auto FieldsOf(Line& line) {
  // The order of this array is the stored format. The pointers refer into the line, which must
  // outlive them.
  return std::array{&line.line_kind,       &line.code,     &line.name,     &line.unit,
                    &line.base_price,      &line.price,    &line.vat_rate, &line.quantity,
                    &line.three_materials, &line.supplier, &line.kind};
}

}  // namespace

std::string MaterialMemoLine::Encode(MemoLayout layout) const {
  std::string text;
  EncodeInto(layout, text);
  return text;
}

void MaterialMemoLine::EncodeInto(MemoLayout layout, std::string& text) const {
  bool first = true;
  const auto fields = FieldsOf(*this);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i == kVatRateIndex && layout == MemoLayout::kShort) continue;
    // Tracked by a flag because an empty field still gets its separator; the field count is what
    // tells the layouts apart on reading.
    if (!first) text += FieldSeparator;
    text += *fields[i];
    first = false;
  }
}

std::optional<MaterialMemoLine> MaterialMemoLine::Decode(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::vector<std::string_view> parts;
  SplitText(line, FieldSeparator, parts);
  if (parts.size() != kLongFieldCount && parts.size() != kShortFieldCount) return std::nullopt;
  // A short line has no VAT rate: it reads as empty and the fields after it move down by one.
  const bool short_layout = parts.size() == kShortFieldCount;
  MaterialMemoLine decoded;
  const auto fields = FieldsOf(decoded);
  // The two indexes part after the VAT rate: in a short line, part 6 goes to field index 7, the
  // quantity.
  for (std::size_t i = 0, part = 0; i < fields.size(); ++i) {
    if (short_layout && i == kVatRateIndex) continue;
    fields[i]->assign(parts[part++]);
  }
  return decoded;
}

void MaterialMemoWriter::Add(const MaterialMemoLine& line) {
  // An encoded line always holds separators, even with all fields empty, so an empty text_ means
  // no line was added yet.
  if (breaks_ == MemoBreaks::kBetweenLines && !text_.empty()) text_ += "\r\n";
  line.EncodeInto(layout_, text_);
  if (breaks_ == MemoBreaks::kAfterEveryLine) text_ += "\r\n";
}

std::vector<MaterialMemoLine> DecodeMaterialMemo(std::string_view memo) {
  std::vector<MaterialMemoLine> lines;
  std::size_t start = 0;
  while (start < memo.size()) {
    // A byte loop: find_first_of asks memchr for the set at every byte.
    std::size_t end = start;
    while (end < memo.size() && memo[end] != '\r' && memo[end] != '\n') ++end;
    if (end > start) {
      if (auto line = MaterialMemoLine::Decode(memo.substr(start, end - start)))
        lines.push_back(std::move(*line));
    }
    // Steps over one break character; the LF of a CR LF then yields an empty piece, which is
    // skipped.
    start = end + 1;
  }
  return lines;
}
