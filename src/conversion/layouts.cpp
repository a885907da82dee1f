/*
 * Holds the column lists of the upgraded unit tables as constant data and derives the variants
 * without 定额专业 from them. The quantity and bill layouts are each written once in full, and a
 * filter copies them with or without that column, so the two variants cannot drift apart. The
 * resources layout has no such variant and is handed out directly. The order of the entries is the
 * column order, so moving a line changes the layout.
 */
#include "conversion/layouts.h"

namespace conversion {

namespace {

// Built on the first call and kept for the life of the program, so the reference stays valid.
// Quantities are declared as TEXT(12), while prices and sums are REAL.
const std::vector<LayoutColumn>& FullQuantityLayout() {
  static const std::vector<LayoutColumn> columns = {
      {"Sort", "REAL"},          {"OO", "INTEGER"},         {"编号", "TEXT(50)"},
      {"名称", "TEXT(250)"},     {"单位", "TEXT(20)"},      {"工程量", "TEXT(12)"},
      {"标准单位", "TEXT(20)"},  {"标准工程量", "TEXT(12)"}, {"结算工程量", "TEXT(12)"},
      {"附注信息", "TEXT(60)"},  {"经济指标量", "TEXT(30)"}, {"经济指标分部", "TEXT(30)"},
      {"基价", "REAL"},          {"人工费", "REAL"},        {"材料费", "REAL"},
      {"机械费", "REAL"},        {"主材费", "REAL"},        {"设备费", "REAL"},
      {"定额人工费", "REAL"},    {"定额材料费", "REAL"},    {"定额机械费", "REAL"},
      {"定额专业", "TEXT(30)"},  {"材料", "TEXT"},          {"公式", "TEXT"},
      {"调整", "TEXT"},          {"换算信息", "TEXT"},      {"取费信息", "TEXT(20)"},
      {"索引编号", "TEXT(16)"},  {"汇总_综合单价", "REAL"}, {"汇总_综合合价", "REAL"},
      {"汇总_人工费", "REAL"},   {"汇总_材料费", "REAL"},   {"汇总_机械费", "REAL"},
      {"汇总_管理费", "REAL"},   {"汇总_利润", "REAL"},     {"汇总_暂估价", "REAL"},
      {"Mark", "TEXT(4)"},       {"KEY", "INTEGER"},        {"Parent", "INTEGER"}};
  return columns;
}

// The quantity layout's 39 columns appear here in the same order and with the same types, with 17
// more set between them, which makes 56. The first 22 positions agree; after them 工作内容 comes in,
// so 材料 is at 24 here and at 23 there. A change to a shared column has to be made in both lists.
const std::vector<LayoutColumn>& FullBillLayout() {
  static const std::vector<LayoutColumn> columns = {
      {"Sort", "REAL"},           {"OO", "INTEGER"},          {"编号", "TEXT(50)"},
      {"名称", "TEXT(250)"},      {"单位", "TEXT(20)"},       {"工程量", "TEXT(12)"},
      {"标准单位", "TEXT(20)"},   {"标准工程量", "TEXT(12)"}, {"结算工程量", "TEXT(12)"},
      {"附注信息", "TEXT(60)"},   {"经济指标量", "TEXT(30)"}, {"经济指标分部", "TEXT(30)"},
      {"基价", "REAL"},           {"人工费", "REAL"},         {"材料费", "REAL"},
      {"机械费", "REAL"},         {"主材费", "REAL"},         {"设备费", "REAL"},
      {"定额人工费", "REAL"},     {"定额材料费", "REAL"},     {"定额机械费", "REAL"},
      {"定额专业", "TEXT(30)"},   {"工作内容", "TEXT"},       {"材料", "TEXT"},
      {"公式", "TEXT"},           {"调整", "TEXT"},           {"备注", "TEXT"},
      {"算式工程量", "TEXT"},     {"换算信息", "TEXT"},       {"取费信息", "TEXT(20)"},
      {"索引编号", "TEXT(16)"},   {"超高编号", "TEXT(20)"},   {"控制价", "REAL"},
      {"控制价比例", "TEXT(10)"}, {"汇总_综合单价", "REAL"},  {"汇总_综合合价", "REAL"},
      {"汇总_人工费", "REAL"},    {"汇总_材料费", "REAL"},    {"汇总_机械费", "REAL"},
      {"汇总_管理费", "REAL"},    {"汇总_利润", "REAL"},      {"汇总_暂估价", "REAL"},
      {"结算_投标量", "TEXT(12)"}, {"结算_投标单价", "REAL"},  {"结算_投标合价", "REAL"},
      {"审计_结算量", "TEXT(12)"}, {"审计_结算单价", "REAL"},  {"审计_结算合价", "REAL"},
      {"审计_核减金额", "REAL"},  {"计量_当前期", "TEXT(12)"}, {"计量_结算期", "TEXT(12)"},
      {"计量_进度期", "TEXT"},    {"清单单价打印", "TEXT(1)"}, {"Mark", "TEXT(4)"},
      {"KEY", "INTEGER"},         {"Parent", "INTEGER"}};
  return columns;
}

// Copies the list in order and leaves the shared original untouched. When 定额专业 is dropped, the
// columns after it move up by one: 材料 takes position 22 in the quantity layout, 工作内容 in the bill
// layout.
std::vector<LayoutColumn> Without(const std::vector<LayoutColumn>& full, bool with_specialty) {
  std::vector<LayoutColumn> columns;
  for (const LayoutColumn& column : full)
    if (with_specialty || column.name != kSpecialtyColumn) columns.push_back(column);
  return columns;
}

}  // namespace

// Widths differ from the other two layouts for columns of the same name: 编号 is TEXT(20) here
// against TEXT(50), 名称 TEXT(60) against TEXT(250). 数量 is REAL, unlike the text quantities there.
const std::vector<LayoutColumn>& ResourceTableLayout() {
  static const std::vector<LayoutColumn> columns = {
      {"Sort", "REAL"},           {"输出", "BOOLEAN"},          {"编号", "TEXT(20)"},
      {"名称", "TEXT(60)"},       {"单位", "TEXT(20)"},         {"基价", "REAL"},
      {"信息价", "REAL"},         {"数量", "REAL"},             {"三材", "TEXT(20)"},
      {"供应方", "TEXT(8)"},      {"Mark", "TEXT(8)"},          {"预算单价", "REAL"},
      {"控制价", "REAL"},         {"风险系数", "REAL"},         {"增值税率", "REAL"},
      {"含税价", "REAL"},         {"差价", "REAL"},             {"差价百分比", "TEXT(10)"},
      {"价差", "REAL"},           {"暂估价差", "REAL"},         {"合价", "REAL"},
      {"定额合价", "REAL"},       {"权重百分比", "TEXT(10)"},   {"甲评", "BOOLEAN"},
      {"配比机械分析", "TEXT(4)"}, {"结算_投标数量", "REAL"},    {"结算_投标信息价", "REAL"},
      {"结算_投标预算单价", "REAL"}, {"结算_投标合价", "REAL"},  {"审计_结算数量", "REAL"},
      {"审计_结算信息价", "REAL"}, {"审计_结算预算单价", "REAL"}, {"审计_结算合价", "REAL"},
      {"审计_核减金额", "REAL"},  {"交货方式", "TEXT(50)"},     {"送达地点", "TEXT(50)"},
      {"关联", "TEXT(10)"},       {"备注", "TEXT"},             {"序号", "REAL"}};
  return columns;
}

// Returned by value, since the list is put together anew on each call.
std::vector<LayoutColumn> QuantityTableLayout(bool with_specialty) {
  return Without(FullQuantityLayout(), with_specialty);
}

std::vector<LayoutColumn> BillTableLayout(bool with_specialty) { return Without(FullBillLayout(), with_specialty); }

}  // namespace conversion
