// The columns of the browse windows' grids (the national window differs in nine of them) and the
// grids' drawing rules.
#include <initializer_list>

#include "browse/browse_window.h"
#include "browse/draw_rules.h"

namespace browse {

namespace {

using platform::forms::Alignment;

// One grid column as the tables below write it. The defaults let an entry stop after its width:
// {"单位", "", 55} is a left-aligned column that is not read-only and is headed by its field name.
struct Column {
  const char* field;
  const char* title;  // empty: the field name
  int width;
  Alignment alignment = Alignment::kLeft;
  bool read_only = false;
};

constexpr int kStandardWidth = 64;
constexpr Alignment L = Alignment::kLeft;
constexpr Alignment C = Alignment::kCenter;
constexpr Alignment R = Alignment::kRight;

// Replaces the columns of the grid: the old ones are cleared first, so a second call for the same
// grid does not append to the first. SetNationalColumns relies on this when it sets grids that
// SetRegionalColumns has just set.
void SetColumns(platform::forms::Grid& grid, std::initializer_list<Column> columns) {
  grid.ClearColumns();
  for (const Column& c : columns) grid.AddColumn(c.field, c.title, c.width, c.alignment, c.read_only);
}

// The bill grids of 分部分项 and 单价措施; 主要清单 shows them without 主要清单, 管理费费率 and 利润费率.
void SetBillColumns(platform::forms::Grid& grid, bool main_items) {
  // The order of the list is the order on screen. The list holds 28 columns; a main-items grid
  // gets 25 of them, because three are passed over in the loop.
  grid.ClearColumns();
  const std::initializer_list<Column> columns{
      {"OO", "序号", 40, C, true}, {"Mark", "标志", 40},       {"编号", "", 110},        {"名称", "", 400},
      {"单位", "", 55},            {"工程量", "", 80, R},     {"主要清单", "", 66},     {"取费标准ID", "", 77, C},
      {"综合单价", "", 90, R, true}, {"综合合价", "", 90, R}, {"人工单价", "", 90, L, true},
      {"材料单价", "", 90},        {"机械单价", "", 90},      {"主材单价", "", 90},     {"设备单价", "", 90},
      {"管理费", "", 90},          {"利润", "", 90},          {"管理费费率", "", 90, R}, {"利润费率", "", 90, R},
      {"暂估材料单价", "", 90},    {"最低限价", "", 90},      {"最高限价", "", 90},     {"人工基价", "", 90, R},
      {"材料基价", "", 90, R},     {"机械基价", "", 90, R},   {"主材基价", "", 90, R},  {"设备基价", "", 90, R},
      {"备注", "", 60}};
  for (const Column& c : columns) {
    // As string_view the names are compared by their characters; comparing the const char* with a
    // literal would compare addresses.
    const std::string_view field = c.field;
    if (main_items && (field == "主要清单" || field == "管理费费率" || field == "利润费率")) continue;
    grid.AddColumn(c.field, c.title, c.width, c.alignment, c.read_only);
  }
}

// The columns over 承包人材料_信息差额 and over 承包人材料_价格指数.
const std::initializer_list<Column> kPriceInformationColumns{
    {"序号", "", 70},       {"编码", "", 110},          {"名称", "", 300},           {"规格", "", 50},
    {"单位", "", 40},       {"数量", "", 86, R},        {"风险系数", "", 80, R},     {"基准单价", "", 100, R},
    {"投标单价", "", 100, R}, {"发包人确认单价", "", 116, R}, {"合计价差", "", 80, R}, {"备注", "", 150}};
// The braces' array lives as long as this namespace-scope list. Passing the list to SetColumns
// copies no elements, so the lists have to stay named objects that outlive the call.
const std::initializer_list<Column> kPriceIndexColumns{
    {"序号", "", 70},         {"编码", "", 110},             {"名称", "", 300},             {"规格", "", 50},
    {"变值权重", "", 80, R},  {"基本价格指数", "", 110, R},  {"现行价格指数", "", 110, R},  {"备注", "", 150}};

}  // namespace

// One grid serves two tables of different shape, so its columns have to be set to match the table
// it is about to show: 12 columns for true, 8 for false. The query itself is not touched here.
void BrowseWindow::SetContractorColumns(bool price_information) {
  SetColumns(DBGridEhCbrCl, price_information ? kPriceInformationColumns : kPriceIndexColumns);
}

// Sets every grid, the detail grids included. It is the complete set for the regional window and
// the base for the national one, so a change here also reaches the national window for each grid
// that SetNationalColumns does not set again.
void BrowseWindow::SetRegionalColumns() {
  SetContractorColumns(true);
  SetColumns(DBGridEhQfstd, {{"取费标准ID", "", 116, C, true}, {"取费标准名称", "", 485}, {"定额库号", "", 135},
                             {"是否默认取费", "", 100}});
  SetColumns(DBGridEhQf, {{"序号", "", 60, L, true}, {"费用代码", "", 80}, {"费用名称", "", 300},
                          {"计算基数", "", 110, R}, {"费率", "", 60, R}, {"金额", "", 110, R, true},
                          {"费用类别", "", 66, C}, {"计算基础", "", 100}, {"备注", "", 60}});
  SetBillColumns(DBGridEhFb, false);
  SetBillColumns(DBGridEhCs, false);
  SetBillColumns(DBGridEhZyXm, true);
  SetColumns(DBGridEhQtcs, {{"序号", "", 110, L, true}, {"名称", "", 300}, {"单位", "", 60}, {"计算基数", "", 100},
                            {"费率", "", 60, R}, {"合价", "", 100, L, true}, {"费用类别", "", 66, C},
                            {"费用代号", "", 80}, {"计算基础", "", 118}, {"备注", "", 100}});
  SetColumns(DBGridEhQt, {{"序号", "", 60, L, true}, {"名称", "", 300}, {"单位", "", 60}, {"费用代号", "", 80},
                          {"计算基础", "", 91}, {"计算基数", "", 100}, {"费率", "", 60, R},
                          {"合价", "", 100, L, true}, {"费用类别", "", 66, C}, {"备注", "", 100}});
  SetColumns(DBGridEhJrg, {{"编码", "", 89, L, true}, {"名称", "", 340}, {"单位", "", kStandardWidth},
                           {"单价", "", 86}, {"工程量", "", 102}, {"合价", "", 102, L, true}, {"费用类别", "", 66},
                           {"备注", "", 100}});
  // Where the title differs from the field, the second text is only the heading: 预算单价 is shown as
  // 单价, but the value is still read by the field name 预算单价.
  SetColumns(DBGridEhCl, {{"编号", "", 110}, {"名称", "", 300}, {"规格", "", 50}, {"单位", "", 40},
                          {"数量", "", 86, R}, {"基价", "", 100, R, true}, {"预算单价", "单价", 100, R},
                          {"增值税率", "", kStandardWidth, R}, {"含税单价", "", 100, R}, {"合价", "", 100, R},
                          {"供应方", "", 61}, {"主要材料", "", 65}, {"暂估价材料", "", 76},
                          {"工料类型", "", kStandardWidth}, {"标准编码", "", kStandardWidth}, {"定额库编号", "", 78},
                          {"对应甲方指定评标材料编码", "对应甲方评标材料", 126},
                          {"对应甲方指定暂估价材料编码", "对应甲方暂估价材料", 136}});
  SetColumns(DBGridEhPbCl, {{"编码", "", 110}, {"名称", "", 300}, {"规格", "", 50}, {"单位", "", 40},
                            {"控制单价", "", 100, R}, {"工料类型", "", 70, C}, {"备注", "", 147}});
  SetColumns(DBGridEhZgCl, {{"编码", "", 110}, {"名称", "", 300}, {"规格", "", 50}, {"单位", "", 40},
                            {"单价", "", 100, R}, {"确认单价", "", 100, R}, {"暂估数量", "", 68, R},
                            {"确认数量", "", 68, R}, {"暂估合价", "", 100, R}, {"确认合价", "", 100, R},
                            {"单价差额", "", kStandardWidth, R}, {"合价差额", "", kStandardWidth, R}, {"备注", "", 147}});
  SetColumns(DBGridEhFbrCl, {{"序号", "", 70}, {"编码", "", 110}, {"名称", "", 300}, {"规格", "", 50},
                             {"单位", "", 40}, {"单价", "", 100, R}, {"数量", "", 86, R}, {"交货方式", "", 95},
                             {"送达地点", "", 106}, {"备注", "", 147}});
  // Both grids show name and value pairs, one property to a row, with the name read-only. The 定额信息
  // detail grids further down use the same two columns.
  for (platform::forms::Grid* grid : {&DBGridEhXmInfo, &DBGridEhQtXx}) {
    SetColumns(*grid, {{"属性名称", "", 206, L, true}, {"属性值", "", 558}});
  }
  SetColumns(DBGridEhXmfy, {{"序号", "", 84, L, true}, {"工程名称", "", 400}, {"建筑面积", "", 68, R},
                            {"总造价", "", 120, R}, {"安全文明施工费", "", 105, R}, {"建安劳保费", "", 105, R},
                            {"暂估合价", "", 105, R}, {"定额库编号", "", 82}, {"清单规范", "", 72}});
  for (platform::forms::Grid* grid : {&DBGridEhGljFb, &DBGridEhGljCs, &DBGridEhGljZyXm}) {
    SetColumns(*grid, {{"编号", "工料机编码", 100}, {"名称", "工料机名称", 260}, {"单位", "", 50}, {"数量", "", 90, R},
                       {"单价", "", 90, R}, {"金额", "", 100, R}});
  }
  for (platform::forms::Grid* grid : {&DBGridEhDeFFb, &DBGridEhDeFCs}) {
    SetColumns(*grid, {{"属性名称", "", 206, L, true}, {"属性值", "", 558}});
  }
  // These three show consumption, so the field 数量 is headed 消耗量 here, while the analysis grids
  // above keep it under its own name.
  for (platform::forms::Grid* grid : {&DBGridEhXxlFb, &DBGridEhXxlCs, &DBGridEhCld}) {
    SetColumns(*grid, {{"编号", "工料机编码", 120}, {"供应方", "", 73}, {"数量", "消耗量", 90, R}});
  }
  SetColumns(DBGridEhZyXmDe, {{"Mark", "标志", 40}, {"编号", "", 110}, {"名称", "", 400}, {"单位", "", 55},
                              {"工程量", "", 80, R}});
  SetColumns(DBGridEhQtFy, {{"项目名称", "", 115, L, true}, {"工作内容", "", 278}, {"单位", "", 70},
                            {"工程量", "", 86, R}, {"单价", "", 100, R}, {"合价", "", 100, R}, {"说明", "", 120}});
}

namespace {

// The national bill grids: 专业类别 in place of the fee standard, the parts of 综合合价 under one heading.
void SetNationalBillColumns(platform::forms::Grid& grid, bool main_items) {
  // The counterpart of SetBillColumns with 20 columns. A title such as "综合合价|人工费" holds the shared
  // heading before the bar and the column's own heading after it; the columns under one heading
  // have to stay next to each other in this list.
  grid.ClearColumns();
  const std::initializer_list<Column> columns{
      {"OO", "序号", 40, C, true},  {"Mark", "标志", 40},     {"编号", "", 110},        {"名称", "", 400},
      {"单位", "", 55},             {"工程量", "", 80, R},    {"主要清单", "", 66},     {"专业类别", "", 77, C},
      {"综合单价", "", 90, R, true}, {"综合合价", "", 90, R},
      {"人工费", "综合合价|人工费", 90, L, true},            {"材料费", "综合合价|材料费", 90},
      {"机械费", "综合合价|机械费", 90},                     {"主材设备费", "综合合价|主材设备费", 90},
      {"管理费", "综合合价|管理费", 90},                     {"利润", "综合合价|利润", 90},
      {"暂估价", "综合合价|暂估价", 90},                     {"最低限价", "", 90},
      {"最高限价", "", 90},                                  {"备注", "", 60}};
  for (const Column& c : columns) {
    // One column is left out for the main items, against three in the regional list: this list has
    // no 管理费费率 or 利润费率 to leave out, so a main-items grid gets 19 columns.
    if (main_items && std::string_view(c.field) == "主要清单") continue;
    grid.AddColumn(c.field, c.title, c.width, c.alignment, c.read_only);
  }
}

}  // namespace

// Begins with the regional columns and then replaces those of the grids named below. The order
// matters: the regional call made last would overwrite the national columns. Grids not named here,
// such as DBGridEhQt, DBGridEhJrg and DBGridEhZgCl, keep the regional ones.
void BrowseWindow::SetNationalColumns() {
  SetRegionalColumns();
  // The serial column reads the field Sort and only its heading says 序号; the regional grid reads a
  // field of that name.
  SetColumns(DBGridEhQf, {{"Sort", "序号", 60, C, true}, {"费用代码", "", 80}, {"费用名称", "", 300},
                          {"计算基数", "", 110, R}, {"费率", "", 60, R}, {"金额", "", 110, R, true},
                          {"费用类别", "", 66, C}, {"计算基础", "", 100}, {"备注", "", 110}});
  SetNationalBillColumns(DBGridEhFb, false);
  SetNationalBillColumns(DBGridEhCs, false);
  SetNationalBillColumns(DBGridEhZyXm, true);
  // The first detail page holds a price build-up here (base, rate, amount) instead of consumed
  // items, matching DetailKind::kUnitPriceBuildup in DetailColumnsOf. These fields have to agree
  // with those that kind fills.
  for (platform::forms::Grid* grid : {&DBGridEhGljFb, &DBGridEhGljCs, &DBGridEhGljZyXm}) {
    SetColumns(*grid, {{"名称", "工料机名称", 150}, {"计算基数", "", 150}, {"费率", "", 50}, {"金额", "", 100, R},
                       {"费用代号", "", 90}, {"备注", "", 200}});
  }
  for (platform::forms::Grid* grid : {&DBGridEhXxlFb, &DBGridEhXxlCs}) {
    SetColumns(*grid, {{"编号", "工料机编码", 120}, {"数量", "消耗量", 90, R}, {"不计价材料", "", 90, C}});
  }
  // Set apart from the two grids above because its last column is 95 wide and left-aligned, not 90
  // and centred.
  SetColumns(DBGridEhCld, {{"编号", "工料机编码", 120}, {"数量", "消耗量", 90, R}, {"不计价材料", "", 95}});
  SetColumns(DBGridEhQtcs, {{"序号", "", 110, L, true}, {"名称", "", 300}, {"单位", "", 60}, {"计算基数", "", 100},
                            {"费率", "", 60, R}, {"合价", "", 100, L, true}, {"专业类别", "", 80}, {"备注", "", 100}});
  // Two price fields go under the regional headings: 含税编制价 is shown as 含税单价 and 除税编制价合价 as 合价.
  // Code that looks up a column has to use the field, since the same heading stands for another
  // field in the regional window.
  SetColumns(DBGridEhCl, {{"编号", "", 110}, {"名称", "", 300}, {"规格", "", 50}, {"单位", "", 40},
                          {"数量", "", 86, R}, {"预算单价", "单价", 100, R}, {"增值税率", "", kStandardWidth, R},
                          {"含税编制价", "含税单价", 100, R}, {"除税编制价合价", "合价", 100, R}, {"供应方", "", 61},
                          {"主要材料", "", 65}, {"暂估价材料", "", 83}, {"工料类型", "", kStandardWidth},
                          {"工料机归属", "", kStandardWidth}});
  SetColumns(DBGridEhPbCl, {{"编码", "", 110}, {"名称", "", 300}, {"规格", "", 50}, {"单位", "", 40},
                            {"控制单价", "单价", 100, R}, {"最高限价", "", 100}, {"控制价", "", 100, R},
                            {"备注", "", 147}});
  SetColumns(DBGridEhXmfy, {{"序号", "", 84, L, true}, {"工程名称", "", 400}, {"建筑面积", "", 68, R},
                            {"总造价", "", 120, R}, {"分部分项工程费", "其中(元)|分部分项合计", 120, R},
                            {"措施项目费", "其中(元)|措施项目合计", 120, R},
                            {"其他项目费", "其中(元)|其他项目合计", 120, R},
                            {"安全文明施工费", "其中(元)|安全文明施工费", 105, R}, {"规费", "其中(元)|规费", 120, R},
                            {"税金", "其中(元)|税金", 120, R}, {"专业类别", "", 82},
                            {"占整个项目比例", "占总造价比例(%)", 80, R}});
}

// The constructor calls this once, when the grids exist and standard_ is set. Columns come first,
// then the drawing rules. A standard other than kRegional takes the national branch.
void BrowseWindow::SetUpGrids() {
  const WindowStandard standard = standard_.window;
  if (standard == WindowStandard::kRegional) {
    SetRegionalColumns();
    // The national 单项工程汇总 is drawn by the grid alone.
    AttachGridRules(DBGridEhXmfy, GridRules::kProjectSummary, standard);
  } else {
    SetNationalColumns();
  }
  // DBGridEhQtXx has the same two columns as this grid but gets no rules here.
  AttachGridRules(DBGridEhXmInfo, GridRules::kProjectInfo, standard);
  for (platform::forms::Grid* grid : {&DBGridEhFb, &DBGridEhCs, &DBGridEhZyXm}) {
    AttachGridRules(*grid, GridRules::kBill, standard);
  }
  // Like the bill grids, these two get their rules in both windows; the standard is passed along
  // so that one rule set can tell the windows apart.
  AttachGridRules(DBGridEhQf, GridRules::kFeeSummary, standard);
  AttachGridRules(DBGridEhQt, GridRules::kOtherItems, standard);
}

}  // namespace browse
