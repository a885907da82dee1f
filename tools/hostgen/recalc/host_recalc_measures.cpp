/*
 * Builds a unit's lump-sum measures from the rows of 招标_总价措施, or from LumpSumLines when there are
 * none. ReadLumpSumMeasures translates each row's base code through the mapping, then files the
 * row under the whole unit or the key FeeTableKeyOfSection finds. The unit's fee_tables must be
 * filled first, since both the key lookup and the fixed lists run over them.
 */
#include "hostgen/recalc/host_recalc_measures.h"

#include "hostgen/common/catalog.h"
#include "hostgen/install/mapping_file.h"
#include "hostgen/recalc/host_recalc_rows.h"
#include "hostgen/recalc/host_recalc_unit.h"
#include "platform/text.h"

namespace hostgen {

namespace {

constexpr const char* kWholeUnitSection = "工程总价";

std::string RateText(double rate) { return platform::db::FormatNumber(rate) + "%"; }

// The host's name of an exchange-file base code (FBFXHJ -> 分部分项工程费), from the mapping's
// 费用变量表; a code the mapping does not know stays as it is.
std::string HostBasisOf(const std::string& code) {
  // Returns early so that an empty code can't match an entry with an empty value.
  if (code.empty()) return code;
  for (const IniSection& section : MappingSections()) {
    if (!section.name.starts_with("费用变量表")) continue;
    // Searches backwards, from value to key; the first match wins.
    for (const IniEntry& entry : section.entries)
      if (entry.value == code) return entry.key;
  }
  return code;
}

std::vector<LumpSumMeasure> FixedList() {
  std::vector<LumpSumMeasure> measures;
  for (const LumpSumLine& line : LumpSumLines())
    measures.push_back({std::string(line.code), std::string(line.name), std::string(line.basis), line.rate,
                        RateText(line.rate)});
  return measures;
}

}  // namespace

std::string FeeTableKeyOfSection(const RecalcUnit& unit, const std::string& section) {
  const std::string wanted = platform::Trim(section);
  for (const auto& [key, table] : unit.fee_tables)
    if (key == wanted) return key;
  // A matching standard whose fee table the unit lacks doesn't end the search; a later one may
  // fit.
  for (const auto& standard : FeeStandards()) {
    if (standard.section_name != wanted) continue;
    for (const auto& [key, table] : unit.fee_tables)
      if (key == standard.specialty_fee_table) return key;
  }
  return {};
}

UnitLumpSums ReadLumpSumMeasures(const RecalcUnit& unit) {
  UnitLumpSums measures;
  bool imported = false;
  if (HasTable(*unit.work, "招标_总价措施")) {
    // Without the column a literal '' takes its place, which keeps 费率 at index 4.
    const std::string basis = HasColumn(*unit.work, "招标_总价措施", "计算基础") ? "\"计算基础\"" : "''";
    auto rows = unit.work->prepare("SELECT \"专业取费\", \"序号\", \"名称\", " + basis +
                                   ", \"费率\" FROM \"招标_总价措施\" ORDER BY \"Sort\", rowid");
    while (rows.step()) {
      // Set before the section is resolved, so even a row that is then dropped rules out the fixed
      // list.
      imported = true;
      const std::string section = platform::Trim(rows.column(0).as_text());
      const double rate = rows.column(4).as_double();
      LumpSumMeasure measure{platform::Trim(rows.column(1).as_text()), rows.column(2).as_text(),
                             HostBasisOf(platform::Trim(rows.column(3).as_text())), rate, RateText(rate)};
      if (section == kWholeUnitSection) {
        measures.whole.push_back(std::move(measure));
      } else if (const std::string key = FeeTableKeyOfSection(unit, section); !key.empty()) {
        // A fee table that no imported row names gets no entry in by_key.
        measures.by_key[key].push_back(std::move(measure));
      }
    }
  }
  if (!imported) {
    measures.whole = FixedList();
    for (const auto& [key, table] : unit.fee_tables) measures.by_key[key] = FixedList();
  }
  return measures;
}

}  // namespace hostgen
