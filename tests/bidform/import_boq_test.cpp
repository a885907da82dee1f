/*
 * Runs the bill import on small XML sections and reads the resulting 清单表 back as text rows for
 * comparison. The string builders make the divisions and items, and BoqUnit wraps them in one 分部分项
 * element, hands that to ImportBoqSection and owns the unit whose database receives the rows. In
 * the expected rows "<null>" is a column without a value and "" is a stored empty text, and the
 * two are not interchangeable. Besides the rows, the tests check what the import leaves behind:
 * messages and statuses of the scripted UI, the import report, no open transaction and PubProgress
 * back at null. The mode and the section room have to be set before Import is called.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/progress_window.h"
#include "fixtures/sample_file.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/unit_import.h"
#include "platform/db/error.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A bill item with every attribute the import reads; the prices are fixed, `more` is appended as it
// stands.
std::string Item(const std::string& fee_id, const std::string& code, const std::string& name,
                 const std::string& more = R"( 主要清单="false")") {
  // The texts go into the attributes unescaped, so a line break in a name has to be passed as
  // &#13;&#10;. `more` needs its own leading blank, and passing it replaces the default 主要清单
  // attribute. The element must end in "/>", because PricedItem cuts exactly these two characters
  // off to add children.
  return R"(<清单项目 取费标准ID=")" + fee_id + R"(" 编码=")" + code + R"(" 名称=")" + name +
         R"(" 单位="m3" 工程量="10" 综合单价="5.5" 人工单价="1" 材料单价="2" 机械单价="3" 主材单价="0.1")"
         R"( 设备单价="0.2" 管理费="0.3" 利润="0.4" 综合合价="55" 暂估材料单价="0.6")" +
         more + "/>";
}

std::string Division(const std::string& number, const std::string& name, const std::string& pre_tax,
                     const std::string& children = "") {
  // `pre_tax` is written as given, which lets a test try spellings such as "TRUE". The children
  // keep their order, and that order decides whether the division opens with an item or with a
  // nested division.
  return R"(<分部 编号=")" + number + R"(" 名称=")" + name + R"(" 是否税前项目=")" + pre_tax + R"(">)" +
         children + "</分部>";
}

// A unit whose GxZb.Gf lists two fee standards the mapping file knows: 1 -> 建筑工程, 2 -> 土石方工程.
struct BoqUnit {
  // The fee standards must be written before the import, since the rows' 取费信息 is found from the
  // ids 1 and 2 listed here. An item with any other id, such as 9, has no fee table.
  explicit BoqUnit(BidFormMode mode = BidFormMode::ImportTender) : unit(mode) {
    unit.WriteFeeStandards({{"1", "建筑装饰装修工程|专业_建筑"}, {"2", "土石方及桩基础工程|专业_土石方"}});
  }
  void Import(const std::string& divisions) {
    // An empty `divisions` still gives a 分部分项 element that exists, which the import treats
    // differently from a null node.
    bidform::ImportBoqSection(unit.import(), unit.unit_dir(),
                              unit.Parse("<分部分项>" + divisions + "</分部分项>"));
  }
  Rows Kinds() const {
    return unit.Rows("清单表", {"Sort", "OO", "编号", "名称", "Mark", "取费信息", "附注信息"});
  }

  // Declared before the unit, so the scripted UI is constructed first and destroyed last and is
  // there for the unit's whole life.
  fixtures::ScriptedUi ui;
  fixtures::UnitImport unit;
};

TEST(ImportBoqSection, DivisionsItemsAndDescriptionsInDocumentOrder) {
  BoqUnit boq;
  boq.Import(
      Division("0101", "土石方", "false",
               Item("2", "010101001001", "平整场地&#13;&#10;1. 土壤类别：三类&#13;&#10;2. 弃土运距：5km",
                    R"( 主要清单="true")") +
                   Item("1", "010101002001", "挖土方")) +
      // A division that opens with a nested one heads a section; the item after the nested
      // division names only its own row.
      Division("0102", "砌筑", "false",
               R"(<分部 编号="010201" 名称="砖基础"/>)" + Item("1", "010401001001", "砖基础")) +
      Division("0103", "空分部", "false") +
      Division("", "税前项目", "true", Item("9", "990101001001", "税前项")));
  // Sort numbers every row, while OO counts only the 项 rows, here 1 to 4. A division takes the fee
  // table of its first item: 0101 opens with fee standard 2 and so gets 土石方工程, although its second
  // item has 1. The nested 砖基础 is stored with an empty 编号 even though the file gives it 010201.
  const Rows expected = {
      {"1", "<null>", "0101", "土石方", "部", "土石方工程", "<null>"},
      {"2", "1", "010101001001", "平整场地", "项", "土石方工程", "主要项目"},
      {"3", "<null>", "<null>", "1. 土壤类别：三类", "描述", "<null>", "<null>"},
      {"4", "<null>", "<null>", "2. 弃土运距：5km", "描述", "<null>", "<null>"},
      {"5", "2", "010101002001", "挖土方", "项", "建筑工程", "<null>"},
      {"6", "<null>", "0102", "砌筑", "段", "<null>", "<null>"},
      {"7", "<null>", "", "砖基础", "部", "<null>", "<null>"},
      {"8", "3", "010401001001", "砖基础", "项", "建筑工程", "<null>"},
      {"9", "<null>", "0103", "空分部", "部", "<null>", "<null>"},
      // The pre-tax division names itself, so no 税前项目 section row comes before it; an unknown
      // fee standard gives an empty fee table name.
      {"10", "<null>", "", "税前项目", "部", "", "<null>"},
      {"11", "4", "990101001001", "税前项", "项", "", "<null>"},
  };
  EXPECT_EQ(boq.Kinds(), expected);
  EXPECT_TRUE(boq.ui.Messages().empty());
  EXPECT_EQ(boq.ui.statuses().front(), "正在导分部分项清单,请稍候...");
  // The progress window is reached through this global, so a pointer left set after the import
  // would outlast its window.
  EXPECT_EQ(PubProgress, nullptr);
  EXPECT_TRUE(boq.unit.import().ImportReport.empty());
}

// An item with its resource analysis and two quotas, as a control-price file carries it.
std::string PricedItem(const std::string& code, const std::string& name) {
  // The two quotas have different fee standards, 2 and then 1, while the item itself has 1.
  const std::string children =
      R"(<工料机分析表><工料机分析明细 工料机编码="" 工料机名称="其他费用" 单位="元" 单价="1" 数量="2"/></工料机分析表>)"
      R"(<定额>)"
      R"(<定额项目 取费标准ID="2" 定额库编号="0" 标准编码="A1-1" 编码="A1-1" 名称="定额甲" 单位="100m3" 工程量="0.1")"
      R"( 综合单价="1" 人工单价="1" 材料单价="0" 机械单价="0" 主材单价="0" 设备单价="0" 管理费="0" 利润="0")"
      R"( 综合合价="1" 暂估材料单价="0"/>)"
      R"(<定额项目 取费标准ID="1" 定额库编号="0" 标准编码="A1-2" 编码="A1-2" 名称="定额乙" 单位="m3" 工程量="1")"
      R"( 综合单价="1" 人工单价="1" 材料单价="0" 机械单价="0" 主材单价="0" 设备单价="0" 管理费="0" 利润="0")"
      R"( 综合合价="1" 暂估材料单价="0"/>)"
      R"(</定额>)";
  std::string item = Item("1", code, name);
  // Turns the self-closing item into one with children: the last two characters "/>" are replaced
  // by ">", the children and a closing tag.
  return item.substr(0, item.size() - 2) + ">" + children + "</清单项目>";
}

// The unit import gives the rows their final Sort and KEY as it writes them, leaving a free Sort before
// each section start: the table must end as the bill import alone leaves it once InsertSectionRows has
// moved and keyed the rows. The divisions below name their row's fee table late (a nested division
// whose first item follows a sub-division, one without items, one whose sub-division follows an item)
// and change fee standards at every level.
TEST(ImportBoqSection, RowsPlacedAsWrittenEndAsRowsMovedAfterwards) {
  // 甲 gets its first own item only after the sub-divisions 乙 and 空, so its fee table is known when
  // later rows are already written. 丙 then follows an item of its parent and changes fee standard
  // between its two items.
  const std::string nested =
      R"(<分部 编号="0101" 名称="甲"><分部 编号="010101" 名称="乙">)" + Item("2", "1", "乙项") +
      R"(</分部><分部 编号="010102" 名称="空"/>)" + Item("1", "2", "甲项") +
      R"(<分部 编号="010103" 名称="丙">)" + Item("2", "3", "丙项") + Item("1", "4", "丙项二") + "</分部></分部>";
  const std::string divisions =
      Division("01", "A", "false", nested + Item("2", "5", "A项")) +
      Division("02", "B", "false", Item("1", "6", "B项&#13;&#10;特征") + nested) +
      Division("03", "C", "false", Item("1", "7", "C项") + PricedItem("8", "C项二")) +
      Division("", "税前", "true", Item("2", "9", "税前项"));
  for (const BidFormMode mode : {BidFormMode::ImportTender, BidFormMode::ImportControlPrice}) {
    SCOPED_TRACE(static_cast<int>(mode));
    std::vector<Rows> tables;
    // The order matters for reading a failure: tables[0] holds the rows moved afterwards, which is
    // the reference, and tables[1] the rows placed while they were written.
    for (const bidform::SectionRoom room : {bidform::SectionRoom::kToMake, bidform::SectionRoom::kToLeave}) {
      BoqUnit boq(mode);
      boq.unit.import().BillSectionRoom = room;
      boq.Import(divisions);
      // Called for both kinds of room, with the same value the import ran with, so that each table
      // is in its final state before it is read.
      bidform::InsertSectionRows(boq.unit.import(), boq.unit.work_db(), "清单表",
                                 boq.unit.import().BillSectionRoom);
      tables.push_back(boq.unit.Rows("清单表", {"Sort", "KEY", "Mark", "名称", "取费信息"}));
    }
    EXPECT_EQ(tables[1], tables[0]);
    // Keeps the comparison from passing on two empty or cut-off tables. The XML alone gives 26
    // rows in tender mode (10 under A, 11 under B, 3 under C, 2 under 税前), so more than 30 also
    // needs section rows.
    EXPECT_GT(tables[0].size(), 30u);
  }
}

TEST(ImportBoqSection, NestedDivisionsAndQuotasContinueTheSectionsNumbering) {
  const std::string divisions =
      Division("01", "A", "false",
               R"(<分部 编号="0101" 名称="甲"><分部 编号="010101" 名称="乙">)" + Item("2", "1", "嵌套项") +
                   "</分部></分部>" + PricedItem("2", "项二&#13;&#10;特征")) +
      Division("02", "B", "false", PricedItem("3", "项三"));
  struct Case {
    BidFormMode mode;
    std::vector<std::string> rows;  // 名称 / Mark of the rows in Sort order
  } cases[] = {
      {BidFormMode::ImportTender,
       {"A/段", "甲/部", "乙/部", "嵌套项/项", "项二/项", "特征/描述", "B/部", "项三/项"}},
      // Quotas follow the item's description rows.
      {BidFormMode::ImportControlPrice,
       {"A/段", "甲/部", "乙/部", "嵌套项/项", "项二/项", "特征/描述", "定额甲/定额", "定额乙/定额", "B/部",
        "项三/项", "定额甲/定额", "定额乙/定额"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    BoqUnit boq(c.mode);
    boq.Import(divisions);
    const Rows rows = boq.unit.Rows("清单表", {"Sort", "名称", "Mark", "OO", "材料"});
    std::vector<std::string> kinds;
    std::vector<int> item_numbers;
    for (size_t i = 0; i < rows.size(); ++i) {
      // Sort has to run from 1 without gaps across nested divisions, descriptions and quotas, not
      // start again in each division.
      EXPECT_EQ(rows[i][0], std::to_string(i + 1));
      kinds.push_back(rows[i][1] + "/" + rows[i][2]);
      if (rows[i][2] == "项") {
        item_numbers.push_back(std::stoi(rows[i][3]));
        // Only a control-price import brings the resource analysis of the top-level items.
        const bool analysed = c.mode == BidFormMode::ImportControlPrice && rows[i][1] != "嵌套项";
        // 材料 has a value only where the resource analysis was imported. 嵌套项 comes from Item and
        // has no analysis in its XML, so it stays without one in both modes.
        EXPECT_EQ(rows[i][4] != "<null>", analysed) << rows[i][1];
      }
    }
    EXPECT_EQ(kinds, c.rows);
    ASSERT_EQ(item_numbers.size(), 3u);
    EXPECT_EQ(item_numbers[0], 1);
    // Only growth is required after the first number, so numbers skipped between items, for
    // instance where quotas lie between them, would still pass.
    EXPECT_LT(item_numbers[0], item_numbers[1]);
    EXPECT_LT(item_numbers[1], item_numbers[2]);
  }
}

// The extra 段 row appears once, before the first pre-tax division, and is left out when that
// division's name already contains 税前项目. The flag is read without regard to case, as "TRUE" shows,
// and an ordinary division after the pre-tax ones adds no further row.
TEST(ImportBoqSection, PreTaxSectionRowBeforeTheFirstPreTaxDivisionOnly) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> divisions;  // 名称, 是否税前项目
    std::vector<std::string> names;                              // 名称 of the rows, 段 rows marked "*"
  } cases[] = {
      {"a pre-tax division named so",
       {{"分部工程", "false"}, {"税前项目", "true"}},
       {"分部工程", "税前项目"}},
      {"two pre-tax divisions", {{"A", "true"}, {"B", "true"}}, {"*税前项目", "A", "B"}},
      {"after an ordinary division",
       {{"A", "false"}, {"B", "TRUE"}, {"C", "false"}},
       {"A", "*税前项目", "B", "C"}},
      {"named in part", {{"其他税前项目费", "true"}}, {"其他税前项目费"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BoqUnit boq;
    std::string divisions;
    for (const auto& [name, pre_tax] : c.divisions) divisions += Division("01", name, pre_tax);
    boq.Import(divisions);
    std::vector<std::string> names;
    // Mark is needed beside the name, because a division may itself be called 税前项目. Only the
    // inserted section row gets the "*".
    for (const auto& row : boq.unit.Rows("清单表", {"名称", "Mark"}))
      names.push_back((row[1] == "段" ? "*" : "") + row[0]);
    EXPECT_EQ(names, c.names);
  }
}

TEST(ImportBoqSection, ItemRowTakesThePricesOfTheItem) {
  BoqUnit boq;
  boq.Import(Division("01", "A", "false", Item("1", "010101001001", "平整场地")));
  const std::vector<std::string> columns = {"编号",        "单位",          "标准单位",    "工程量",
                                            "标准工程量",  "汇总_综合单价", "汇总_人工费", "汇总_材料费",
                                            "汇总_机械费", "主材费",        "设备费",      "汇总_管理费",
                                            "汇总_利润",   "汇总_综合合价", "汇总_暂估价", "材料费"};
  const Rows rows = boq.unit.Rows("清单表", columns);
  ASSERT_EQ(rows.size(), 2u);
  // Row 0 is the division, so the item is row 1. The one unit and the one quantity each fill two
  // columns, the plain and the 标准 one. The material price 2 goes to 汇总_材料费, while 材料费 stays
  // without a value.
  EXPECT_EQ(rows[1], (std::vector<std::string>{"010101001001", "m3", "m3", "10", "10", "5.5", "1", "2", "3",
                                               "0.1", "0.2", "0.3", "0.4", "55", "0.6", "<null>"}));
}

// CR LF counts as one break, and a lone CR or LF as one too. An empty line in the middle keeps its
// own row, a break at the very end adds none, and an empty name still gives the item row. The
// breaks are character references because an XML parser turns literal line breaks in an attribute
// into blanks.
TEST(ImportBoqSection, FurtherLinesOfTheNameBecomeDescriptionRows) {
  struct Case {
    const char* name;  // as the attribute holds it
    std::vector<std::string> rows;
  } cases[] = {
      {"一行", {"一行"}},
      {"甲&#13;&#10;乙&#13;&#10;丙", {"甲", "乙", "丙"}},
      {"甲&#10;乙&#13;丙", {"甲", "乙", "丙"}},
      {"甲&#13;&#10;&#13;&#10;丙", {"甲", "", "丙"}},
      {"甲&#13;&#10;乙&#13;&#10;", {"甲", "乙"}},
      {"", {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BoqUnit boq;
    boq.Import(Division("01", "A", "false", Item("1", "1", c.name)));
    Rows rows = boq.unit.Rows("清单表", {"名称", "Mark", "Sort"});
    // Drops the division's row, which has Sort 1, so the row now at index i must have Sort i + 2.
    rows.erase(rows.begin());
    ASSERT_EQ(rows.size(), c.rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i][0], c.rows[i]);
      EXPECT_EQ(rows[i][1], i == 0 ? "项" : "描述");
      EXPECT_EQ(rows[i][2], std::to_string(i + 2));
    }
  }
}

TEST(ImportBoqSection, MissingAttributesReadAsEmptyAndTheSectionIsCommittedWhole) {
  BoqUnit boq;
  boq.Import(R"(<分部 编号="01" 名称="A">)"  // no 是否税前项目
             R"(<清单项目 取费标准ID="1" 编码="1" 名称="甲" 单位="m3" 综合单价="abc"/>)"
             "</分部>");
  // A missing 工程量 is stored as empty text, whereas a missing 利润 and the unreadable price "abc"
  // leave their columns without a value. The import goes on in each case.
  EXPECT_EQ(boq.unit.Rows("清单表", {"名称", "Mark", "工程量", "汇总_综合单价", "汇总_利润", "附注信息"}),
            (Rows{{"A", "部", "<null>", "<null>", "<null>", "<null>"},
                  {"甲", "项", "", "<null>", "<null>", "<null>"}}));
  EXPECT_FALSE(boq.unit.import().SqConDw.in_transaction());
  // The two kinds of fault are reported differently: an absent attribute under its element, a
  // value that does not fit under the column of 清单表. Each line carries the number of rows
  // concerned.
  const std::string report = boq.unit.import().ImportReport.Report();
  for (const char* line : {"分部 的属性 是否税前项目（1 行）", "清单项目 的属性 工程量（1 行）",
                           "清单项目 的属性 主要清单（1 行）", "清单表 的列 汇总_综合单价（1 行）"}) {
    SCOPED_TRACE(line);
    EXPECT_NE(report.find(line), std::string::npos) << report;
  }
}

TEST(ImportBoqSection, AFailingRowRollsTheSectionBackAndClosesTheProgressWindow) {
  BoqUnit boq;
  // The trigger refuses only the second item, so the division and 好 are already inserted when the
  // import fails. RAISE(ABORT) undoes just the failing statement and leaves the transaction open,
  // so the empty table below is the result of the import's own rollback.
  boq.unit.import().SqConDw.exec(
      R"(CREATE TRIGGER "拒绝" BEFORE INSERT ON "清单表" WHEN NEW."名称" = '坏' BEGIN SELECT RAISE(ABORT, 'no'); END)");
  EXPECT_THROW(boq.Import(Division("01", "A", "false", Item("1", "1", "好") + Item("1", "2", "坏"))),
               platform::db::DbError);
  EXPECT_TRUE(boq.unit.Rows("清单表", {"名称"}).empty());
  EXPECT_FALSE(boq.unit.import().SqConDw.in_transaction());
  EXPECT_EQ(PubProgress, nullptr);
}

TEST(ImportBoqSection, NoSectionEmptySectionAndNoTable) {
  {
    BoqUnit boq;
    // A null node means the file has no such section: the import returns without showing a status.
    bidform::ImportBoqSection(boq.unit.import(), boq.unit.unit_dir(), platform::xml::Node());
    EXPECT_TRUE(boq.ui.statuses().empty());
  }
  {
    BoqUnit boq;
    boq.Import("");
    EXPECT_TRUE(boq.unit.Rows("清单表", {"名称"}).empty());
    // An empty section does start the import, as the single status shows, so the progress window
    // and the transaction must be closed here as well.
    EXPECT_EQ(boq.ui.statuses().size(), 1u);
    EXPECT_EQ(PubProgress, nullptr);
    EXPECT_FALSE(boq.unit.import().SqConDw.in_transaction());
  }
  {
    BoqUnit boq;
    boq.unit.import().SqConDw.exec(R"(DROP TABLE "清单表")");
    boq.Import(Division("01", "A", "false"));
    // Without the table the user sees one message and the import ends before any status is shown,
    // with no exception.
    EXPECT_EQ(boq.ui.Messages(), std::vector<std::string>{"打开库出错"});
    EXPECT_TRUE(boq.ui.statuses().empty());
  }
}

TEST(ImportBoqSection, SampleFileReadsWhole) {
  BoqUnit boq;
  const auto root = boq.unit.Parse(hostgen::SampleText(fixtures::OneSection(hostgen::UnitSection::kBoq)));
  const auto section = root.Child("单项工程").Child("单位工程").Child("分部分项");
  // Stops the test here if the path does not lead to the section, since importing a null node
  // would only give an empty table and hide the cause.
  ASSERT_TRUE(section);
  bidform::ImportBoqSection(boq.unit.import(), boq.unit.unit_dir(), section);
  // Every attribute the import reads is in the file.
  EXPECT_TRUE(boq.unit.import().ImportReport.empty()) << boq.unit.import().ImportReport.Report();
  const Rows rows = boq.unit.Rows("清单表", {"Sort", "名称", "Mark", "取费信息"});
  ASSERT_FALSE(rows.empty());
  int sections = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][0], std::to_string(i + 1));
    if (rows[i][2] == "段") ++sections;
    if (rows[i][2] == "项") {
      EXPECT_FALSE(rows[i][3].empty()) << rows[i][1];
    }
  }
  // The division that opens with a nested one; the pre-tax division names itself.
  EXPECT_EQ(sections, 1);
  int pre_tax = 0;
  for (const auto& row : rows) pre_tax += row[1] == "税前项目" ? 1 : 0;
  // Exactly one row with this name means that the pre-tax division is there and that no section
  // row of the same name was put before it.
  EXPECT_EQ(pre_tax, 1);
}

}  // namespace
