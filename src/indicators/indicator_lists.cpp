/*
 * Turns tables of rows and attributes into XML elements. For each row WriteIndicatorList first
 * asks Applies whether the unit takes it, then joins row prefix and attribute suffix into the key
 * of each value. The cost lines and the two shapes are handed out as views of constant arrays.
 */
#include "indicators/indicator_lists.h"

#include <string>

namespace indicators {

namespace {

constexpr ListAttribute kCostLineShape[] = {
    {"金额", "1"}, {"单方造价", "2"}, {"占总造价比例", "3", ValueForm::kPercent}};
constexpr ListAttribute kDivisionShape[] = {
    {"分项造价", "1"}, {"单方造价", "2"}, {"占总造价比例", "3", ValueForm::kPercent}};

// 其中安全防护文明施工措施费 stands beside the others, not under 总价措施项目费.
constexpr ListRow kUnitCostLines[] = {
    {"工程总造价", "sZj"},
    {"分部分项和单价措施项目工程费", "sFbdj"},
    {"总价措施项目费", "sZjcs"},
    {"其他项目费", "sQtxm"},
    {"税前项目费", "sSqxm"},
    {"规费", "sGf"},
    {"税金", "sSj", Variant::kSimpleTax},
    {"增值税", "sZzs", Variant::kGeneralTax},
    {"人工费", "sRgf"},
    {"材料费", "sClf"},
    {"机械费", "sJx"},
    {"管理费", "sGl"},
    {"利润", "sLr"},
    {"其中安全防护文明施工措施费", "sAc"},
};

}  // namespace

std::span<const ListRow> UnitCostLines() { return kUnitCostLines; }

// 税金 and 增值税 test the same condition in opposite senses, so a unit gets exactly one of them: the
// suffix "_简易计税法" gives 税金, an empty suffix 增值税.
bool Applies(Variant variant, const IndicatorUnit& unit) {
  switch (variant) {
    case Variant::kAlways:
      return true;
    case Variant::kSimpleTax:
      return unit.SimpleTax();
    case Variant::kGeneralTax:
      return !unit.SimpleTax();
    case Variant::kInstall2015:
      return unit.IsInstall2015();
    case Variant::kNotInstall2015:
      return !unit.IsInstall2015();
  }
  // Reached only by a value outside the enumeration; such a row is not written.
  return false;
}

void WriteIndicatorList(platform::xml::Node list, std::span<const ListRow> rows,
                        std::span<const ListAttribute> shape, const IndicatorUnit& unit) {
  for (const ListRow& row : rows) {
    // A row that does not apply leaves no element, whereas a row that applies but has no values is
    // still written, with "0" in its attributes.
    if (!Applies(row.variant, unit)) continue;
    platform::xml::Node element = list.AddChild(row.element);
    for (const ListAttribute& attribute : shape) {
      // For example "A20_" and "3" give A20_3, here read in the percent form.
      const std::string key = std::string(row.key_prefix) + std::string(attribute.key_suffix);
      element.SetAttribute(attribute.name, attribute.form == ValueForm::kPercent ? unit.values.Percent(key)
                                                                                  : unit.values.Plain(key));
    }
  }
}

std::span<const ListAttribute> CostLineShape() { return kCostLineShape; }
std::span<const ListAttribute> DivisionShape() { return kDivisionShape; }

}  // namespace indicators
