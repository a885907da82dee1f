/*
 * Supplies the column layouts of the tables the recalculation writes, and lists which database
 * holds which of them. Layouts come from three sources: tables of the template work database
 * copied under a new name, "name:type:size" field specs, and columns spelled out here. The writers
 * create their tables from these layouts and then insert by column name, so a renamed column must
 * change in both places.
 */
#include "hostgen/recalc/host_recalc_tables.h"

#include <algorithm>
#include <stdexcept>

#include "common/table_defs.h"
#include "common/text_helpers.h"
#include "hostgen/install/template_work_db.h"
#include "hostgen/recalc/host_recalc.h"
#include "hostgen/recalc/host_recalc_indicators.h"

namespace hostgen {

namespace {

// Only the columns are taken over, under the new name. An unknown template name throws instead of
// giving a table without columns.
TableSpec TemplateTable(const std::string& template_name, const std::string& name) {
  const auto& tables = TemplateWorkTables();
  const auto found = std::find_if(tables.begin(), tables.end(),
                                  [&](const TableSpec& table) { return table.name == template_name; });
  if (found == tables.end()) throw std::logic_error("no template table " + template_name);
  return {name, found->columns};
}

// "名称:TEXT:250" -> 名称 TEXT(250); a size of 0 declares the type alone.
TableSpec FromFieldSpecs(const std::string& name, const std::vector<std::string>& specs) {
  TableSpec table{name, {}};
  for (const auto& spec : specs) {
    const auto parts = SplitText(spec, ":");
    // A spec without exactly three parts is dropped, and its column will be missing from the
    // table.
    if (parts.size() != 3) continue;
    table.columns.push_back({parts[0], parts[2] == "0" ? parts[1] : parts[1] + "(" + parts[2] + ")"});
  }
  return table;
}

}  // namespace

TableSpec FeeTableLayout(const std::string& name) {
  TableSpec table = TemplateTable("取费表", name);
  // Added to the template's 取费表 columns because InsertFeeRows fills it; its INSERT names this
  // column and would fail without it.
  table.columns.push_back({"清单计算式", "TEXT"});
  return table;
}

// 系统值 has no size limit, as one field holds several "name=value" lines.
TableSpec SystemValuesLayout() { return {"预算_系统值", {{"Sort", "REAL"}, {"段名", "TEXT(50)"}, {"系统值", "TEXT"}}}; }

// The columns match the INSERT of WriteMixAndMachineAnalysis, where headers and components share
// this one layout.
TableSpec MixAnalysisLayout() {
  return {"预算_配比机械分析",
          {{"Sort", "REAL"},
           {"编号", "TEXT(20)"},
           {"名称", "TEXT(60)"},
           {"单位", "TEXT(20)"},
           {"Mark", "TEXT(8)"},
           {"数量", "REAL"}}};
}

TableSpec EmployerMaterialsLayout() {
  return {"发包人材料",
          {{"Sort", "REAL"},
           {"序号", "TEXT(10)"},
           {"编号", "TEXT(20)"},
           {"名称", "TEXT(60)"},
           {"单位", "TEXT(20)"},
           {"Mark", "TEXT(8)"},
           {"数量", "REAL"},
           {"预算单价", "REAL"},
           {"交货方式", "TEXT(50)"},
           {"送达地点", "TEXT(50)"},
           {"备注", "TEXT"}}};
}

TableSpec SheetTableLayout() { return TemplateTable("编制表", "编制表"); }

TableSpec ProjectTreeLayout() { return TemplateTable("工程项目", "项目_工程项目"); }

TableSpec ProjectSummaryLayout() { return FromFieldSpecs("项目_工程汇总", ProjectSummarySpecs()); }

// The name is a parameter because 预算_分部和措施表 and 预算_税前表 have the same columns.
TableSpec BillSummaryLayout(const std::string& name) { return FromFieldSpecs(name, DivisionSummarySpecs()); }

// Built once, on the first call, from the same layout functions, so a changed column shows up here
// too. A missing template table throws from that call. 汇总库.DB appears at both project and unit
// level with different tables, so the "<unit>/" prefix matters.
const std::vector<RecalcDatabaseTables>& HostRecalcTables() {
  static const std::vector<RecalcDatabaseTables> databases = {
      {"汇总库.DB",
       {ProjectTreeLayout(), BillSummaryLayout("预算_分部和措施表"), BillSummaryLayout("预算_税前表"),
        ProjectSummaryLayout(), FeeTableLayout("费用_工程总价表")}},
      {"<unit>/汇总库.DB",
       {FeeTableLayout("费用_专业汇总表"), FeeTableLayout("费用_总价措施表"), FeeTableLayout("费用_总价措施表专业"),
        FeeTableLayout("费用_其他项目表"), FeeTableLayout("费用_其他项目表专业"), MixAnalysisLayout(),
        SystemValuesLayout(), IndicatorCostLayout(), IndicatorResourceLayout()}},
      {"<unit>/工程库.DB", {EmployerMaterialsLayout(), TemplateTable("工料机", "工料机")}},
  };
  return databases;
}

}  // namespace hostgen
