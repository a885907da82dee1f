/*
 * Supplies fixed texts for cells of a unit's overview-and-features sheet, held as one constant
 * table searched by sheet name and key together. PlantedValue in unit_sheets.cpp asks for them
 * once the unit's ini has given nothing for a row, and picks its own fallback when the answer is
 * empty. Nothing here changes at run time, so calls may come in any order.
 */
#include "hostgen/recalc/unit_sheet_values.h"

namespace hostgen {

namespace {

struct TypedValue {
  std::string_view sheet_name;
  std::string_view key;
  // Either the text to show or the marker kUnitAreaValue, which the caller must swap for the
  // unit's area: "3260.50㎡" is shown as 3260.50.
  std::string_view value;
};

constexpr std::string_view kBuilding = "土建工程概况和特征表";
constexpr std::string_view kInstallation = "安装工程概况和特征表";
// This name is the start of kRoad2014's, so the two sheets stay apart only while names are
// compared whole. The widths of each agree with 人行道 counted twice: 16+2×5+4=30 and 14+2×4+2=24.
constexpr std::string_view kRoad2007 = "市政道路工程概况和特征表";
constexpr std::string_view kRoad2014 = "市政道路工程概况和特征表14";
constexpr std::string_view kLandscape = "园林绿化工程概况和特征表";
constexpr std::string_view kPriceSource = "《广西建设工程造价信息》南宁市2024年第2期";

// Numbers are typed with their units left to the keys ("总长(公里)"), as the indicators read a
// leading number of them.
constexpr TypedValue kTypedValues[] = {
    // The sample's school building: five storeys above ground (its notes say so), none below, all its
    // area above ground.
    {kBuilding, "地上建筑面积", kUnitAreaValue},
    {kBuilding, "地下建筑面积", "0"},
    {kBuilding, "地上层数", "5"},
    {kBuilding, "地下层数", "0"},
    {kBuilding, "檐口高度", "19.80"},
    {kBuilding, "地下室层高", "0"},
    {kBuilding, "首层层高", "4.20"},
    {kBuilding, "标准层层高", "3.90"},
    {kInstallation, "建筑高度", "19.80"},
    {kRoad2007, "联系人", "李建国"},
    {kRoad2007, "联系电话", "0771-5561234"},
    {kRoad2007, "代理单位", "广西某工程造价咨询有限公司"},
    {kRoad2007, "材料价格来源", kPriceSource},
    {kRoad2007, "工作内容", "道路、排水、交通设施及路灯工程"},
    {kRoad2007, "其他包括", "施工护栏及临时便道"},
    {kRoad2007, "总长(公里)", "1.25"},
    {kRoad2007, "路幅宽度(m)", "30"},
    {kRoad2007, "行车道宽度(m)", "16"},
    {kRoad2007, "人行道宽度(m)", "5"},
    {kRoad2007, "分隔带宽度(m)", "4"},
    {kRoad2007, "道路结构层", "4cm细粒式沥青砼+6cm中粒式沥青砼+36cm水泥稳定碎石"},
    {kRoad2007, "是否使用商品混凝土", "是"},
    {kRoad2014, "材料价格来源", kPriceSource},
    {kRoad2014, "总长(公里)", "0.86"},
    {kRoad2014, "路幅宽度(m)", "24"},
    {kRoad2014, "行车道宽度(m)", "14"},
    {kRoad2014, "人行道宽度(m)", "4"},
    {kRoad2014, "分隔带宽度(m)", "2"},
    {kRoad2014, "道路面层", "沥青混凝土面层"},
    {kRoad2014, "道路基层", "水泥稳定碎石基层"},
    {kRoad2014, "排水管道", "HDPE双壁波纹管DN400～DN800"},
    {kLandscape, "材料价格来源", kPriceSource},
    {kLandscape, "种植面积", "12500"},
    {kLandscape, "主要乔木品种", "小叶榕、香樟、桂花"},
    {kLandscape, "主要灌木品种", "红花檵木、黄金叶"},
    {kLandscape, "草皮品种", "台湾草"},
    {kLandscape, "园路铺装面积(m2)", "3200"},
    {kLandscape, "铺装材料品种", "透水砖、芝麻灰花岗岩"},
    {kLandscape, "行车道面积(m2)", "1800"},
    {kLandscape, "行车道类型", "沥青混凝土"},
    {kLandscape, "享、廊建筑面积(m2)", "120"},
    {kLandscape, "结构类型", "钢筋混凝土框架"},
    {kLandscape, "装饰类型", "仿木纹涂料"},
};

}  // namespace

std::string_view TypedSheetValue(std::string_view sheet_name, std::string_view key) {
  // The first match wins, so a second entry for the same sheet and key would never be reached.
  for (const TypedValue& typed : kTypedValues)
    if (typed.sheet_name == sheet_name && typed.key == key) return typed.value;
  // Empty means no entry; a typed "0" is a real value and is returned above.
  return {};
}

}  // namespace hostgen
