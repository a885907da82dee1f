// The engine behind every indicator list: a table of rows (element, key prefix, the variant of the
// unit it belongs to) and the shape shared by the list's rows (attribute, key suffix, value form). Each
// row that applies to the unit appends its element, in table order, and sets its attributes, in shape
// order, from the unit's indicator values.
#pragma once

#include <span>
#include <string_view>

#include "indicators/indicator_unit.h"
#include "platform/xml.h"

namespace indicators {

enum class ValueForm { kPlain, kPercent };

// Which units a row of a list is written for.
enum class Variant {
  kAlways,
  kSimpleTax,         // TaxMethodSuffix contains 简易
  kGeneralTax,        // any other suffix, the empty one included
  kInstall2015,       // the quota rule is exactly 安装2015
  kNotInstall2015,    // any other rule
};

struct ListAttribute {
  constexpr ListAttribute(std::string_view name, std::string_view key_suffix, ValueForm form = ValueForm::kPlain)
      : name(name), key_suffix(key_suffix), form(form) {}

  std::string_view name;        // the attribute
  std::string_view key_suffix;  // appended to the row's key prefix
  ValueForm form;
};

struct ListRow {
  constexpr ListRow(std::string_view element, std::string_view key_prefix, Variant variant = Variant::kAlways)
      : element(element), key_prefix(key_prefix), variant(variant) {}

  std::string_view element;
  std::string_view key_prefix;  // e.g. "sZj", "A20_", "Zy27_"
  Variant variant;
};

// A list as a whole: its rows and shape, and whether the mapping's resource section (指标_工料表) or its
// cost section (指标_造价表) feeds its keys.
struct IndicatorList {
  std::span<const ListRow> rows;
  std::span<const ListAttribute> shape;
  bool resource = false;
};

bool Applies(Variant variant, const IndicatorUnit& unit);

// Appends the rows of the table that apply to the unit to `list`, each with the shape's attributes.
void WriteIndicatorList(platform::xml::Node list, std::span<const ListRow> rows,
                        std::span<const ListAttribute> shape, const IndicatorUnit& unit);

// The thirteen cost lines of 单位工程经济指标 (税金 or 增值税 by the tax method) that the building,
// municipal and landscaping families write.
std::span<const ListRow> UnitCostLines();

// Shapes shared by the families.
// 金额, 单方造价, 占总造价比例 (percent form) from the prefix + 1, 2, 3.
std::span<const ListAttribute> CostLineShape();
// 分项造价, 单方造价, 占总造价比例 (percent form) from the prefix + 1, 2, 3.
std::span<const ListAttribute> DivisionShape();

}  // namespace indicators
