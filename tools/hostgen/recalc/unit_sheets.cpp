#include "hostgen/recalc/unit_sheets.h"

#include <set>

#include "common/ini_snapshot.h"
#include "common/number_forms.h"
#include "export/project_features.h"
#include "hostgen/recalc/host_recalc_tables.h"
#include "hostgen/recalc/host_recalc_unit.h"
#include "hostgen/recalc/unit_sheet_values.h"
#include "indicators/indicator_driver.h"
#include "platform/cell.h"

namespace hostgen {

namespace {

using indicators::OverviewRow;
using indicators::Source;

constexpr int kLabelColumn = 1;
constexpr int kValueColumn = 2;
constexpr int kFirstRow = 2;  // row 1 holds the sheet's title

// The rows of the kind's sheet in sheet order: its family's overview rows, then its feature rows
// (each key once; the archive rows are read from 工程档案 and have no cell).
std::vector<OverviewRow> SheetRows(std::string_view unit_kind) {
  std::vector<OverviewRow> rows;
  const indicators::IndicatorFamily* family = indicators::FamilyOfQuotaRule(unit_kind);
  if (family == nullptr) return rows;
  std::set<std::pair<Source, std::string_view>> seen;
  for (const OverviewRow& row : family->sheet_rows()) {
    if (row.source == Source::kArchive || !seen.emplace(row.source, row.key).second) continue;
    rows.push_back(row);
  }
  return rows;
}

std::string CellPosition(int row) { return std::to_string(kValueColumn) + ":" + std::to_string(row); }

// What a sheet shows where the unit's 000.GC holds nothing: the archive's placeholder, else what a
// user typed into a sheet of that kind (the unit's area where it stands for it), else a text (0 where
// the indicator reads a number).
std::string PlantedValue(const xml_export::FeatureSheetKind& kind, const OverviewRow& row, const IniSnapshot& ini) {
  if (row.source == Source::kOverview && !row.archive_key.empty()) return "%" + std::string(row.archive_key) + "%";
  if (const std::string_view typed = TypedSheetValue(kind.sheet_name, row.key); typed == kUnitAreaValue) {
    // The import keeps the area with its unit ("3260.50㎡") in the archive, a host's own in the overview.
    const std::string area = ini.Read("工程概况", "建筑面积");
    return LeadingNumberText(area.empty() ? ini.Read("工程档案", "建筑面积") : area);
  } else if (!typed.empty()) {
    return std::string(typed);
  }
  if (row.rule == indicators::ValueRule::kLeadingNumber) return "0";
  return row.source == Source::kOverview ? "详见招标文件" : "详见设计图纸";
}

}  // namespace

std::vector<IniSection> UnitSheetMappingSections() {
  std::vector<IniSection> sections;
  std::set<std::string_view> written;
  for (const xml_export::FeatureSheetKind& kind : xml_export::FeatureSheetKinds()) {
    if (!written.insert(kind.sheet_name).second) continue;
    IniSection overview{std::string(kind.sheet_name) + std::string(xml_export::kOverviewSectionSuffix), {}};
    IniSection features{std::string(kind.sheet_name), {}};
    int sheet_row = kFirstRow;
    for (const OverviewRow& row : SheetRows(kind.unit_kind))
      (row.source == Source::kOverview ? overview : features)
          .entries.push_back({std::string(row.key), CellPosition(sheet_row++)});
    sections.push_back(std::move(overview));
    sections.push_back(std::move(features));
  }
  return sections;
}

std::string UnitSheetBlob(const std::string& unit_kind, const std::string& unit_ini) {
  const xml_export::FeatureSheetKind* kind = xml_export::FeatureSheetKindOf(unit_kind);
  if (kind == nullptr) return {};
  const IniSnapshot ini(unit_ini);
  auto sheet = platform::cell::SheetDocument::New({std::string(kind->row_name)});
  sheet.SetCellString(kLabelColumn, 1, 0, kind->row_name);
  int sheet_row = kFirstRow;
  for (const OverviewRow& row : SheetRows(unit_kind)) {
    std::string value = ini.Read(row.source == Source::kOverview ? "工程概况" : "工程特征", row.key);
    if (value.empty()) value = PlantedValue(*kind, row, ini);
    sheet.SetCellString(kLabelColumn, sheet_row, 0, row.key);
    sheet.SetCellString(kValueColumn, sheet_row, 0, value);
    ++sheet_row;
  }
  return sheet.ToBlob();
}

void WriteUnitSheet(RecalcUnit& unit) {
  const xml_export::FeatureSheetKind* kind = xml_export::FeatureSheetKindOf(unit.quota_rule);
  if (kind == nullptr) return;
  platform::db::Connection& work = *unit.work;
  if (!HasTable(work, "编制表")) work.exec(CreateTableSql(SheetTableLayout()));
  for (const xml_export::FeatureSheetKind& other : xml_export::FeatureSheetKinds())
    if (other.row_name != kind->row_name)
      work.execute("DELETE FROM \"编制表\" WHERE \"名称\"=?", {std::string(other.row_name)});
  const platform::db::Value blob(platform::db::Blob{UnitSheetBlob(unit.quota_rule, unit.unit_ini)});
  const platform::db::Value name{std::string(kind->row_name)};
  if (work.execute("UPDATE \"编制表\" SET \"文件\"=? WHERE \"名称\"=?", {blob, name}) > 0) return;
  work.execute(
      "INSERT INTO \"编制表\" (\"Sort\", \"名称\", \"过滤\", \"文件\") "
      "VALUES ((SELECT ifnull(max(\"Sort\"), 0) + 1 FROM \"编制表\"), ?, '', ?)",
      {name, blob});
}

}  // namespace hostgen
