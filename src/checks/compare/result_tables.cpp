/*
 * Holds the column layouts of the pre-check's result and tender-data tables as constant lists and
 * rebuilds tables from them. AddResultTables puts the tables on a form without fields, so
 * DefineResultTables or DefineTenderDataTable must lay a table out before AppendFinding can write
 * to it by column name. The layouts are filled during static initialization, so no static
 * initializer elsewhere may define tables from them.
 */
#include "checks/compare/result_tables.h"

#include <vector>

namespace checks::compare {

using platform::forms::FieldType;
using platform::forms::MemTable;

namespace {

// The name is a view of a string literal, valid for the whole run; in the layouts below only text
// columns have a size, the others pass 0.
struct ColumnDef {
  std::string_view name;
  FieldType type;
  int size;
};

constexpr FieldType kInt = FieldType::kInteger;
constexpr FieldType kFloat = FieldType::kFloat;
constexpr FieldType kText = FieldType::kText;
constexpr FieldType kMemo = FieldType::kMemo;

// The five columns every table starts with, followed by the table's own.
std::vector<ColumnDef> WithHead(std::initializer_list<ColumnDef> own) {
  std::vector<ColumnDef> columns = {
      {"id", kInt, 0}, {"Sort", kFloat, 0}, {"工程ID", kText, 100}, {"工程名称", kText, 250}, {"取费标准ID", kText, 10}};
  // Adding the own columns at the end keeps the five shared ones at the same positions in every
  // layout.
  columns.insert(columns.end(), own.begin(), own.end());
  return columns;
}

// 工程量 is a text column, so a quantity keeps its written form, while 综合单价 is converted to a number.
const std::vector<ColumnDef> kDjColumns = WithHead({{"清单编号", kText, 100}, {"清单名称", kText, 250}, {"单位", kText, 60},
    {"工程量", kText, 60},   {"综合单价", kFloat, 0},  {"记录", kText, 60},      {"解决方案", kMemo, 0}});

// Used for both Js and Zh, so a column changed here changes both tabs.
const std::vector<ColumnDef> kJsColumns = WithHead({{"编号", kText, 50},     {"名称", kText, 250},    {"费用类别", kText, 10},
    {"投标金额", kFloat, 0}, {"计算金额", kFloat, 0}, {"差值", kFloat, 0},     {"错误类型", kText, 250},
    {"记录", kText, 20},    {"解决方案", kMemo, 0}});

// Used for both FbW and CsW.
const std::vector<ColumnDef> kItemColumns = WithHead({{"清单编号", kText, 100}, {"清单名称", kText, 250}, {"单位", kText, 60},
    {"工程量", kText, 60},   {"错误类型", kText, 200}, {"错误项", kText, 200},   {"正确项", kText, 200},
    {"招标数据", kMemo, 0},  {"记录", kText, 60},      {"解决方案", kMemo, 0}});

const std::vector<ColumnDef> kOtherColumns = WithHead({{"费用类别", kText, 10},  {"序号", kText, 100},    {"名称", kText, 250},
    {"单位", kText, 60},     {"合价", kFloat, 0},      {"错误类型", kText, 200}, {"错误项", kText, 200},
    {"正确项", kText, 200},  {"招标数据", kMemo, 0},   {"记录", kText, 60},     {"解决方案", kMemo, 0}});

const std::vector<ColumnDef> kFeeColumns = WithHead({{"费用类别", kText, 10},  {"序号", kText, 100},   {"名称", kText, 250},
    {"费率", kFloat, 0},     {"错误类型", kText, 200}, {"错误项", kText, 200}, {"正确项", kText, 200},
    {"招标数据", kMemo, 0},  {"记录", kText, 60},      {"解决方案", kMemo, 0}});

const std::vector<ColumnDef> kItemDataColumns = WithHead({{"清单编号", kText, 100},
                                                 {"清单名称", kText, 250}, {"单位", kText, 60},
                                                 {"工程量", kText, 60},  {"记录", kText, 60}});

const std::vector<ColumnDef> kOtherDataColumns = WithHead({{"费用类别", kText, 10}, {"序号", kText, 100},
                                                  {"名称", kText, 250}, {"单位", kText, 60},    {"合价", kFloat, 0},
                                                  {"记录", kText, 60}});

const std::vector<ColumnDef> kFeeDataColumns = WithHead({{"费用类别", kText, 10}, {"序号", kText, 100},
                                                {"名称", kText, 250}, {"费率", kFloat, 0},    {"记录", kText, 60}});

void Define(MemTable& table, const std::vector<ColumnDef>& columns) {
  table.Close();
  // The old fields go before the loop adds the new ones, or a second run would add the same
  // columns again.
  table.ClearFields();
  // A sort order left from an earlier use could name a column that the new layout lacks.
  table.SetSortOrder({});
  for (const ColumnDef& column : columns) table.AddField(std::string(column.name), column.type, column.size);
  table.CreateDataSet();
  table.EmptyTable();
}

}  // namespace

ResultTables AddResultTables(platform::forms::Form& form) {
  // The members are filled by position and share one type, so a swapped pair would still compile
  // and put findings on the wrong tab; keep the order of the struct.
  return ResultTables{form.Add<MemTable>("MemTableDj"),   form.Add<MemTable>("MemTableJs"),
                      form.Add<MemTable>("MemTableZh"),   form.Add<MemTable>("MemTableFbW"),
                      form.Add<MemTable>("MemTableCsW"),  form.Add<MemTable>("MemTableQtW"),
                      form.Add<MemTable>("MemTableQfW"),  form.Add<MemTable>("MemTableFbzW"),
                      form.Add<MemTable>("MemTableCszW"), form.Add<MemTable>("MemTableQtzW"),
                      form.Add<MemTable>("MemTableQfzW")};
}

void DefineResultTables(const ResultTables& tables) {
  Define(tables.Dj, kDjColumns);
  Define(tables.Js, kJsColumns);
  Define(tables.Zh, kJsColumns);
  Define(tables.FbW, kItemColumns);
  Define(tables.CsW, kItemColumns);
  Define(tables.QtW, kOtherColumns);
  Define(tables.QfW, kFeeColumns);
}

void DefineTenderDataTable(MemTable& table, TenderDataKind kind) {
  // There is no default branch, so a compiler can warn when a new kind has no layout here.
  switch (kind) {
    case TenderDataKind::kItems: Define(table, kItemDataColumns); break;
    case TenderDataKind::kOther: Define(table, kOtherDataColumns); break;
    case TenderDataKind::kFees: Define(table, kFeeDataColumns); break;
  }
}

// The texts are set by field name between Append and Post, so a finding may give some of the
// columns only, in any order.
void AppendFinding(MemTable& table, std::initializer_list<FindingField> fields) {
  table.Append();
  for (const auto& [field, text] : fields) table.SetText(field, text);
  table.Post();
}

}  // namespace checks::compare
