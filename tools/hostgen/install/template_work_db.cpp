#include "hostgen/install/template_work_db.h"

#include "conversion/layouts.h"
#include "hostgen/common/project_tree.h"
#include "hostgen/install/notes_sheet.h"

namespace hostgen {

namespace {

// The bill layout, shared by 清单表 and 措施表: the host's columns, then those of the current
// 56-column layout that it lacks (at the end, as an upgrade adds them), so that an imported unit holds
// every column the pricing import copies.
std::vector<ColumnSpec> HostBillColumns();

std::vector<ColumnSpec> BillColumns() {
  std::vector<ColumnSpec> columns = HostBillColumns();
  for (const ColumnSpec& column : conversion::BillTableLayout(true)) {
    bool present = false;
    for (const ColumnSpec& have : columns) present = present || have.name == column.name;
    if (!present) columns.push_back(column);
  }
  return columns;
}

std::vector<ColumnSpec> HostBillColumns() {
  return {{"Sort", "REAL"},          {"OO", "INTEGER"},         {"KEY", "REAL"},
          {"编号", "TEXT(50)"},      {"名称", "TEXT(250)"},     {"单位", "TEXT(20)"},
          {"工程量", "TEXT(12)"},    {"标准单位", "TEXT(20)"},  {"标准工程量", "TEXT(12)"},
          {"附注信息", "TEXT(60)"},  {"取费信息", "TEXT(20)"},  {"定额专业", "TEXT(30)"},
          {"基价", "REAL"},          {"人工费", "REAL"},        {"材料费", "REAL"},
          {"机械费", "REAL"},        {"定额人工费", "REAL"},    {"定额材料费", "REAL"},
          {"定额机械费", "REAL"},    {"主材费", "REAL"},        {"设备费", "REAL"},
          {"汇总_综合单价", "REAL"}, {"汇总_综合合价", "REAL"}, {"汇总_人工费", "REAL"},
          {"汇总_材料费", "REAL"},   {"汇总_机械费", "REAL"},   {"汇总_管理费", "REAL"},
          {"汇总_利润", "REAL"},     {"汇总_暂估价", "REAL"},   {"材料", "TEXT"},
          {"工作内容", "TEXT"},      {"公式", "TEXT"},          {"备注", "TEXT"},
          {"Mark", "TEXT(4)"}};
}

// The layout of the other-items detail tables (其他_暂列表 and its three siblings).
std::vector<ColumnSpec> OtherItemColumns() {
  return {{"Sort", "REAL"},         {"编号", "TEXT(20)"},  {"名称", "TEXT(200)"}, {"单位", "TEXT(20)"},
          {"数量", "REAL"},         {"综合单价", "REAL"},  {"费率", "REAL"},      {"综合合价", "REAL"},
          {"取费信息", "TEXT(30)"}, {"备注", "TEXT(200)"}, {"Mark", "TEXT(4)"}};
}

std::vector<TableSpec> Tables() {
  return {
      {kProjectTreeTable, ProjectTreeColumns()},
      {"编制表",
       {{"Sort", "REAL"},
        {"名称", "TEXT(50)"},
        {"过滤", "TEXT(10)"},
        {"文件", "BLOB"},
        {"备注", "TEXT(100)"}}},
      {"取费表",
       {{"Sort", "REAL"},
        {"顺号", "TEXT(10)"},
        {"项目输出", "TEXT(100)"},
        {"项目", "TEXT(100)"},
        {"计算基础", "TEXT(200)"},
        {"系统计算式", "TEXT"},
        {"费率", "TEXT(20)"},
        {"费用", "REAL"},
        {"编号", "TEXT(20)"},
        {"清单", "TEXT(10)"},
        {"取费信息", "TEXT(30)"},
        {"备注", "TEXT(200)"},
        {"Mark", "TEXT(4)"}}},
      {"清单表", BillColumns()},
      {"措施表", BillColumns()},
      {"其他_暂列表", OtherItemColumns()},
      {"其他_专业表", OtherItemColumns()},
      {"其他_承包表", OtherItemColumns()},
      {"其他_计日工", OtherItemColumns()},
      {"工料机",
       {{"Sort", "REAL"},      {"序号", "REAL"},         {"编号", "TEXT(20)"},     {"名称", "TEXT(60)"},
        {"单位", "TEXT(20)"},  {"Mark", "TEXT(8)"},      {"基价", "REAL"},         {"预算单价", "REAL"},
        {"含税价", "REAL"},    {"信息价", "REAL"},       {"增值税率", "REAL"},     {"控制价", "REAL"},
        {"数量", "REAL"},      {"合价", "REAL"},         {"差价", "REAL"},         {"风险系数", "REAL"},
        {"供应方", "TEXT(8)"}, {"交货方式", "TEXT(50)"}, {"送达地点", "TEXT(50)"}, {"甲评", "BOOLEAN"},
        {"输出", "BOOLEAN"},   {"三材", "TEXT(20)"},     {"备注", "TEXT"}}},
  };
}

void InsertRows(SqliteFile& db) {
  // A template tree holds its root row; the import replaces every row.
  db.Insert(kProjectTreeTable, {{"Sort", 1.0},
                         {"工程名称", std::string("工程项目")},
                         {"LEVEL", std::int64_t{1}},
                         {"PARENT", std::int64_t{0}},
                         {"序号", std::string("1")}});
  // The sheets of a project's report set. A row with a non-blank 过滤 belongs to another kind of
  // project and is dropped from new ones; blanks alone do not filter.
  db.Insert("编制表", {{"Sort", 1.0}, {"名称", std::string("封面")}, {"过滤", std::string("")}});
  db.Insert("编制表", {{"Sort", 2.0},
                       {"名称", std::string("编制说明")},
                       {"过滤", std::string("")},
                       {"文件", Blob{NotesSheetBlob()}}});
  db.Insert("编制表", {{"Sort", 3.0}, {"名称", std::string("投标总价扉页")}, {"过滤", std::string("投标")}});
  db.Insert("编制表", {{"Sort", 4.0}, {"名称", std::string("单位工程汇总表")}, {"过滤", std::string("  ")}});
}

}  // namespace

const std::vector<TableSpec>& TemplateWorkTables() {
  static const std::vector<TableSpec> tables = Tables();
  return tables;
}

void WriteTemplateWorkDb(const std::filesystem::path& file) {
  SqliteFile db(file);
  db.Execute("BEGIN");
  for (const auto& table : TemplateWorkTables()) db.CreateTable(table);
  InsertRows(db);
  db.Execute("COMMIT");
}

}  // namespace hostgen
