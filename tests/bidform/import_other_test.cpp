/*
 * Runs hand-built XML of a 其他项目 section through bidform::ImportOtherSection and compares the
 * database rows it leaves with literal expected rows. Item, Part and OtherItems nest strings into
 * that XML, OtherImport supplies the unit and its fee standards, and Rows reads chosen columns
 * back as text, with "<null>" for a missing value. The tests cover nested and flat numbering, the
 * shared Sort counter, the whole-unit fee standard, missing attributes, and what remains after a
 * table fails to open or a write fails. Fee standards must be written before the import, which the
 * fixture's constructor sees to.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/sample_file.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/unit_import.h"
#include "platform/db/error.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A 其他项目明细: 计算基数 ten times 合价, 费率 "2", no 单位 when `unit` is empty.
std::string Item(const std::string& number, const std::string& name, const std::string& amount,
                 const std::string& unit = "", const std::string& children = "") {
  // The base is made by appending the character 0 to the amount, so "40" gives 计算基数 "400" and "0"
  // gives "00". Values go in without XML escaping, so callers must pass text free of quotes, & and
  // <.
  return "<其他项目明细 序号=\"" + number + "\" 名称=\"" + name + "\" 费用代号=\"D" + number + "\"" +
         (unit.empty() ? "" : " 单位=\"" + unit + "\"") + " 计算基数=\"" + amount + "0\" 费率=\"2\" 合价=\"" +
         amount + "\" 费用类别=\"1\" 备注=\"注" + number + "\">" + children + "</其他项目明细>";
}

// The ID picks one of the fee standards OtherImport writes, "1" or "2"; "0" is none of them and
// stands for the whole unit, read back as 工程总价.
std::string Part(const std::string& id, const std::string& items) {
  return "<其他项目分部 取费标准ID=\"" + id + "\">" + items + "</其他项目分部>";
}

std::string OtherItems(const std::string& parts) { return "<其他项目>" + parts + "</其他项目>"; }

const std::vector<std::string> kSumColumns = {"Sort", "编号", "名称", "单位", "费率", "综合合价", "Mark"};
// The order here is the order of the strings in the expected rows. 综合单价 comes from 计算基数 and 数量
// from 费率, so an Item of 40 reads "400", "2", "40".
const std::vector<std::string> kAttendanceColumns = {"Sort", "编号",     "单位", "综合单价",
                                                     "数量", "综合合价", "Mark"};

// A tender import of one unit. Tests that need a fresh Sort counter and empty tables construct a
// new object.
struct OtherImport : fixtures::UnitImport {
  OtherImport() : fixtures::UnitImport(BidFormMode::ImportTender) {
    WriteFeeStandards(
        {{"1", "建筑装饰装修工程|建筑装饰装修工程"}, {"2", "土石方及桩基础工程|土石方及桩基础工程"}});
  }
  void Import(const std::string& xml) { Import(Parse(xml)); }
  // Takes the 其他项目 node itself, not a document root, so a test can also pass a node found deep
  // inside a complete file.
  void Import(platform::xml::Node other_items) {
    bidform::ImportOtherSection(import(), unit_dir(), other_items);
  }
};

// Sort runs 1 to 3 through 暂列金额, 4 and 5 through 专业工程暂估价, 6 to 8 through the attendance rows and
// on to 9 in the second part. The 计日工 rows between them have no detail table and use up no number.
TEST(ImportOtherSection, NestedGroupsGoToTheirDetailTablesUnderOneSortCounter) {
  OtherImport unit;
  unit.Import(
      OtherItems(Part("1", Item("1", "暂列金额", "500", "项",
                                Item("1.1", "设计变更", "300", "元") + Item("1.2", "价格调整", "0")) +
                               Item("2", "专业工程暂估价", "80", "", Item("2.1", "幕墙", "80")) +
                               Item("3", "计日工", "60", "", Item("3.1", "人工", "60")) +
                               Item("4", "总承包服务费", "0", "",
                                    Item("4.1", "发包人分包", "40", "项",
                                         Item("4.1.1", "配合", "40", "元", Item("4.1.1.1", "第四层", "1"))) +
                                        Item("4.2", "发包人供料", "9", "元"))) +
                 // A 暂列金额 of 0 is written with none of its rows; the Sort goes on from the part before.
                 Part("1", Item("1", "暂列金额", "0", "", Item("1.1", "不写", "100")) +
                               Item("2", "专业工程暂估价", "5"))));

  // Row 1.1 has the unit 元 in the XML and still reads "<null>": child rows of a nested group lose
  // their unit here, while the group row keeps 项. Row 1.2 is written although its amount is 0.
  EXPECT_EQ(unit.Rows("其他_暂列表", kSumColumns), (Rows{{"1", "1", "暂列金额", "项", "2", "500", "项"},
                                                         {"2", "1.1", "设计变更", "<null>", "2", "300", ""},
                                                         {"3", "1.2", "价格调整", "<null>", "2", "0", ""}}));
  EXPECT_EQ(unit.Rows("其他_专业表", kSumColumns),
            (Rows{{"4", "2", "专业工程暂估价", "<null>", "2", "80", "项"},
                  {"5", "2.1", "幕墙", "<null>", "2", "80", ""},
                  {"9", "2", "专业工程暂估价", "<null>", "2", "5", "项"}}));
  // The attendance rows nested below the group row, each with its own children.
  EXPECT_EQ(unit.Rows("其他_承包表", kAttendanceColumns),
            (Rows{{"6", "4.1", "项", "400", "2", "40", "项"},
                  {"7", "4.1.1", "<null>", "400", "2", "40", ""},
                  {"8", "4.2", "元", "90", "2", "9", ""}}));
  // Every row of the first three levels reaches the tender tables, the fourth level none.
  auto numbers = unit.Rows("招标_其他项目", {"序号"});
  // The first part gives 11 rows down to the third level and the second gives 3, including the
  // zero 暂列金额 group and its child, which are missing from the detail table only.
  EXPECT_EQ(numbers.size(), 14u);
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), std::vector<std::string>{"4.1.1.1"}), 0);
  EXPECT_EQ(unit.Rows("招标费率表", {"Sort"}).size(), 14u);
}

TEST(ImportOtherSection, FlatGroupsAreTakenByTheDotsOfTheirNumbers) {
  OtherImport unit;
  unit.Import(OtherItems(Part(
      "1",
      Item("1", "暂列金额", "0") + Item("1.1", "设计变更", "100", "元") + Item("1.2", "价格调整", "0") +
          // A dotted row naming the attendance group stays in the open 暂列金额 group and opens the other.
          Item("1.3", "总承包服务费(暂列)", "10", "项") +
          // A dotless row of no group closes the open one.
          Item("3", "计日工", "50") + Item("3.1", "人工", "50") + Item("4", "总承包服务费", "0") +
          Item("4.1", "发包人分包", "40", "项") + Item("4.1.1", "配合", "40", "元"))));

  // A zero group row does not hold back its dotted siblings as it does its nested children, but
  // zero rows themselves are skipped: 1 and 1.2 are absent, so 1.1 and 1.3 take Sort 1 and 2.
  EXPECT_EQ(unit.Rows("其他_暂列表", kSumColumns),
            (Rows{{"1", "1.1", "设计变更", "元", "2", "100", ""},
                  {"2", "1.3", "总承包服务费(暂列)", "项", "2", "10", ""}}));
  // Row 1.3 appears a second time with its own Sort, 3. The zero row 4 opens its group without
  // being written, and 4.1.1 keeps its unit 元, unlike in the nested layout.
  EXPECT_EQ(unit.Rows("其他_承包表", kAttendanceColumns), (Rows{{"3", "1.3", "项", "100", "2", "10", "项"},
                                                                {"4", "4.1", "项", "400", "2", "40", "项"},
                                                                {"5", "4.1.1", "元", "400", "2", "40", ""}}));
  EXPECT_TRUE(unit.Rows("其他_专业表", {"Sort"}).empty());
}

TEST(ImportOtherSection, WholeUnitGivesTenderRowsOnly) {
  OtherImport unit;
  unit.Import(OtherItems(Part("0", Item("1", "暂列金额", "10000", "项", Item("1.1", "变更", "1"))) +
                         Part("1", Item("2", "计日工", "7"))));
  // Sort stays null in the tender tables. ID 0 gives 工程总价, while ID 1 gives its mapped name
  // followed by 部分.
  EXPECT_EQ(unit.Rows("招标费率表", {"Sort", "名称", "费率", "取费信息", "标志"}),
            (Rows{{"<null>", "暂列金额", "2", "工程总价", "其他"},
                  {"<null>", "变更", "2", "工程总价", "其他"},
                  {"<null>", "计日工", "2", "建筑装饰装修工程部分", "其他"}}));
  EXPECT_EQ(
      unit.Rows("招标_其他项目", {"Sort", "序号", "名称", "费用代号", "单位", "计算基数", "计算基础", "费率",
                                  "合价", "费用类别", "备注", "专业取费"}),
      (Rows{{"<null>", "1", "暂列金额", "D1", "项", "100000", "<null>", "2", "10000", "1", "注1", "工程总价"},
            {"<null>", "1.1", "变更", "D1.1", "<null>", "10", "<null>", "2", "1", "1", "注1.1", "工程总价"},
            {"<null>", "2", "计日工", "D2", "<null>", "70", "<null>", "2", "7", "1", "注2",
             "建筑装饰装修工程部分"}}));
  // 暂列金额 is well above 0 here, so it is the whole-unit ID that keeps its rows out of the detail
  // tables.
  for (const char* table : {"其他_暂列表", "其他_专业表", "其他_承包表"}) {
    SCOPED_TRACE(table);
    EXPECT_TRUE(unit.Rows(table, {"Sort"}).empty());
  }
}

TEST(ImportOtherSection, MissingAttributesReadEmptyAndTheSectionCommitsWhole) {
  OtherImport unit;
  unit.Import(R"(<其他项目><其他项目分部 取费标准ID="1">
      <其他项目明细 序号="1" 名称="暂列金额" 费用代号="" 费率="" 合价="abc" 费用类别="" 备注=""/>
      <其他项目明细 序号="4" 名称="总承包服务费" 费用代号="" 计算基数="" 费率="" 合价="" 费用类别="" 备注="">
        <其他项目明细 序号="4.1" 名称="分包" 费用代号="" 计算基础="基础" 费率="1" 合价="3" 费用类别="" 备注=""/>
      </其他项目明细>
    </其他项目分部></其他项目>)");
  // 合价 "abc" is no amount above 0; the attendance row lacks its base and its unit.
  EXPECT_TRUE(unit.Rows("其他_暂列表", {"Sort"}).empty());
  // Sort is 1 because the unreadable 暂列金额 took no number. 数量 still comes from 费率 when 综合单价 has no
  // base to come from.
  EXPECT_EQ(unit.Rows("其他_承包表", kAttendanceColumns),
            (Rows{{"1", "4.1", "<null>", "<null>", "1", "3", ""}}));
  // 4.1 has 计算基础 in place of 计算基数, so the latter stays null; row 1 has neither and gets an empty
  // 计算基数.
  EXPECT_EQ(
      unit.Rows("招标_其他项目", {"序号", "计算基数", "计算基础", "合价"}),
      (Rows{{"1", "", "<null>", "<null>"}, {"4", "", "<null>", "<null>"}, {"4.1", "<null>", "基础", "3"}}));
  // An empty attribute is not a missing one: row 4 has an empty 计算基数 and 合价 and adds to neither
  // count. 单位 is absent from three rows but counted once.
  EXPECT_EQ(unit.import().ImportReport.Report(),
            "文件缺少以下属性，已按空值导入：\r\n"
            "  其他项目明细 的属性 单位（1 行）\r\n"
            "  其他项目明细 的属性 计算基数（2 行）\r\n"
            "以下数值无法识别，已按空值导入：\r\n"
            "  招标_其他项目 的列 合价（1 行）\r\n");
  // Gaps and unreadable numbers do not fail the section; its transaction is finished by the time
  // the import returns.
  EXPECT_FALSE(unit.import().SqConDw.in_transaction());
}

TEST(ImportOtherSection, ATableThatDoesNotOpenSkipsTheSection) {
  // Must exist before the import runs, so that the message it shows is recorded here.
  fixtures::ScriptedUi ui;
  OtherImport unit;
  // The other tables still exist, so their being empty below shows that nothing is written once
  // one table fails to open.
  unit.import().SqConDw.exec(R"(DROP TABLE "招标_其他项目")");
  unit.Import(OtherItems(Part("1", Item("1", "暂列金额", "5"))));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"打开库出错"});
  EXPECT_TRUE(unit.Rows("其他_暂列表", {"Sort"}).empty());
  EXPECT_TRUE(unit.Rows("招标费率表", {"Sort"}).empty());
}

TEST(ImportOtherSection, AFailingWriteRollsTheWholeSectionBack) {
  OtherImport unit;
  // The trigger fires on the second part, after the first has been accepted. In SQLite, ABORT
  // undoes just the failing statement, so the earlier rows disappear only if the import itself
  // rolls back.
  unit.import().SqConDw.exec(R"(CREATE TRIGGER "拒绝" BEFORE INSERT ON "招标_其他项目" WHEN NEW."名称" = '坏'
                              BEGIN SELECT RAISE(ABORT, '拒绝'); END)");
  EXPECT_THROW(
      unit.Import(OtherItems(Part("1", Item("1", "暂列金额", "5")) + Part("1", Item("1", "坏", "1")))),
      platform::db::DbError);
  EXPECT_FALSE(unit.import().SqConDw.in_transaction());
  for (const char* table : {"其他_暂列表", "招标费率表", "招标_其他项目"}) {
    SCOPED_TRACE(table);
    EXPECT_TRUE(unit.Rows(table, {"Sort"}).empty());
  }
}

// The system's own export nests the rows by the dots of 序号; other files hold them as siblings. Both
// give the same detail rows.
TEST(ImportOtherSection, NestedAndFlatSampleFilesGiveTheSameDetailRows) {
  // Builds a new unit for each layout, so both runs number Sort from the start and can be compared
  // directly.
  auto import_layout = [](hostgen::OtherItemsLayout layout) {
    OtherImport unit;
    auto options = fixtures::OneSection(hostgen::UnitSection::kOtherItems);
    options.other_items_layout = layout;
    auto root = unit.Parse(hostgen::SampleText(options));
    unit.Import(root.Child("单项工程").Child("单位工程").Child("其他项目"));
    std::vector<Rows> tables;
    // 单位 is left out on purpose: nested child rows can read "<null>" where the flat layout keeps
    // the unit, so comparing it would tell the layouts apart.
    for (const char* table : {"其他_暂列表", "其他_专业表", "其他_承包表"})
      tables.push_back(unit.Rows(table, {"Sort", "编号", "名称", "综合单价", "数量", "综合合价", "Mark"}));
    return tables;
  };
  auto nested = import_layout(hostgen::OtherItemsLayout::kNested);
  EXPECT_EQ(nested, import_layout(hostgen::OtherItemsLayout::kFlat));
  // Index 2 is 其他_承包表. Without this check two empty results would also count as equal.
  EXPECT_FALSE(nested[2].empty());
}

}  // namespace
