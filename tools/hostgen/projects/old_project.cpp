#include "hostgen/projects/old_project.h"

#include <cstdio>
#include <stdexcept>

#include "common/material_memo.h"
#include "conversion/layouts.h"
#include "hostgen/common/catalog.h"
#include "hostgen/common/file_output.h"
#include "hostgen/common/ini_text.h"
#include "hostgen/common/project_tree.h"
#include "hostgen/install/template_work_db.h"
#include "hostgen/samples/sample_builder.h"
#include "platform/cell.h"

namespace hostgen {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPowerCode = kOldPowerCode;
constexpr std::string_view kMissingCode = kOldMissingCode;

// The fee tables of the old unit (a unit-price fee table, a specialty fee table, the total) in the
// layout of the host's template 取费表: no upgrade rebuilds a fee table, so an old project holds them as
// the host that recalculates it reads them.
const TableSpec& TemplateTable(std::string_view name);

std::vector<ColumnSpec> FeeColumns() { return TemplateTable("取费表").columns; }

std::string Text(double value, int decimals) { return Number(value, decimals); }

// One memo record of n fields (9, 10 or 11) for a resource consumed at quantity.
std::string MemoRecord(std::string_view code, std::string_view name, std::string_view unit, double price,
                       double vat, double quantity, std::string_view kind, int fields) {
  std::vector<std::string> parts = {"1", std::string(code), std::string(name), std::string(unit),
                                    Text(price, 2), ""};
  if (fields == 11) parts.push_back(Text(vat, 0));
  parts.push_back(Text(quantity, 4));
  parts.push_back("");   // 三材
  parts.push_back("0");  // 供应方
  if (fields >= 10) parts.push_back(std::string(kind));
  std::string record;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) record += FieldSeparator;
    record += parts[i];
  }
  return record;
}

// The material memo of the n-th quota row of a unit: its consumption in the 11-, 10- or 9-field form
// by turns, the first line a "==" pair with the mix's component; every fourth memo has a record cut by
// a line break inside its name, and every fifth lists 电 and a code the library lacks.
std::string QuotaMemo(const CatalogQuota& quota, int n) {
  int fields = 11 - n % 3;
  std::string memo;
  bool first = true;
  for (const Consumption& line : quota.consumption) {
    const CatalogResource* resource = FindResource(line.code);
    if (!resource) continue;
    std::string name(resource->name);
    if (n % 4 == 3 && first) {  // cut behind the name's first character
      unsigned char lead = static_cast<unsigned char>(name[0]);
      name.insert(lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2, "\r\n");
    }
    std::string kind = resource->library_mark.empty() ? "材料" : std::string(resource->library_mark);
    std::string record = MemoRecord(resource->code, name, resource->unit, resource->base_price,
                                    resource->vat_rate, line.quantity, kind, fields);
    if (first) {
      record += "==" + MemoRecord("341101001", "水", "m3", 3.40, 9, 0.5, "材料", fields);
      first = false;
    }
    memo += record + "\r\n";
  }
  if (n % 5 == 4) {
    memo += MemoRecord(kPowerCode, "电", "度", 0.70, 13, 2.5, "材料", fields) + "\r\n";
    memo += MemoRecord(kMissingCode, "旧材料", "kg", 1.5, 0, 1.0, "材料", fields) + "\r\n";
  }
  return memo;
}

// Rows of one bill table: a section, a division, items with a description and their quotas, and one
// row of another kind. Quantities carry more decimals than any rule keeps.
void WriteBillRows(SqliteFile& db, const std::string& table, const std::vector<CatalogItem>& items,
                   const OldProjectOptions& options, int seed, int item_count, bool with_specialty) {
  double sort = 0;
  int quota_rows = 0;
  auto row = [&](std::string_view mark, std::string code, std::string name, std::string unit,
                 std::string quantity) {
    SqlRow values = {{"Sort", ++sort},         {"编号", std::move(code)},
                     {"名称", std::move(name)}, {"单位", std::move(unit)},
                     {"工程量", std::move(quantity)}, {"Mark", std::string(mark)},
                     {"KEY", static_cast<std::int64_t>(sort)}};
    if (with_specialty) values.push_back({"定额专业", std::string("建筑工程")});
    return values;
  };
  db.Insert(table, row("段", "", "分部分项工程", "", "1"));
  db.Insert(table, row("部", "", std::string(items.front().division), "", "2"));
  for (int i = 0; i < item_count; ++i) {
    const CatalogItem& item = items[static_cast<std::size_t>(i) % items.size()];
    char code[32];
    std::snprintf(code, sizeof code, "%s%03d", std::string(item.code_prefix).c_str(), i + 1);
    std::string name(item.name);
    std::size_t cut = name.find_first_of("\r\n");
    std::string title = name.substr(0, cut);
    std::string features = cut == std::string::npos ? "" : name.substr(cut);
    while (!features.empty() && (features.front() == '\r' || features.front() == '\n'))
      features.erase(0, 1);
    // The last item of 清单表 has a unit the quantity-decimal rules do not list.
    bool odd_unit = table == "清单表" && i == item_count - 1;
    SqlRow item_row = row("项", code, title, odd_unit ? "樘" : std::string(item.unit),
                          Text(item.base_quantity + seed + i * 0.12345, 5));
    item_row.push_back({"取费信息", std::string(item.fee_standard_id)});
    db.Insert(table, item_row);
    db.Insert(table, row("描述", "", features, "", "7"));
    for (int q = 0; q < options.quotas && !item.quotas.empty(); ++q) {
      const CatalogQuota* quota = FindQuota(item.quotas[static_cast<std::size_t>(q) % item.quotas.size()]);
      if (!quota) continue;
      SqlRow quota_row = row("定额", std::string(quota->code), std::string(quota->name),
                             std::string(quota->unit), Text(1.23456 + q + seed, 5));
      quota_row.push_back({"材料", QuotaMemo(*quota, quota_rows++)});
      quota_row.push_back({"取费信息", std::string(quota->fee_table)});
      db.Insert(table, quota_row);
    }
  }
  db.Insert(table, row("小计", "", "本页小计", "", "9.99"));
}

void WriteResourceRows(SqliteFile& db, int seed) {
  struct OldResource {
    double sort;
    std::string code;
    std::string name;
    std::string unit;
    double price;
    std::string mark;
  };
  const std::vector<OldResource> rows = {
      {1, "000101001", "普工", "工日", 87.10 + seed, "人工"},
      {2.5, "040101001", "普通硅酸盐水泥 P.O42.5", "kg", 0.35, "材料"},
      {3.5, " 040301002 ", "中砂", "m3", 70.00, "材料"},  // the code padded with blanks
      {4, std::string(kPowerCode), " 电 ", "度", 0.70, "材料"},
      {5, std::string(kMissingCode), "旧材料", "kg", 1.50, "材料"},
      {6, "010101001", "钢筋 HPB300 Φ10以内", "t", 3600.00, "主材"},
  };
  for (const OldResource& r : rows) {
    db.Insert("工料机", {{"Sort", r.sort},
                        {"输出", std::int64_t{1}},
                        {"甲评", std::int64_t{0}},
                        {"编号", r.code},
                        {"名称", r.name},
                        {"单位", r.unit},
                        {"数量", 10.5 + r.sort},
                        {"基价", r.price},
                        {"控制价", r.price * 1.1},
                        {"信息价", r.price * 1.2},
                        {"风险系数", 0.05},
                        {"预算单价", r.price * 1.3},
                        {"合价", r.price * (10.5 + r.sort)},
                        {"供应方", std::string("乙供")},
                        {"三材", std::string(r.mark == "主材" ? "钢材" : "")},
                        {"Mark", r.mark}});
  }
}

void WriteFeeTable(SqliteFile& db, const std::string& table, double amount) {
  db.CreateTable({table, FeeColumns()});
  db.Insert(table, {{"Sort", 1.0}, {"顺号", std::string("1")}, {"项目", std::string("直接费")},
                    {"计算基础", std::string("ZJF")}, {"费率", std::string("100")}, {"费用", amount}});
  db.Insert(table, {{"Sort", 2.0}, {"顺号", std::string("2")}, {"项目", std::string("管理费")},
                    {"计算基础", std::string("RGF+JXF")}, {"费率", std::string("12.5")},
                    {"费用", amount / 8}});
}

// A table of the host's template work database, by name.
const TableSpec& TemplateTable(std::string_view name) {
  for (const TableSpec& table : TemplateWorkTables())
    if (table.name == name) return table;
  throw std::logic_error("the template work database has no " + std::string(name));
}

// The project's sheets as the host keeps them (the template's 编制表), the notes sheet holding the
// project's notes in its notes cell.
void WriteSheets(SqliteFile& db) {
  db.CreateTable(TemplateTable("编制表"));
  auto notes = platform::cell::SheetDocument::New({"编制说明"});
  notes.SetCellString(1, 1, 0, "编制说明");
  notes.SetCellString(2, 3, 0, "本工程为旧版软件编制的工程，升级后重新计算。");  // kNotesCellPosition
  db.Insert("编制表", {{"Sort", 1.0}, {"名称", std::string("封面")}, {"过滤", std::string("")}});
  db.Insert("编制表",
            {{"Sort", 2.0}, {"名称", std::string("编制说明")}, {"过滤", std::string("")}, {"文件", Blob{notes.ToBlob()}}});
}

std::vector<IniSection> UnitIni(const OldProjectOptions& options, const std::string& unit_name,
                                const std::string& folder_name) {
  std::vector<IniSection> sections = {
      {"工程档案",
       {{"工程号", folder_name}, {"工程名称", unit_name}, {"定额规则", std::string(kQuotaRuleName)}}},
      {"工程综合单价取费表", {{"建筑工程", "单价_建筑工程"}, {"土石方工程", "单价_土石方工程"}}},
      {"专业工程取费表", {{"建筑装饰装修工程", "专业_建筑装饰装修工程"}}}};
  if (!options.version.empty()) sections.push_back({"工程版本", {{"工程版本", options.version}}});
  return sections;
}

}  // namespace

const std::vector<ColumnSpec>& OldResourceColumns() {
  static const std::vector<ColumnSpec> columns = {
      {"Sort", "REAL"},       {"输出", "BOOLEAN"},    {"甲评", "BOOLEAN"},  {"编号", "TEXT(20)"},
      {"名称", "TEXT(60)"},   {"单位", "TEXT(20)"},   {"数量", "REAL"},     {"基价", "REAL"},
      {"控制价", "REAL"},     {"信息价", "REAL"},     {"风险系数", "REAL"}, {"预算单价", "REAL"},
      {"合价", "REAL"},       {"供应方", "TEXT(8)"},  {"三材", "TEXT(20)"}, {"Mark", "TEXT(8)"}};
  return columns;
}

std::vector<ColumnSpec> QuantityTableColumns(bool with_specialty) {
  return conversion::QuantityTableLayout(with_specialty);
}

std::vector<ColumnSpec> BillTableColumns(bool with_specialty) {
  return conversion::BillTableLayout(with_specialty);
}

void WriteOldUnit(const fs::path& folder, const OldProjectOptions& options, int seed,
                  const std::string& unit_name) {
  MakeFolder(folder);
  WriteIniFile(folder / "000.GC", UnitIni(options, unit_name, folder.filename().string()));

  SqliteFile db(folder / "工程库.DB");
  db.Execute("BEGIN");
  db.CreateTable({"工料机", OldResourceColumns()});
  WriteResourceRows(db, seed);

  db.CreateTable({"算量表", QuantityTableColumns(false)});
  db.CreateTable({"清单表", BillTableColumns(false)});
  // 措施表 as an earlier upgrade left it: 定额专业 added at the end.
  std::vector<ColumnSpec> measures = BillTableColumns(false);
  measures.push_back({"定额专业", "TEXT(30)"});
  db.CreateTable({"措施表", measures});
  WriteBillRows(db, "算量表", BoqItems(), options, seed, std::min(options.items, 2), false);
  WriteBillRows(db, "清单表", BoqItems(), options, seed, options.items, false);
  WriteBillRows(db, "措施表", MeasureItems(), options, seed, 2, true);

  WriteFeeTable(db, "单价_建筑工程", 1000 + seed);
  WriteFeeTable(db, "单价_土石方工程", 500 + seed);
  WriteFeeTable(db, "专业_建筑装饰装修工程", 2000 + seed);
  WriteFeeTable(db, "总价_工程总价汇总表", 3000 + seed);
  // The other-items tables every unit of the host holds, empty.
  for (const char* other : {"其他_暂列表", "其他_专业表", "其他_承包表", "其他_计日工"}) db.CreateTable(TemplateTable(other));
  db.Execute("COMMIT");
}

void WriteOldProject(const fs::path& folder, const OldProjectOptions& options) {
  MakeFolder(folder);
  if (options.single_unit) {
    WriteOldUnit(folder, options, 0, options.project_name);
    return;
  }
  std::vector<IniSection> project = {
      {"工程档案", {{"工程号", folder.filename().string()},
                   {"工程名称", options.project_name},
                   {"定额规则", "工程项目"},
                   // The parties and dates the user entered in the old host, which every export names.
                   {"工程编号", "JS-2010-001"},
                   {"建设单位", "广西某建设单位"},
                   {"编制单位", "广西某造价咨询有限公司"},
                   {"建设单位法人", "王建国"},
                   {"编制单位法人", "李明"},
                   {"编制人", "张伟"},
                   {"审核人", "陈静"},
                   {"编制日期", "2010-06-01"},
                   {"审核日期", "2010-06-15"}}}};
  if (!options.version.empty()) project.push_back({"工程版本", {{"工程版本", options.version}}});
  WriteIniFile(folder / "000.GC", project);

  SqliteFile tree(folder / "工程库.DB");
  SqliteFile summary(folder / "汇总库.DB");
  tree.CreateTable({kProjectTreeTable, ProjectTreeColumns()});
  WriteSheets(tree);
  summary.CreateTable({kUnitListTable, ProjectTreeColumns()});
  auto add = [&](SqlRow row) {
    tree.Insert(kProjectTreeTable, row);
    summary.Insert(kUnitListTable, row);
  };
  add({{"Sort", 1.0}, {"工程名称", std::string("工程项目")}, {"LEVEL", std::int64_t{1}},
       {"PARENT", std::int64_t{0}}, {"序号", std::string("1")}});
  add({{"Sort", 2.0}, {"工程名称", std::string("单项工程")}, {"LEVEL", std::int64_t{2}},
       {"PARENT", std::int64_t{1}}, {"序号", std::string("1.1")}});
  for (int u = 0; u < options.units; ++u) {
    std::string folder_name = std::to_string(11 + u);
    std::string unit_name = "单位工程" + std::to_string(u + 1);
    WriteOldUnit(folder / folder_name, options, u, unit_name);
    add({{"Sort", 3.0 + u}, {"工程号", folder_name}, {"工程名称", unit_name},
         {"工程类型", std::string(kQuotaRuleName)}, {"LEVEL", std::int64_t{3}}, {"PARENT", std::int64_t{2}},
         {"序号", "1.1." + std::to_string(u + 1)}});
  }
  WriteWholeFile(folder / "readme.txt", "旧版工程的说明\r\n");
  WriteWholeFile(folder / "资料" / "说明.txt", "不是单位工程\r\n");
}

}  // namespace hostgen
