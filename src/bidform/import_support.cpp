/*
 * Turns identifiers from the tender file into names and paths the section importers use. A fee
 * standard ID passes through the unit's GxZb.Gf to a name, then through the mapping to a fee table
 * and on to a section name, each step feeding its result to the next.
 */
#include "bidform/import_support.h"

#include "bidform/import_error.h"
#include "common/fee_section_name.h"
#include "platform/db/foreign_entry.h"
#include "platform/shared_folders/paths.h"

namespace bidform {

// Only the address of the mapping is kept, so the caller's snapshot must outlive this object.
FeeStandardLookup::FeeStandardLookup(std::string_view unit_dir, const IniSnapshot& mapping)
    : fee_standards_(std::string(unit_dir) + "\\GxZb.Gf"), mapping_(&mapping) {}

std::string FeeStandardLookup::FeeStandardName(std::string_view fee_standard_id) const {
  std::string value = fee_standards_.Read("取费标准", fee_standard_id);
  const auto bar = value.find('|');
  if (bar == std::string::npos) return {};
  return value.substr(0, bar);
}

// For "A|B|C" this gives "B|C" while FeeStandardName gives "A"; for a plain "A" this gives "A" and
// FeeStandardName nothing.
std::string FeeStandardLookup::ProfessionalFeeTable(std::string_view fee_standard_id) const {
  std::string value = fee_standards_.Read("取费标准", fee_standard_id);
  const auto bar = value.find('|');
  if (bar == std::string::npos) return value;
  return value.substr(bar + 1);
}

FeeStandardLookup::FeeSection FeeStandardLookup::SectionOfFeeStandard(
    std::string_view fee_standard_id) const {
  // Tested before any lookup, so "0" needs no entry in either file.
  if (fee_standard_id == kWholeUnitId) return {std::string(kWholeUnitName), std::string(kWholeUnitName)};
  FeeSection section;
  section.fee_table = UnitPriceFeeTable(fee_standard_id);
  section.section_name = SectionNameOfFeeTable(section.fee_table);
  return section;
}

std::string FeeStandardLookup::UnitPriceFeeTable(std::string_view fee_standard_id) const {
  return UnitPriceFeeTableOfFeeStandard(*mapping_, FeeStandardName(fee_standard_id));
}

std::string FeeStandardLookup::SectionNameOfFeeTable(std::string_view fee_table) const {
  // The leading :: selects the free function; without it the name would resolve to this
  // one-argument member and not compile.
  return ::SectionNameOfFeeTable(*mapping_, fee_table);
}

std::string MappingFile(std::string_view root_folder) {
  return std::string(root_folder) + "集成工具\\GxZb.QnSys";
}

std::string TemplateWorkDb(std::string_view root_folder) {
  return std::string(root_folder) + "工作库\\工程库.DB";
}

void RequireTableMade(bool made, std::string_view file, std::string_view table) {
  if (made) return;
  // "建表错误" has told nothing of why: another user's entry in this user's place on the way is named.
  const std::string foreign = platform::db::ForeignEntryText(platform::PathText(platform::ResolvePath(file)));
  throw ImportError((foreign.empty() ? std::string() : foreign + ": ") + "无法在 " + platform::ShownPath(file) +
                    " 中建立表 " + std::string(table) + "，导入未完成");
}

std::string QuotaLibraryFile(std::string_view root_folder, std::string_view rule_name, ImportIssues& issues) {
  // ResourceLibrary takes the empty text as no library, and its lookups then find nothing.
  if (rule_name.empty()) return {};
  const std::string name(rule_name);
  if (!platform::IsPlainName(name)) {
    issues.NoteChanged("定额规则“" + name + "”不能用作定额库的文件夹名，已不使用定额库");
    return {};
  }
  // With root "D:\app\" and rule "X" this gives "D:\app\定额_X\X.DB".
  return std::string(root_folder) + "定额_" + name + "\\" + name + ".DB";
}

}  // namespace bidform
