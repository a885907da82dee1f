/*
 * Writes the fee-standard rows of one unit and, in the same pass, rebuilds the lists and the
 * default id that describe them. WriteFeeStandards first resets that state, then loads the
 * tender's lines for a bid and the unit's own fee tables, and finally picks one of two writers.
 * Both writers go through AppendFeeStandard, so each row written also has its id and quota library
 * recorded.
 */
#include "export/fee_standards.h"

#include "common/db_helpers.h"
#include "common/exchange_format.h"
#include "export/xml_elements.h"
#include "platform/text.h"

namespace xml_export {

namespace {

// The 定额库号 of a fee standard of that name: its quota standard (section 取费标准名称对应岚拓定额),
// then that standard's number (section 消耗量标准名称与编号对照表); empty when either is missing.
std::string QuotaLibraryOfFeeStandard(const ExportContext& job, std::string_view fee_standard_name) {
  const std::string quota_standard = job.mapping.Read("取费标准名称对应岚拓定额", fee_standard_name);
  if (quota_standard.empty()) return {};
  return job.mapping.Read("消耗量标准名称与编号对照表", quota_standard);
}

void AppendFeeStandard(UnitContext& unit, platform::xml::Node section, std::int32_t id, std::string_view name,
                       const std::string& quota_library, bool is_default) {
  namespace format = exchange_format::fee_standard;
  platform::xml::Node row = section.AddChild(format::kRow);
  SetInteger(row, format::kId, id);
  row.SetAttribute(format::kName, name);
  row.SetAttribute(format::kQuotaLibraryNo, quota_library);
  SetBoolean(row, format::kIsDefault, is_default);
  unit.fee_standard_quota_libs.emplace_back(id, quota_library);
}

// The 费用 of the last row in Sort order of a fee table; none when the table is missing or cannot be
// opened (the database helper has shown its message then).
std::optional<double> FeeTableTotal(UnitContext& unit, const std::string& table) {
  // Tested before opening, so a table that does not exist is passed over without the message a
  // failed opening shows.
  if (!DbTableExists(unit.WorkDbFile(), table)) return std::nullopt;
  platform::db::DataSet rows;
  if (!DbOpenTable(unit.work_db, rows, table, "Sort")) return std::nullopt;
  rows.last();
  // A table without rows counts as a total of 0, which the caller skips just as it skips nullopt.
  if (rows.eof()) return 0.0;
  return UnitRows(unit, rows, table).Number("费用");
}

// The tender's fee standards of GxZb.Gf, written as they stand.
void WriteTenderFeeStandards(const ExportContext& job, UnitContext& unit, platform::xml::Node section,
                             std::string_view default_key) {
  for (const FeeStandardLine& fee_standard : unit.fee_standards) {
    // The key may stand anywhere in the raw line. The emptiness test is needed because an empty
    // key is found in every string and would mark each row as default. If several lines contain
    // the key, all are marked and the last one's id stays in the unit.
    const bool is_default = !default_key.empty() && fee_standard.line.find(default_key) != std::string::npos;
    if (is_default) unit.default_fee_standard_id = fee_standard.id;
    std::string quota_library = QuotaLibraryOfFeeStandard(job, fee_standard.name);
    // Only tender lines fall back to the unit's own library number; the unit's own tables keep an
    // empty one.
    if (quota_library.empty()) quota_library = unit.quota_library_no;
    AppendFeeStandard(unit, section, fee_standard.id, fee_standard.name, quota_library, is_default);
  }
}

// The unit's own fee tables that hold an amount.
void WriteOwnFeeStandards(const ExportContext& job, UnitContext& unit, platform::xml::Node section,
                          std::string_view default_key) {
  std::int32_t number = 0;
  for (const SpecialtyFeeTable& fee_table : unit.specialty_fee_tables) {
    const std::optional<double> total = FeeTableTotal(unit, fee_table.table);
    if (!total || *total == 0.0) continue;
    // Counted after the skip, so ids have no gaps: totals of 0, 500 and 800 give the second table
    // id 1 and the third id 2.
    ++number;
    const std::string name = ReadStandardFeeMapping(job, unit, fee_table.key);
    const bool is_default = !default_key.empty() && fee_table.key.find(default_key) != std::string::npos;
    if (is_default) unit.default_fee_standard_id = number;
    // Composed in the key=value form of a tender line, so both sources go through the same parser.
    // Number 1 with name N and key K becomes "1=N|K".
    unit.fee_standards.push_back(ParseFeeStandardLine(std::to_string(number) + "=" + name + "|" + fee_table.key));
    AppendFeeStandard(unit, section, number, name, QuotaLibraryOfFeeStandard(job, name), is_default);
  }
}

}  // namespace

std::string ReadStandardFeeMapping(const ExportContext& job, const UnitContext& unit, std::string_view fee_table_key) {
  if (fee_table_key.find("汇总") != std::string_view::npos) return {};
  const std::string value = job.mapping.Read("岚拓取费对应标准" + unit.tax_method_suffix, fee_table_key);
  // Only the first "=" splits: "a=b=c" gives "b=c".
  const auto equals = value.find('=');
  return equals == std::string::npos ? value : value.substr(equals + 1);
}

void WriteFeeStandards(const ExportContext& job, UnitContext& unit, platform::xml::Node section) {
  // Everything below appends, so a second call for the unit would double the entries without these
  // resets.
  unit.fee_standard_quota_libs.clear();
  unit.fee_standards.clear();
  unit.default_fee_standard_id = 0;
  if (job.IsBid()) {
    for (auto& [key, value] : unit.fee_list.Entries("取费标准"))
      unit.fee_standards.push_back(ParseFeeStandardLine(key + "=" + value));
  }
  unit.default_specialty_fee_table = unit.unit_ini.Read("默认取费表", "专业工程取费表");
  unit.specialty_fee_tables.clear();
  for (auto& [key, table] : unit.unit_ini.Entries("专业工程取费表"))
    unit.specialty_fee_tables.push_back({std::move(key), std::move(table)});

  const std::string default_key = platform::Trim(unit.default_specialty_fee_table);
  // A bid whose tender lists no fee standards takes the second branch too and is numbered from its
  // own tables.
  if (!unit.fee_standards.empty()) {
    WriteTenderFeeStandards(job, unit, section, default_key);
  } else {
    WriteOwnFeeStandards(job, unit, section, default_key);
  }
}

}  // namespace xml_export
