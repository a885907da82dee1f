/*
 * Keeps the column lists of the result grids in one map keyed by table name. MakeColumnsByTable
 * writes them as short specs, which Columns expands into full GridColumn records.
 * ResultGridColumns builds the map on its first call and afterwards only looks names up.
 * SetUpResultGrid asks it for the name of the table being bound, so a table's name decides what
 * its grid shows.
 */
#include "precheck/result_grids.h"

#include <map>
#include <stdexcept>
#include <string>

namespace precheck {

using platform::forms::Alignment;
using platform::forms::GridColumn;

namespace {

// A column as the grids declare it; `title` empty: the field name is the title.
struct ColumnSpec {
  const char* field;
  Alignment alignment = Alignment::kLeft;
  bool read_only = false;
  // Must not be null: Columns reads its first character to tell whether a title was given.
  const char* title = "";
};

constexpr Alignment kRight = Alignment::kRight;

std::vector<GridColumn> Columns(std::initializer_list<ColumnSpec> specs) {
  std::vector<GridColumn> columns;
  for (const ColumnSpec& spec : specs) {
    // The reference is good only until the next emplace_back may move the elements, so each column
    // is filled within its own pass.
    GridColumn& column = columns.emplace_back();
    column.field = spec.field;
    // {"编号"} gets the title 编号, while 名称 with the title "费用名称" still reads the field 名称 and only
    // its heading differs.
    column.title = *spec.title != '\0' ? spec.title : spec.field;
    column.alignment = spec.alignment;
    column.read_only = spec.read_only;
    column.title_alignment = Alignment::kCenter;
  }
  return columns;
}

using ColumnsByTable = std::map<std::string, std::vector<GridColumn>, std::less<>>;

ColumnsByTable MakeColumnsByTable() {
  // Shared by MemTableQfW and MemTableQtW, so a change here alters both grids.
  const std::vector<GridColumn> comparison_fees = Columns({{"工程名称"},
                                                           {"序号"},
                                                           {"名称"},
                                                           {"错误类型"},
                                                           {"错误项", Alignment::kLeft, true},
                                                           {"正确项"},
                                                           {"记录"}});
  const std::vector<GridColumn> comparison_items = Columns({{"工程名称"},
                                                            {"清单编号"},
                                                            {"清单名称"},
                                                            {"错误类型"},
                                                            {"错误项", Alignment::kLeft, true},
                                                            {"正确项"},
                                                            {"记录"}});
  const std::vector<GridColumn> tender_items =
      Columns({{"工程名称"}, {"清单编号"}, {"清单名称"}, {"单位"}, {"工程量", kRight, true}, {"记录"}});
  // The keys must match the tables' own names exactly; a misspelt one shows up only at run time,
  // as the out_of_range of ResultGridColumns.
  return ColumnsByTable{
      {"MemTableDj", Columns({{"工程名称"},
                              {"清单编号"},
                              {"清单名称"},
                              {"单位"},
                              {"工程量", kRight},
                              {"综合单价", kRight, true},
                              {"记录"}})},
      {"MemTableJs", Columns({{"工程名称"},
                              {"编号"},
                              {"名称", Alignment::kLeft, false, "费用名称"},
                              {"投标金额", kRight, true},
                              {"计算金额", kRight},
                              {"差值", kRight},
                              {"错误类型"},
                              {"记录"}})},
      {"MemTableZh", Columns({{"工程名称"}, {"编号"}, {"名称"}, {"错误类型"}, {"记录"}})},
      {"MemTableQfW", comparison_fees},
      {"MemTableQtW", comparison_fees},
      {"MemTableFbW", comparison_items},
      {"MemTableCsW", comparison_items},
      {"MemTableQfzW", Columns({{"工程名称"}, {"序号"}, {"名称"}, {"费率", kRight, true}, {"记录"}})},
      {"MemTableFbzW", tender_items},
      {"MemTableCszW", tender_items},
      {"MemTableQtzW",
       Columns({{"工程名称"}, {"序号"}, {"名称"}, {"单位"}, {"合价", kRight, true, "金额或数量"}, {"记录"}})},
  };
}

// The first five columns stay in view while the rest scroll.
constexpr std::size_t kFrozenColumns = 5;

}  // namespace

const std::vector<GridColumn>& ResultGridColumns(std::string_view table_name) {
  // Built once and never changed, so the references handed out stay valid until the program ends.
  static const ColumnsByTable by_table = MakeColumnsByTable();
  const auto found = by_table.find(table_name);
  if (found == by_table.end()) throw std::out_of_range("no result grid shows " + std::string(table_name));
  return found->second;
}

// The grid keeps a pointer to the table, which must therefore outlive its use there. For an
// unknown table name the lookup throws after the source is set but before columns and look are.
void SetUpResultGrid(platform::forms::Grid& grid, platform::forms::MemTable& table) {
  grid.source = &table;
  grid.columns = ResultGridColumns(table.name());
  // In MemTableDj this holds 工程名称 to 工程量 and lets 综合单价 and 记录 scroll; MemTableZh has just five
  // columns, so all of them stay.
  grid.frozen_columns = kFrozenColumns;
  grid.multi_select = true;
  grid.font.name = "宋体";
  grid.font.size = 14;
}

}  // namespace precheck
