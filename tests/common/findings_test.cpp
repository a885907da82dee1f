/*
 * Checks the list that collects the problems found by a check, from noting them to showing them.
 * One shared sample feeds the tests of counting, of filling a grid's table and of building a
 * message. The remaining tests cover the texts that say where a problem lies, and the import
 * report that keeps its problems in the same list.
 */
#include "common/findings.h"

#include <gtest/gtest.h>

#include "common/import_issues.h"
#include "platform/forms/grid.h"

namespace {

// Five calls leave three entries. The third call repeats the first and raises its count to 2,
// NoteOnce finds its entry present and adds nothing, and the last differs from the first in its
// kind alone, which is enough for an entry of its own.
Findings SomeFindings() {
  Findings findings;
  findings.Note("清单表 第 3 行", "缺项", "清单 010101001001 没有工程量");
  findings.Note("", "提示", "投标文件没有签章");
  findings.Note("清单表 第 3 行", "缺项", "清单 010101001001 没有工程量");
  findings.NoteOnce("", "提示", "投标文件没有签章");
  findings.Note("清单表 第 3 行", "不符", "清单 010101001001 没有工程量");
  return findings;
}

TEST(Findings, EqualFindingsAreCountedInTheOrderFirstNoted) {
  const Findings findings = SomeFindings();
  ASSERT_EQ(findings.size(), 3u);
  EXPECT_EQ(findings.entries()[0].count, 2);
  EXPECT_EQ(findings.entries()[1].count, 1);  // NoteOnce does not count
  EXPECT_EQ(findings.entries()[2].what, "不符");
}

TEST(Findings, FillTheTableOfAResultGrid) {
  platform::forms::Form form("TCheckResult");
  auto& table = form.Add<platform::forms::MemTable>("MemTableJg");
  auto& grid = form.Add<platform::forms::Grid>("DBGridJg");
  // The grid draws from this table, so filling the table is enough for the cells to show the
  // findings. The kind goes to a field without a column.
  grid.source = &table;
  grid.AddColumn("位置");
  grid.AddColumn("说明");
  grid.AddColumn("次数");
  SomeFindings().Fill(table, {.where = "位置", .what = "类别", .text = "说明", .count = "次数"});
  ASSERT_EQ(table.RecordCount(), 3u);
  EXPECT_EQ(table.CurrentRow(), 0u);
  EXPECT_EQ(grid.DrawCell(0, 0).text, "清单表 第 3 行");
  EXPECT_EQ(grid.DrawCell(0, 2).text, "2");
  EXPECT_EQ(grid.DrawCell(1, 1).text, "投标文件没有签章");
  // A second fill replaces the rows and fields; a field left out is not defined.
  Findings one;
  one.Note("", "提示", "无");
  one.Fill(table, {.where = "", .what = "类别", .text = "说明", .count = ""});
  EXPECT_EQ(table.RecordCount(), 1u);
  EXPECT_FALSE(table.HasField("位置"));
  EXPECT_EQ(table.FieldText("类别"), "提示");
}

TEST(Findings, MessageListsThemUnderTheHeadingUpToALimit) {
  const Findings findings = SomeFindings();
  EXPECT_EQ(findings.Message("检查发现以下问题："),
            "检查发现以下问题：\r\n"
            "清单表 第 3 行：清单 010101001001 没有工程量（2 次）\r\n"
            "投标文件没有签章\r\n"
            "清单表 第 3 行：清单 010101001001 没有工程量\r\n");
  // The limit counts entries, not occurrences: one of three is shown, so the last line reports 2
  // more. The empty heading adds no blank line.
  EXPECT_EQ(findings.Message("", 1),
            "清单表 第 3 行：清单 010101001001 没有工程量（2 次）\r\n……另有 2 条\r\n");
  // With nothing found, even the heading is left out, so an empty text means that there is nothing
  // to show.
  EXPECT_EQ(Findings().Message("检查发现以下问题："), "");
}

TEST(Findings, PlacesOfElementsAndRows) {
  platform::xml::Document doc;
  ASSERT_TRUE(doc.LoadBytes("<建设项目><单项工程><单位工程/></单项工程></建设项目>"));
  EXPECT_EQ(ElementPath(doc.Root().Child(0).Child(0)), "建设项目/单项工程/单位工程");
  EXPECT_EQ(ElementPath(platform::xml::Node()), "");
  EXPECT_EQ(TableRow("清单表", 3), "清单表 第 3 行");
}

// The import's report is one user of the list: its findings fill a grid like any others.
TEST(Findings, ImportIssuesAreFindings) {
  ImportIssues issues;
  issues.NoteMissing("清单项目", "编码");
  issues.NoteMissing("清单项目", "编码");
  issues.NoteChanged("工程名称中的“|”已去掉");
  ASSERT_EQ(issues.findings().size(), 2u);
  EXPECT_EQ(issues.findings().entries()[0].what, ImportIssues::kMissing);
  EXPECT_EQ(issues.findings().entries()[0].count, 2);
}

}  // namespace
