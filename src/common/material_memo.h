// The resource memo of a bill row: the column 材料 of 清单表 and 措施表 (and of the summary tables the
// rows are copied into). A quota row lists the resources it consumes and the components of its mixes
// and machines; an item row lists its resource analysis. One line per resource, the fields of a line
// separated by FieldSeparator, no quoting: a field never holds the separator or a line break.
//
// Two line layouts exist. The long one has 11 fields; the short one, written for hosts before V16,
// is the long one without field 7 (the VAT rate), so it has 10. Readers take both and skip any other
// line. The import, the export, the browse windows and the checks all read and write the memo through
// this codec, so nobody counts field positions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The separator of the fields of one line in the system's multi-line texts (U+E02F, bytes AA D0 in
// code page 936).
inline constexpr std::string_view FieldSeparator = "\uE02F";

enum class MemoLayout {
  kShort,  // 10 fields, no VAT rate
  kLong,   // 11 fields
};

// The layout a window writes: long when the host is V17 or its settings file names V16.
inline MemoLayout MemoLayoutFor(bool host_is_v17, bool ini_says_v16) {
  return host_is_v17 || ini_says_v16 ? MemoLayout::kLong : MemoLayout::kShort;
}

// Line kinds of field 1.
inline constexpr std::string_view kMemoResourceLine = "1";   // a resource a quota consumes
inline constexpr std::string_view kMemoComponentLine = "2";  // a component of that resource
// An item's analysis line leaves field 1 empty.

// One line of the memo, its fields by name in the order of the long layout.
struct MaterialMemoLine {
  std::string line_kind;        // 1: kMemoResourceLine, kMemoComponentLine, or empty (analysis)
  std::string code;             // 2: 编号 of the resource in 工料机
  std::string name;             // 3
  std::string unit;             // 4
  std::string base_price;       // 5: the price the exports write
  std::string price;            // 6: the analysis price; empty on quota lines
  std::string vat_rate;         // 7: long layout only
  std::string quantity;         // 8: consumption per unit of the quota or the item
  std::string three_materials;  // 9: 三材 class
  std::string supplier;         // 10: 供应方
  std::string kind;  // 11: the resource's Mark (人工, 材料, 机械, 主材, 设备, 机材, 费用 ...)

  // The fields joined by FieldSeparator in the layout, without a line break.
  std::string Encode(MemoLayout layout) const;
  // As Encode, appended to the text.
  void EncodeInto(MemoLayout layout, std::string& text) const;
  // A line of 11 fields (long) or 10 fields (short, VAT rate read as empty); nullopt for any other
  // number of fields. A trailing CR is not part of the line.
  static std::optional<MaterialMemoLine> Decode(std::string_view line);

  bool operator==(const MaterialMemoLine&) const = default;
};

// How a memo puts its lines together: a quota's consumption memo has a CR LF between lines; an
// item's analysis memo has a CR LF after every line, the last one too.
enum class MemoBreaks { kBetweenLines, kAfterEveryLine };

// Appends encoded lines to a memo text.
class MaterialMemoWriter {
 public:
  MaterialMemoWriter(MemoLayout layout, MemoBreaks breaks) : layout_(layout), breaks_(breaks) {}

  void Add(const MaterialMemoLine& line);
  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }

 private:
  MemoLayout layout_;
  MemoBreaks breaks_;
  std::string text_;
};

// The lines of a memo that decode (split at CR LF, CR or LF; empty lines and lines of another field
// count are skipped), in order.
std::vector<MaterialMemoLine> DecodeMaterialMemo(std::string_view memo);
