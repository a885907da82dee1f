/*
 * Builds the whole mapping file in memory as an ordered list of sections and serves it to two
 * uses. WriteMappingFile hands the list to the INI writer, and QuantityDecimalsOf looks units up
 * in the same list, so the decimals the program applies are those the file states. The list mixes
 * fixed tables with entries taken from the catalog and with sections that the indicator and unit
 * sheet code supplies. It is built once, on first use, and shared from then on.
 */
#include "hostgen/install/mapping_file.h"

#include <string>

#include "hostgen/common/catalog.h"
#include "hostgen/recalc/host_recalc_indicators.h"
#include "hostgen/recalc/host_recalc_rows.h"
#include "hostgen/recalc/unit_sheets.h"

namespace hostgen {

namespace {

// Fee standards beyond the catalog's, so that the mapping reads like a full installation.
struct ExtraFeeStandard {
  const char* name;
  // Used in two roles: the value looked up by the standard's name, and the key under which
  // section_name is found.
  const char* unit_price_fee_table;
  const char* specialty_fee_table;
  const char* section_name;
  // Catalog standards have no such field here; they all get kQuotaRuleName instead.
  const char* quota_rule;
};
constexpr ExtraFeeStandard kExtraFeeStandards[] = {
    {"安装工程", "安装工程", "安装工程", "安装工程部分", "安装2013"},
    {"市政工程", "市政工程", "市政工程", "市政工程部分", "市政2014"},
    {"园林绿化工程", "园林工程", "园林绿化工程", "园林绿化工程部分", "园林2013"},
};

// This section and the next are read from the same list with key and value swapped, so they stay
// inverse to each other as long as no two standards share a number or a name. Duplicates are not
// merged. The quota rules of kExtraFeeStandards are not added to either section.
IniSection QuotaNumberToName() {
  IniSection section{"编号与消耗量标准名称对照表", {}};
  for (const auto& standard : QuotaStandards())
    section.entries.push_back({std::string(standard.number), std::string(standard.name)});
  return section;
}

IniSection QuotaNameToNumber() {
  IniSection section{"消耗量标准名称与编号对照表", {}};
  for (const auto& standard : QuotaStandards())
    section.entries.push_back({std::string(standard.name), std::string(standard.number)});
  return section;
}

// The four sections keyed by the fee standard's name or its fee table.
std::vector<IniSection> FeeStandardSections() {
  IniSection unit_price{"取费标准对应岚拓单价取费", {}};
  IniSection specialty{"取费标准对应岚拓取费", {}};
  IniSection quota{"取费标准名称对应岚拓定额", {}};
  IniSection section_names{"岚拓取费对应岚拓段名", {}};
  for (const auto& standard : FeeStandards()) {
    unit_price.entries.push_back({std::string(standard.name), std::string(standard.unit_price_fee_table)});
    specialty.entries.push_back({std::string(standard.name), std::string(standard.specialty_fee_table)});
    quota.entries.push_back({std::string(standard.name), std::string(kQuotaRuleName)});
    // Keyed by the unit price fee table, unlike the three sections above, which are keyed by the
    // standard's name. Two standards sharing a table therefore add the same key twice.
    section_names.entries.push_back(
        {std::string(standard.unit_price_fee_table), std::string(standard.section_name)});
  }
  // The extra standards follow the catalog's in all four sections. For example 园林绿化工程 gives 园林绿化工程
  // -> 园林工程, 园林绿化工程 -> 园林绿化工程 and 园林绿化工程 -> 园林2013, and then 园林工程 -> 园林绿化工程部分.
  for (const auto& standard : kExtraFeeStandards) {
    unit_price.entries.push_back({standard.name, standard.unit_price_fee_table});
    specialty.entries.push_back({standard.name, standard.specialty_fee_table});
    quota.entries.push_back({standard.name, standard.quota_rule});
    section_names.entries.push_back({standard.unit_price_fee_table, standard.section_name});
  }
  return {unit_price, specialty, quota, section_names};
}

// Sections that differ by tax method: the name followed by "_一般计税法" or "_简易计税法".
std::vector<IniSection> TaxMethodSections(const std::string& suffix, bool general) {
  IniSection standards{"岚拓取费对应标准" + suffix, {}};
  // One counter runs through both loops, so the extra standards continue the catalog's numbering:
  // after two catalog standards they would get 3, 4 and 5. The number is part of the value, as in
  // "3=安装工程", so the value itself contains an equals sign. Both tax methods number the standards
  // alike, because the lists are walked in the same order.
  int number = 1;
  for (const auto& standard : FeeStandards())
    standards.entries.push_back({std::string(standard.specialty_fee_table),
                                 std::to_string(number++) + "=" + std::string(standard.name)});
  for (const auto& standard : kExtraFeeStandards)
    standards.entries.push_back(
        {standard.specialty_fee_table, std::to_string(number++) + "=" + standard.name});

  IniSection variables{"费用变量表" + suffix,
                       {{"分部分项工程费", "FBFXHJ"},
                        {"单价措施项目费", "DJCSHJ"},
                        {"总价措施项目费", "ZJCSHJ"},
                        {"其他项目费", "QTXMHJ"},
                        {"税前项目费", "SQXMHJ"},
                        {"规费", "GF"},
                        {"人工费", "RGF"},
                        {"机械费", "JXF"},
                        {"分部分项人工费+单价措施人工费", "FBFXRGF+DJCSRGF"}}};
  // Exactly one VAT variable is added, and here both the key and the value depend on the method.
  // The suffix and the flag are separate arguments, so a caller has to pass a matching pair.
  if (general)
    variables.entries.push_back({"增值税", "ZZS"});
  else
    variables.entries.push_back({"增值税(简易计税)", "ZZSJY"});

  // Unlike in the variables, the key 增值税 is the same for both methods and only its code changes, F
  // or FJ.
  IniSection codes{"费用代号" + suffix,
                   {{"其他措施", "QTCS"},
                    {"其他项目", "QTXM"},
                    {"分部分项工程费", "A"},
                    {"措施项目费", "B"},
                    {"其他项目费", "C"},
                    {"税前项目费", "D"},
                    {"规费", "E"},
                    {"增值税", general ? "F" : "FJ"},
                    {"工程总造价", "G"}}};
  return {standards, variables, codes};
}

// The order of the push_back calls is the order of the sections in the file. The three sections of
// the general method come as a block before the three of the simplified one.
std::vector<IniSection> Sections() {
  std::vector<IniSection> sections;
  sections.push_back(QuotaNumberToName());
  sections.push_back(QuotaNameToNumber());
  // The loop keeps the returned temporary vector alive until it ends, so its elements can be moved
  // out instead of copied.
  for (auto& section : FeeStandardSections()) sections.push_back(std::move(section));
  // The value is a position, column 2 and row 3, and not the text of the notes.
  sections.push_back({"编制说明", {{"编制说明", kNotesCellPosition}}});
  for (auto& section : TaxMethodSections("_一般计税法", true)) sections.push_back(std::move(section));
  for (auto& section : TaxMethodSections("_简易计税法", false)) sections.push_back(std::move(section));
  IniSection categories{"费用对照及使用要求表", {}};
  for (const auto& line : FeeCategories()) categories.entries.push_back({std::string(line.name), std::to_string(line.category)});
  sections.push_back(std::move(categories));
  sections.push_back({"费用标准名称",
                      {{"分部分项工程费", "分部分项工程费"},
                       {"措施项目费", "措施项目费"},
                       {"其他项目费", "其他项目费"},
                       {"税前项目费", "税前项目费"},
                       {"规费", "规费"},
                       {"增值税", "增值税"},
                       {"工程总造价", "工程总造价"}}});
  // Several fees may share a category: all but 安全文明施工费 are in 6, so the category alone does not
  // identify the fee.
  sections.push_back({"措施项目费用类别",
                      {{"安全文明施工费", "5"},
                       {"检验试验配合费", "6"},
                       {"雨季施工增加费", "6"},
                       {"工程定位复测费", "6"},
                       {"脚手架搭拆费", "6"},
                       {"暗室施工增加费", "6"}}});
  // The exchange standard's categories of the host's other-item lines. Both 暂估价 and 材料暂估价 hold
  // the provisional materials, which are priced in the items: category 4, left out of the other
  // items' total.
  sections.push_back({"其他项目费用类别",
                      {{"暂列金额", "1"},
                       {"暂估价", "4"},
                       {"材料暂估价", "4"},
                       {"专业工程暂估价", "5"},
                       {"总承包服务费", "7"},
                       {"计日工", "9"}}});
  sections.push_back({"组织措施取费标记", {{"超高", "超高增加费"}, {"脚手架", "脚手架费"}}});
  // One value can list several fee names, separated by a vertical bar; the fee check section
  // further down uses the same form.
  sections.push_back({"工料机分析明细过滤项目", {{"费用名称", "管理费|利润"}}});
  // Units: the host's own spelling -> the exchange file's. U+E001 and U+E000 are the host's
  // characters for cubic and square metres.
  sections.push_back({"单位", {{"\uE001", "m3"}, {"\uE000", "m2"}, {"㎡", "m2"}, {"工日", "工日"}}});
  // Decimals allowed for quantities, by the unit as stored.
  sections.push_back({"工程量类型",
                      {{"m3", "2"},
                       {"m2", "2"},
                       {"㎡", "2"},
                       {"\uE001", "2"},
                       {"m", "2"},
                       {"t", "3"},
                       {"kg", "2"},
                       {"台", "0"},
                       {"台次", "0"},
                       {"个", "0"},
                       {"项", "0"}}});
  // The value of 软件测评合格编号 nests pairs of its own: a 默认 number and numbers for single quota
  // standards, separated by vertical bars.
  sections.push_back(
      {"软件版本信息",
       {{"软件名称", "造价演示软件"},
        {"软件版本号", "17.3.0"},
        {"软件开发商", "演示软件有限公司"},
        {"软件测评合格编号", "默认=GXCP-2023-001|建筑2013=GXCP-2023-011|安装2013=GXCP-2023-012"}}});
  sections.push_back({"区标准验证文件_南宁", {{"文件名", "GxNnValidate.xsd"}}});
  sections.push_back({"区标准验证文件_全区", {{"文件名", "GxValidate.xsd"}}});
  sections.push_back({"区标准验证文件", {{"文件名", "GxValidate.xsd"}}});
  sections.push_back({"费用检查(预算_系统值)", {{"费用名称", "安全文明施工费|规费"}}});
  // The last two groups come from the recalculation code, so their names and entries are changed
  // there and not here.
  for (auto& section : IndicatorMappingSections()) sections.push_back(std::move(section));
  for (auto& section : UnitSheetMappingSections()) sections.push_back(std::move(section));
  return sections;
}

}  // namespace

// The function-local static is initialised once, even with concurrent first calls, and the
// returned reference stays valid until the program's statics are destroyed. If building throws,
// the next call tries again.
const std::vector<IniSection>& MappingSections() {
  static const std::vector<IniSection> sections = Sections();
  return sections;
}

// Compares the unit byte for byte, without trimming or case folding. "t" gives 3 and "台" gives 0,
// while 工日, which the section does not list, gives no value; callers must keep 0 apart from the
// empty result.
std::optional<int> QuantityDecimalsOf(std::string_view unit) {
  for (const IniSection& section : MappingSections()) {
    // This literal must stay equal to the section name in Sections(); if they differ, every unit
    // comes back without a value.
    if (section.name != "工程量类型") continue;
    // The values have to start with a number, since std::stoi throws on text that does not.
    for (const IniEntry& entry : section.entries)
      if (entry.key == unit) return std::stoi(entry.value);
  }
  return std::nullopt;
}

void WriteMappingFile(const std::filesystem::path& file) { WriteIniFile(file, MappingSections()); }

}  // namespace hostgen
