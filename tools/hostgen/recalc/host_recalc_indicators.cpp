// The host's indicator analysis of a unit: cost lines from the unit's figures, divisions from its
// bills, resources from its 工料机, each per area and as a share of the total; rows named by the
// indicator elements the export writes, so the mapping's lines read element:attribute.
#include "hostgen/recalc/host_recalc_indicators.h"

#include <map>
#include <set>
#include <string>

#include "common/number_forms.h"
#include "hostgen/recalc/host_recalc_rows.h"
#include "hostgen/recalc/host_recalc_unit.h"
#include "hostgen/samples/sample_builder.h"
#include "indicators/indicator_driver.h"
#include "platform/text.h"

namespace hostgen {

namespace {

using indicators::IndicatorList;
using platform::db::Connection;
using platform::db::QuoteIdentifier;

// The attribute names of every list of a kind (cost or resource): the value columns of its table.
std::vector<std::string> ValueColumns(bool resource) {
  std::vector<std::string> columns;
  std::set<std::string> seen;
  for (const auto& family : indicators::IndicatorFamilies()) {
    for (const auto& list : family.lists())
      if (list.resource == resource)
        for (const auto& attribute : list.shape)
          if (seen.insert(std::string(attribute.name)).second) columns.emplace_back(attribute.name);
  }
  return columns;
}

TableSpec IndicatorLayout(const std::string& name, bool resource) {
  TableSpec table{name, {{"Sort", "REAL"}, {"名称", "TEXT(60)"}}};
  for (const auto& column : ValueColumns(resource)) table.columns.push_back({column, "TEXT(30)"});
  return table;
}

// One row of an indicator table: the figure of the key suffix "1", the per-area figure of "2", the
// share of "3" (written with "%", as the host shows it).
struct IndicatorRow {
  std::string name;
  double amount = 0;
};

void InsertRows(Connection& db, const TableSpec& table, bool resource, const std::vector<IndicatorList>& lists,
                const std::vector<IndicatorRow>& rows, double area, double total) {
  db.exec("DROP TABLE IF EXISTS " + QuoteIdentifier(table.name));
  db.exec(CreateTableSql(table));
  double sort = 0;
  for (const IndicatorRow& row : rows) {
    // The attribute columns of the table's lists that carry this row's element, by key suffix.
    std::map<std::string, std::string> values;
    for (const auto& list : lists) {
      if (list.resource != resource) continue;
      for (const auto& list_row : list.rows) {
        if (list_row.element != row.name) continue;
        for (const auto& attribute : list.shape) {
          std::string text;
          if (attribute.key_suffix == "1") text = platform::FormatFixed(row.amount, 2);
          if (attribute.key_suffix == "2") text = platform::FormatFixed(row.amount / area, 2);
          if (attribute.key_suffix == "3" && total != 0)
            text = platform::FormatFixed(row.amount * 100.0 / total, 2) + "%";
          values[std::string(attribute.name)] = text;
        }
      }
    }
    if (values.empty()) continue;
    std::string columns = "\"Sort\", \"名称\"";
    std::string marks = "?, ?";
    std::vector<platform::db::Value> bound = {++sort, row.name};
    for (const auto& [column, text] : values) {
      columns += ", " + QuoteIdentifier(column);
      marks += ", ?";
      bound.emplace_back(text);
    }
    db.execute("INSERT INTO " + QuoteIdentifier(table.name) + " (" + columns + ") VALUES (" + marks + ")", bound);
  }
}

// The unit's divisions: the items' amounts summed under the name of the 部 row above them.
std::vector<IndicatorRow> DivisionRows(RecalcUnit& unit) {
  std::map<std::string, double> sums;
  std::vector<std::string> order;
  for (const char* table : {"清单表", "措施表"}) {
    if (!HasTable(*unit.work, table)) continue;
    auto rows = unit.work->prepare("SELECT \"Mark\", \"名称\", \"汇总_综合合价\" FROM " + QuoteIdentifier(table) +
                                   " ORDER BY \"Sort\", rowid");
    std::string division;
    while (rows.step()) {
      const std::string mark = rows.column(0).as_text();
      if (mark == "部") division = rows.column(1).as_text();
      if (mark != "项" || division.empty()) continue;
      if (!sums.count(division)) order.push_back(division);
      sums[division] += rows.column(2).as_double();
    }
  }
  std::vector<IndicatorRow> divisions;
  for (const auto& name : order) divisions.push_back({name, Round2(sums[name])});
  return divisions;
}

// The unit's resources: for every resource the lists name, the quantities of the 工料机 rows whose
// name contains it; a resource the unit does not use has no row.
std::vector<IndicatorRow> ResourceRows(RecalcUnit& unit, const std::vector<IndicatorList>& lists) {
  std::vector<IndicatorRow> rows;
  if (!HasTable(*unit.work, "工料机")) return rows;
  auto sum = unit.work->prepare("SELECT total(\"数量\") FROM \"工料机\" WHERE instr(\"名称\", ?) > 0");
  std::set<std::string> seen;
  for (const auto& list : lists) {
    if (!list.resource) continue;
    for (const auto& row : list.rows) {
      const std::string name(row.element);
      if (!seen.insert(name).second) continue;
      sum.reset();
      sum.bind(1, name);
      if (sum.step() && sum.column(0).as_double() != 0) rows.push_back({name, Round2(sum.column(0).as_double())});
    }
  }
  return rows;
}

// The building's area as the host reads it from the unit's overview; 1000 when it has none.
double UnitArea(const RecalcUnit& unit) {
  double area = 0;
  platform::ParseDouble(LeadingNumberText(unit.area_text), area);
  return area > 0 ? area : 1000.0;
}

}  // namespace

TableSpec IndicatorCostLayout() { return IndicatorLayout("指标_造价表", false); }
TableSpec IndicatorResourceLayout() { return IndicatorLayout("指标_工料表", true); }

std::vector<IniSection> IndicatorMappingSections() {
  std::vector<IniSection> sections;
  std::set<std::string> written;
  for (const auto& family : indicators::IndicatorFamilies()) {
    if (!written.insert(std::string(family.cost_section)).second) continue;
    IniSection cost{std::string(family.cost_section), {}};
    IniSection resource{std::string(family.resource_section), {}};
    for (const auto& list : family.lists())
      for (const auto& row : list.rows)
        for (const auto& attribute : list.shape)
          (list.resource ? resource : cost)
              .entries.push_back({std::string(row.key_prefix) + std::string(attribute.key_suffix),
                                  std::string(row.element) + ":" + std::string(attribute.name)});
    sections.push_back(std::move(cost));
    sections.push_back(std::move(resource));
  }
  return sections;
}

void WriteIndicatorTables(RecalcUnit& unit, const FeeFigures& whole) {
  const auto* family = indicators::FamilyOfQuotaRule(unit.quota_rule);
  const std::vector<IndicatorList> lists = family ? family->lists() : std::vector<IndicatorList>{};
  const double area = UnitArea(unit);
  const double total = whole.total;
  std::vector<IndicatorRow> cost = {
      {"工程总造价", total},
      {"分部分项和单价措施项目工程费", Round2(whole.boq + whole.unit_price_measures)},
      {"总价措施项目费", whole.lump_sums},
      {"其他项目费", whole.other_items},
      {"税前项目费", whole.pre_tax},
      {"规费", whole.statutory},
      {whole.simple_tax || whole.demolition ? "税金" : "增值税", whole.tax},
      {"其中安全防护文明施工措施费", RateAmount(whole.boq, kSafetyRate)},
  };
  for (auto& division : DivisionRows(unit)) cost.push_back(std::move(division));
  InsertRows(*unit.summary, IndicatorCostLayout(), false, lists, cost, area, total);
  InsertRows(*unit.summary, IndicatorResourceLayout(), true, lists, ResourceRows(unit, lists), area, total);
}

}  // namespace hostgen
