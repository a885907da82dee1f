// The reference solution and the tender data shown under a result grid.
#include <gtest/gtest.h>

#include "common/ini.h"
#include "common/material_memo.h"
#include "common/text_helpers.h"
#include "fixtures/scratch_folder.h"
#include "hostgen/install/solutions_ini.h"
#include "platform/forms/controls.h"
#include "precheck/solutions.h"
#include "precheck_harness.h"

namespace {

using prechecktest::Harness;
using prechecktest::RowTexts;

// Builds a line in the form the 招标数据 field holds: the values in order with FieldSeparator between
// them and none at the end.
std::string Line(const std::vector<std::string>& fields) { return JoinText(fields, FieldSeparator); }

TEST(ReferenceSolution, LinesOfTheFindingsSectionReplaceTheMemo) {
  Harness h;
  const std::string ini = h.folder / "Zjk.INI";
  const std::string sep(FieldSeparator);
  IniWriteString(ini, "清单综合单价为零", "解决方法", "第一步" + sep + "第二步" + sep + "第三步");
  IniWriteString(ini, "五统一缺项", "解决方法", "补齐" + sep);
  auto& memo = h.form.Add<platform::forms::Memo>("RzMemo1");
  memo.lines = {"earlier"};

  // This table is never defined, so it has no finding to read, and the call has to leave the memo
  // as it is.
  auto& closed_table = h.form.Add<platform::forms::MemTable>("closed");
  precheck::ShowSolution(closed_table, memo, ini);  // before a run: nothing changes
  EXPECT_EQ(memo.lines, (std::vector<std::string>{"earlier"}));

  struct Case {
    const char* solution;
    std::vector<std::string> lines;
  };
  // The memo is kept from case to case, so the unknown section must also clear the two lines left
  // by the case before it.
  for (const Case& c : {Case{"清单综合单价为零", {"第一步", "第二步", "第三步"}},
                        Case{"五统一缺项", {"补齐", ""}},  // a trailing separator gives an empty last line
                        Case{"没有这一节", {}}}) {
    SCOPED_TRACE(c.solution);
    // Defining the tables anew empties them, so the finding appended next is the sole row.
    checks::compare::DefineResultTables(h.tables);
    checks::compare::AppendFinding(h.tables.Dj, {{"解决方案", c.solution}});
    precheck::ShowSolution(h.tables.Dj, memo, ini);
    EXPECT_EQ(memo.lines, c.lines);
  }
  precheck::ShowSolution(h.tables.Dj, memo, h.folder / "missing.INI");
  EXPECT_TRUE(memo.lines.empty());
}

TEST(TenderData, EachLineBecomesARowByItsLayout) {
  struct Case {
    const char* name;
    checks::compare::TenderDataKind kind;
    std::string tender_data;
    // The columns to read from the filled table. The texts in rows list their values in this
    // order, which need not be the order of the line.
    std::vector<std::string> fields;
    std::vector<std::string> rows;
  };
  const std::vector<std::string> fee_fields = {"Sort", "工程ID", "工程名称", "取费标准ID", "费用类别", "序号", "名称", "费率", "记录"};
  const std::vector<std::string> other_fields = {"Sort", "工程ID", "工程名称", "序号", "名称", "单位", "合价", "取费标准ID", "费用类别", "记录"};
  // Values are placed by position, not by meaning: in the broken line the second part puts 土 into
  // 工程ID and m3 into 工程名称, and the columns past its five values stay empty.
  const std::vector<std::string> item_fields = {"Sort", "工程ID", "工程名称", "清单编号", "清单名称", "单位", "工程量", "取费标准ID", "记录"};
  // The number of fields picks the layout of a fee line. With five, the third value 2 fills both
  // 取费标准ID and 序号, and 费用类别 and 费率 stay empty. With eight, the sixth and seventh values, 1 and 9,
  // go to 取费标准ID and 费用类别. Sort is not part of the line; it counts the rows from 1.
  const Case cases[] = {
      {"fee standard, five fields", checks::compare::TenderDataKind::kFees, Line({"3", "土建", "2", "装饰", "取费标准"}),
       fee_fields, {"1|3|土建|2||2|装饰||取费标准"}},
      {"rate, eight fields", checks::compare::TenderDataKind::kFees,
       Line({"3", "土建", "S9", "F9", "3.5", "1", "9", "费用汇总"}), fee_fields, {"1|3|土建|1|9|S9|F9|3.5|费用汇总"}},
      {"other item, nine fields", checks::compare::TenderDataKind::kOther,
       Line({"3", "土建", "R1", "普工", "工日", "10", "1", "1", "计日工"}), other_fields,
       {"1|3|土建|R1|普工|工日|10|1|1|计日工"}},
      {"item, eight fields", checks::compare::TenderDataKind::kItems,
       Line({"3", "土建", "001", "挖土", "m3", "10", "1", "分部分项"}), item_fields,
       {"1|3|土建|001|挖土|m3|10|1|分部分项"}},
      // A name holding a line break splits the line: each part fills the columns it has fields for.
      {"broken line", checks::compare::TenderDataKind::kItems,
       Line({"3", "土建", "001", "挖"}) + "\r\n" + Line({"土", "m3", "10", "1", "分部分项"}), item_fields,
       {"1|3|土建|001|挖||||", "2|土|m3|10|1|分部分项|||"}},
      {"empty", checks::compare::TenderDataKind::kItems, "", item_fields, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    platform::forms::MemTable& result = c.kind == checks::compare::TenderDataKind::kFees    ? h.tables.QfW
                                        : c.kind == checks::compare::TenderDataKind::kOther ? h.tables.QtW
                                                                                     : h.tables.FbW;
    platform::forms::MemTable& data = c.kind == checks::compare::TenderDataKind::kFees    ? h.tables.QfzW
                                      : c.kind == checks::compare::TenderDataKind::kOther ? h.tables.QtzW
                                                                                   : h.tables.FbzW;
    checks::compare::AppendFinding(result, {{"招标数据", c.tender_data}});
    precheck::FillTenderData(result, data, c.kind);
    EXPECT_EQ(RowTexts(data, c.fields), c.rows);
  }
}

TEST(TenderData, ASecondCallKeepsOnlyTheSecondRowsData) {
  Harness h;
  checks::compare::AppendFinding(h.tables.FbW, {{"招标数据", Line({"3", "土建", "001", "挖土", "m3", "10", "1", "分部分项"})}});
  checks::compare::AppendFinding(h.tables.FbW, {{"招标数据", Line({"3", "土建", "002", "回填", "m3", "5", "1", "分部分项"})}});
  // FillTenderData works on the current row, so the cursor has to be set before each call. The
  // second call replaces the first row's data, so 001 is gone.
  h.tables.FbW.First();
  precheck::FillTenderData(h.tables.FbW, h.tables.FbzW, checks::compare::TenderDataKind::kItems);
  h.tables.FbW.Next();
  precheck::FillTenderData(h.tables.FbW, h.tables.FbzW, checks::compare::TenderDataKind::kItems);
  EXPECT_EQ(RowTexts(h.tables.FbzW, {"清单编号"}), (std::vector<std::string>{"002"}));
}

TEST(SolutionsIni, TheInstallationNamesEverySolutionInCodePage936) {
  fixtures::ScratchFolder folder;
  hostgen::WriteSolutionsIni(folder.path());
  const std::string file = folder / "Zjk.INI";
  // Reads the raw bytes, because the code page shows there; the sections below are read back
  // through the ini functions.
  const std::string bytes = fixtures::ReadFile(file);
  EXPECT_NE(bytes.find("\xAA\xD0"), std::string::npos);  // FieldSeparator in code page 936
  for (const char* section : {"清单综合单价为零", "工程总造价", "投标报价", "五统一重复项目", "总价措施多项"}) {
    SCOPED_TRACE(section);
    // A missing section would read as the empty default and not give two parts. Two parts mean two
    // steps with one separator between them.
    EXPECT_EQ(SplitText(IniReadString(file, section, "解决方法", ""), FieldSeparator).size(), 2u);
  }
}

}  // namespace
