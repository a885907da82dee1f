// CheckTaxRates: the rates of every fee table a unit lists in its 000.GC. A demolition unit's tax rate
// (税金) must equal the sum of its parts; in every unit the safety fee and the rate-based statutory fees
// must have a rate, and each fee table must hold at least one of them.
//
// A fee-table name comes from the unit's descriptor: it is used only when the unit's work database
// holds a table of that name (and then only as a quoted identifier); any other name counts as a fee
// table that does not exist.
#include <cmath>

#include "common/db_helpers.h"
#include "common/ini.h"
#include "common/number_forms.h"
#include "common/text_helpers.h"
#include "checks/project/check_support.h"
#include "checks/project/pre_export_checks.h"
#include "platform/text.h"

namespace checks::project {

namespace {

// A line of section 专业工程取费表: the specialty as the unit lists it, and its fee table.
struct FeeTableLine {
  std::string key;
  std::string table;
};

// The lines of the unit's section with a fee table named; none when the unit has no 000.GC.
std::vector<FeeTableLine> FeeTableLines(const std::string& unit_dir) {
  std::vector<std::string> lines;
  IniReadSection(unit_dir + "\\000.GC", "专业工程取费表", lines);
  std::vector<FeeTableLine> tables;
  for (const std::string& line : lines) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || equals + 1 == line.size()) continue;
    tables.push_back({line.substr(0, equals), line.substr(equals + 1)});
  }
  return tables;
}

// One unit as the two tests see it.
struct UnitUnderTest {
  const ProjectUnit& unit;
  std::string work_db;  // the unit's 工程库.DB
  std::vector<FeeTableLine> fee_tables;
};

// A rate with every "%" removed, read as a number.
double RateOf(const platform::db::Field& field) {
  if (field.value().is_number()) return field.as_double();
  std::string text = field.as_text();
  ReplaceAll(text, "%", "");
  return LeadingNumber(text);
}

// Test A: each fee table's 税金 rate against the sum of the rates of its parts. A fee table whose
// 工程总造价 is 0 is not tested.
void TestTaxRate(const UnitUnderTest& tested, std::vector<std::string>& findings) {
  for (const FeeTableLine& fee_table : tested.fee_tables) {
    platform::db::Connection db;
    platform::db::DataSet rows;
    if (!DbOpenFileTable(db, rows, tested.work_db, fee_table.table, "Sort")) continue;
    RequireColumns(rows, UnitOwner(tested.unit.number), fee_table.table, {"项目输出", "费率", "费用"});
    if (rows.locate("项目输出", "工程总造价") && NumberOf(rows.field("费用")) == 0) {
      continue;
    }
    double tax_rate = 0;
    double parts = 0;
    for (rows.first(); !rows.eof(); rows.next()) {
      const std::string name = platform::Trim(rows.field("项目输出").as_text());
      if (name == "税金") {
        tax_rate = NumberOf(rows.field("费率"));
      } else if (IsOneOf(name, {"营业税", "增值税", "城市维护建设税", "教育附加费", "地方教育附加费",
                                "水利建设基金"})) {
        parts += NumberOf(rows.field("费率"));
      }
    }
    if (std::fabs(parts - tax_rate) > 0.0000001) {
      findings.push_back(tested.unit.name + "：" + fee_table.key + " ...【税金】税率=" +
                         FloatToStr(tax_rate) + "% 不等于子项税率相加=" + FloatToStr(parts) + "% ，请检查！");
    }
  }
}

// Test B: each fee table exists, holds a safety fee or a rate-based statutory fee, and none of them
// has the rate 0.
void TestFeeRates(const UnitUnderTest& tested, std::vector<std::string>& findings) {
  for (const FeeTableLine& fee_table : tested.fee_tables) {
    const std::string prefix = tested.unit.name + "：" + fee_table.key + " ...";
    const std::string no_fees = prefix + "没有取费 ，请检查！";
    if (!DbTableExists(tested.work_db, fee_table.table)) {
      findings.push_back(no_fees);
      continue;
    }
    platform::db::Connection db;
    platform::db::DataSet rows;
    if (!DbOpenFileTable(db, rows, tested.work_db, fee_table.table, "Sort")) continue;
    RequireColumns(rows, UnitOwner(tested.unit.number), fee_table.table,
                   {"项目输出", "费率", "清单", "清单计算式"});
    bool fee_found = false;
    for (rows.first(); !rows.eof(); rows.next()) {
      const std::string name = platform::Trim(rows.field("项目输出").as_text());
      if (ContainsText(name, "安全文明施工费")) {
        fee_found = true;
        if (RateOf(rows.field("费率")) == 0)
          findings.push_back(prefix + "安全文明施工费费率不能为0 ，请检查！");
      }
      if (platform::Trim(rows.field("清单").as_text()) == "规费" &&
          ContainsText(rows.field("清单计算式").as_text(), "费率:")) {
        fee_found = true;
        if (RateOf(rows.field("费率")) == 0) findings.push_back(prefix + name + "费率不能为0 ，请检查！");
      }
    }
    if (!fee_found) findings.push_back(no_fees);
  }
}

}  // namespace

std::string CheckTaxRates(const ProjectUnderCheck& project) {
  const std::optional<std::vector<ProjectUnit>> units = ReadProjectUnits(project.project_db, true);
  if (!units) return {};
  std::vector<std::string> findings;
  for (const ProjectUnit& unit : *units) {
    if (unit.number.empty()) continue;
    const std::optional<std::string> unit_dir = UnitFolder(project.project_dir, unit.number);
    if (!unit_dir) continue;
    const UnitUnderTest tested{unit, *unit_dir + "\\工程库.DB", FeeTableLines(*unit_dir)};
    if (ContainsText(unit.type, "拆除")) TestTaxRate(tested, findings);
    TestFeeRates(tested, findings);
  }
  if (findings.empty()) return {};
  findings.push_back(project.bid ? "\r\n[提示]: 按以上提示请选择是否继续导出或返回工程修改!\r\n"
                                         : "\r\n[提示]: 按以上提示请返回工程修改，导出中断!\r\n");
  return ReportText(findings);
}

}  // namespace checks::project
