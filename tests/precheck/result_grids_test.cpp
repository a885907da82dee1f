// The eleven grids of the pre-check window: the columns each shows of its table (order, titles,
// alignment, read-only marks), the look they share, and what an edit in a cell does.
#include "precheck/result_grids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/scripted_ui.h"
#include "checks/compare/result_tables.h"
#include "precheck/precheck_window.h"

namespace {

using platform::forms::Alignment;
using platform::forms::GridColumn;

// A column written as "field", "field=title" when the title differs, then " R" for right-aligned and
// " ro" for read-only.
std::string Described(const GridColumn& column) {
  // The marks follow the title in a fixed order: field 合价 titled 金额或数量, right-aligned and
  // read-only, becomes "合价=金额或数量 R ro". An alignment other than right leaves no mark.
  std::string text = column.field;
  if (column.title != column.field) text += "=" + column.title;
  if (column.alignment == Alignment::kRight) text += " R";
  if (column.read_only) text += " ro";
  return text;
}

// Both names are component names looked up in the window; the columns stand in display order, in
// the notation of Described.
struct GridCase {
  std::string grid;
  std::string table;
  std::vector<std::string> columns;
};

const std::vector<std::string> kFeeComparison = {"工程名称",  "序号",   "名称", "错误类型",
                                                 "错误项 ro", "正确项", "记录"};
const std::vector<std::string> kItemComparison = {"工程名称",  "清单编号", "清单名称", "错误类型",
                                                  "错误项 ro", "正确项",   "记录"};
const std::vector<std::string> kTenderItems = {"工程名称", "清单编号",    "清单名称",
                                               "单位",     "工程量 R ro", "记录"};

const GridCase kGrids[] = {
    {"DBGridEhDj",
     "MemTableDj",
     {"工程名称", "清单编号", "清单名称", "单位", "工程量 R", "综合单价 R ro", "记录"}},
    {"DBGridEhJs",
     "MemTableJs",
     {"工程名称", "编号", "名称=费用名称", "投标金额 R ro", "计算金额 R", "差值 R", "错误类型", "记录"}},
    {"DBGridEhZh", "MemTableZh", {"工程名称", "编号", "名称", "错误类型", "记录"}},
    {"DBGridEhQfW", "MemTableQfW", kFeeComparison},
    {"DBGridEhQtW", "MemTableQtW", kFeeComparison},
    {"DBGridEhFbW", "MemTableFbW", kItemComparison},
    {"DBGridEhCsW", "MemTableCsW", kItemComparison},
    {"DBGridEhQfzW", "MemTableQfzW", {"工程名称", "序号", "名称", "费率 R ro", "记录"}},
    {"DBGridEhFbzW", "MemTableFbzW", kTenderItems},
    {"DBGridEhCszW", "MemTableCszW", kTenderItems},
    {"DBGridEhQtzW", "MemTableQtzW", {"工程名称", "序号", "名称", "单位", "合价=金额或数量 R ro", "记录"}},
};

// Every table defined, as after a run and a press on each comparison grid.
void DefineAllTables(precheck::TFormZtbWty& window) {
  window.DefineResultTables();
  // The kind decides the fields of a tender-data table, so it must suit the grid that shows it: 费率
  // comes with kFees, 合价 with kOther and 工程量 with kItems. The field check of the first test
  // depends on this pairing.
  checks::compare::DefineTenderDataTable(window.Tables.FbzW, checks::compare::TenderDataKind::kItems);
  checks::compare::DefineTenderDataTable(window.Tables.CszW, checks::compare::TenderDataKind::kItems);
  checks::compare::DefineTenderDataTable(window.Tables.QtzW, checks::compare::TenderDataKind::kOther);
  checks::compare::DefineTenderDataTable(window.Tables.QfzW, checks::compare::TenderDataKind::kFees);
}

TEST(ResultGrids, EachGridShowsItsTablesColumnsInOrderWithTitlesAlignmentAndReadOnlyMarks) {
  fixtures::ScriptedUi ui;
  precheck::TFormZtbWty window;
  DefineAllTables(window);
  for (const GridCase& c : kGrids) {
    SCOPED_TRACE(c.grid);
    const auto& grid = window.Get<platform::forms::Grid>(c.grid);
    const auto& table = window.Get<platform::forms::MemTable>(c.table);
    // Compares addresses: the grid has to show the window's own table object, since another table
    // with equal fields would not follow the findings written to this one.
    EXPECT_EQ(grid.source, &table);
    std::vector<std::string> shown;
    for (const GridColumn& column : grid.columns) {
      shown.push_back(Described(column));
      EXPECT_EQ(column.title_alignment, Alignment::kCenter) << column.field;
      EXPECT_TRUE(table.HasField(column.field)) << column.field;  // a column shows a field of its table
    }
    EXPECT_EQ(shown, c.columns);
    EXPECT_EQ(precheck::ResultGridColumns(c.table).size(), grid.columns.size());
    // The same count holds for all eleven grids. DBGridEhZh has exactly five columns, so there the
    // frozen part covers the whole grid.
    EXPECT_EQ(grid.frozen_columns, 5u);
    EXPECT_TRUE(grid.multi_select);
    EXPECT_EQ(grid.font.name, "宋体");
    EXPECT_EQ(grid.font.size, 14);
  }
  // An unknown table name has to throw instead of giving an empty list, which a caller could take
  // for a grid without columns.
  EXPECT_THROW(precheck::ResultGridColumns("MemTableXx"), std::out_of_range);
}

// The index of the column whose field is `field`.
std::size_t ColumnOf(const platform::forms::Grid& grid, const std::string& field) {
  // The first match wins. With no match ADD_FAILURE marks the test as failed but does not stop it,
  // and the result is one past the last index, so the caller goes on with a column that does not
  // exist.
  for (std::size_t i = 0; i < grid.columns.size(); ++i)
    if (grid.columns[i].field == field) return i;
  ADD_FAILURE() << "no column " << field << " in " << grid.name();
  return grid.columns.size();
}

TEST(ResultGrids, AnEditChangesOnlyTheInMemoryRowAndAReadOnlyColumnRefusesIt) {
  fixtures::ScriptedUi ui;
  precheck::TFormZtbWty window;
  DefineAllTables(window);
  // Two rows go into this table so that an edit of row 1 can be told apart from row 0, which is
  // read again at the end.
  checks::compare::AppendFinding(window.Tables.Dj,
                          {{"工程名称", "土建"}, {"工程量", "2"}, {"综合单价", "0"}, {"记录", "分部分项"}});
  checks::compare::AppendFinding(window.Tables.Dj, {{"工程名称", "安装"}, {"工程量", "5"}, {"综合单价", "0"}});
  checks::compare::AppendFinding(window.Tables.Js, {{"名称", "税金"}, {"投标金额", "10"}, {"计算金额", "11"}});
  checks::compare::AppendFinding(window.Tables.QfW, {{"错误项", "甲"}, {"正确项", "乙"}});
  checks::compare::AppendFinding(window.Tables.QtzW, {{"名称", "暂列金额"}, {"合价", "100"}});

  struct Case {
    const char* grid;
    std::size_t row;
    const char* field;
    const char* typed;
    bool taken;
    const char* stored;  // the field's text afterwards
  };
  // The cases share one window and their edits add up, but no two touch the same cell, so their
  // order does not matter. For example, 9 typed into the read-only 综合单价 leaves the appended 0.
  const Case cases[] = {
      {"DBGridEhDj", 1, "工程量", "3.5", true, "3.5"},       {"DBGridEhDj", 0, "综合单价", "9", false, "0"},
      {"DBGridEhJs", 0, "计算金额", "12.5", true, "12.5"},   {"DBGridEhJs", 0, "名称", "规费", true, "规费"},
      {"DBGridEhJs", 0, "投标金额", "1", false, "10"},       {"DBGridEhQfW", 0, "正确项", "丙", true, "丙"},
      {"DBGridEhQfW", 0, "错误项", "丁", false, "甲"},       {"DBGridEhQtzW", 0, "合价", "1", false, "100"},
      {"DBGridEhQtzW", 0, "名称", "计日工", true, "计日工"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.grid) + " " + c.field);
    auto& grid = window.Get<platform::forms::Grid>(c.grid);
    EXPECT_EQ(grid.EditCell(c.row, ColumnOf(grid, c.field), c.typed), c.taken);
    // FieldText reads the current record, so the table has to be moved to the edited row first.
    grid.source->MoveTo(c.row);
    EXPECT_EQ(grid.source->FieldText(c.field), c.stored);
  }
  // The other row of the edited table is untouched; the next run's tables start empty.
  window.Tables.Dj.First();
  EXPECT_EQ(window.Tables.Dj.FieldText("工程量"), "2");
  window.DefineResultTables();
  EXPECT_EQ(window.Tables.Dj.RecordCount(), 0u);
  // Several rows may be selected at once.
  checks::compare::AppendFinding(window.Tables.Dj, {{"工程名称", "土建"}});
  checks::compare::AppendFinding(window.Tables.Dj, {{"工程名称", "安装"}});
  // Row indexes start at 0: with two rows, 1 is the last one and 2 is refused. The refused call
  // leaves the selection where it was, so its top stays 1.
  EXPECT_TRUE(window.DBGridEhDj.SelectRow(1));
  EXPECT_FALSE(window.DBGridEhDj.SelectRow(2));
  EXPECT_EQ(window.DBGridEhDj.MultiSelectionTop(), 1);
}

}  // namespace
