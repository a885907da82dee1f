#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/db_helpers.h"
#include "common/table_copy.h"
#include "fixtures/sample_file.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/unit_import.h"
#include "platform/db/error.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A 费用汇总明细 with its nested rows; 金额 is ten times the 序号's first digit so rows tell apart.
std::string Row(const std::string& number, const std::string& name, const std::string& category = "1",
                const std::string& rate = "", const std::string& children = "") {
  return "<费用汇总明细 序号=\"" + number + "\" 费用类别=\"" + category + "\" 费用代码=\"C" + number +
         "\" 费用名称=\"" + name + "\" 计算基础=\"基" + number + "\" 计算基数=\"9\" 费率=\"" + rate +
         "\" 金额=\"" + number.substr(0, 1) + "0\" 备注=\"注" + number + "\">" + children + "</费用汇总明细>";
}

std::string Part(const std::string& id, const std::string& rows) {
  return "<费用汇总分部 取费标准ID=\"" + id + "\">" + rows + "</费用汇总分部>";
}

std::string FeeSummary(const std::string& parts) { return "<费用汇总>" + parts + "</费用汇总>"; }

// The whole unit with nested statutory fees down to a fifth level, a group that names only one of the
// two words, and a flat professional part.
const std::string kNestedSummary = FeeSummary(
    Part("0",
         Row("1", "分部分项工程费", "1", "", Row("1.1", "人工费")) +
             Row("2", "规费合计", "2", "", Row("2.1", "社保")) +
             Row("3", "规费、税金", "3", "",
                 Row("3.1", "规费", "8", "",
                     Row("3.1.1", "社会保险费", "9", "2.5",
                         Row("3.1.1.1", "养老保险", "10", "1.5", Row("3.1.1.1.1", "第五层", "11", "0.5")))) +
                     Row("3.2", "增值税", "19", "9"))) +
    Part("1", Row("1", "建筑工程费") + Row("2", "安全文明施工费")));

TEST(ImportTenderFeeSummary, StoresRowsDownToTheFourthLevelAndTheStatutoryRates) {
  fixtures::UnitImport unit(BidFormMode::ImportTender);
  unit.WriteFeeStandards({{"1", "建筑装饰装修工程|建筑装饰装修工程"}});
  bidform::ImportTenderFeeSummary(unit.import(), unit.unit_dir(), unit.Parse(kNestedSummary));

  EXPECT_EQ(unit.Rows("招标_费用汇总",
                      {"Sort", "序号", "费用名称", "费用类别", "计算基础", "费率", "备注", "专业取费"}),
            (Rows{{"1", "1", "分部分项工程费", "1", "基1", "<null>", "注1", "工程总价"},
                  {"2", "1.1", "人工费", "1", "基1.1", "<null>", "注1.1", "工程总价"},
                  {"3", "2", "规费合计", "2", "基2", "<null>", "注2", "工程总价"},
                  {"4", "2.1", "社保", "1", "基2.1", "<null>", "注2.1", "工程总价"},
                  {"5", "3", "规费、税金", "3", "基3", "<null>", "注3", "工程总价"},
                  {"6", "3.1", "规费", "8", "基3.1", "<null>", "注3.1", "工程总价"},
                  {"7", "3.1.1", "社会保险费", "9", "基3.1.1", "2.5", "注3.1.1", "工程总价"},
                  {"8", "3.1.1.1", "养老保险", "10", "基3.1.1.1", "1.5", "注3.1.1.1", "工程总价"},
                  {"9", "3.2", "增值税", "19", "基3.2", "9", "注3.2", "工程总价"},
                  {"10", "1", "建筑工程费", "1", "基1", "<null>", "注1", "建筑装饰装修工程"},
                  {"11", "2", "安全文明施工费", "1", "基2", "<null>", "注2", "建筑装饰装修工程"}}));
  // Only the rows below the group that names both 规费 and 税金, and not the fifth level.
  EXPECT_EQ(unit.Rows("招标费率表", {"Sort", "名称", "费率", "取费信息", "标志"}),
            (Rows{{"<null>", "规费", "", "工程总价", "规费"},
                  {"<null>", "社会保险费", "2.5", "工程总价", "规费"},
                  {"<null>", "养老保险", "1.5", "工程总价", "规费"},
                  {"<null>", "增值税", "9", "工程总价", "规费"}}));
  // A tender import leaves the fee tables alone.
  EXPECT_FALSE(DbTableExists(unit.work_db(), "总价_工程总价汇总表"));
  EXPECT_FALSE(DbTableExists(unit.work_db(), "专业_建筑装饰装修工程"));
  EXPECT_TRUE(unit.import().ImportReport.empty());
}

TEST(ImportTenderFeeSummary, ControlPriceFillsTheFeeTablesAtEveryDepth) {
  fixtures::UnitImport unit(BidFormMode::ImportControlPrice);
  bidform::ImportTenderFeeSummary(
      unit.import(), unit.unit_dir(),
      unit.Parse(FeeSummary(Part(
          "0",
          Row("1", "人工费", "7", "") +
              Row("2", "规费、税金", "8", "3.5",
                  Row("2.1", "a", "19", "",
                      Row("2.1.1", "b", "20", "", Row("2.1.1.1", "c", "x", "", Row("2.1.1.1.1", "d")))))))));

  EXPECT_EQ(unit.Rows("总价_工程总价汇总表",
                      {"Sort", "顺号", "项目输出", "项目", "费率", "费用", "编号", "清单", "计算基础"}),
            (Rows{{"1", "1", "人工费", "人工费", "%", "10", "", "打印", "注1"},
                  {"2", "2", "规费、税金", "规费、税金", "3.5%", "20", "", "规费", "注2"},
                  {"3", "2.1", "a", "a", "%", "20", "", "规费", "注2.1"},
                  {"4", "2.1.1", "b", "b", "%", "20", "", "打印", "注2.1.1"},
                  {"5", "2.1.1.1", "c", "c", "%", "20", "", "打印", "注2.1.1.1"},
                  {"6", "2.1.1.1.1", "d", "d", "%", "20", "", "打印", "注2.1.1.1.1"}}));
  EXPECT_EQ(unit.Rows("招标_费用汇总", {"序号"}).size(), 5u);
}

TEST(ImportTenderFeeSummary, CopiesAFeeTableOnceAndKeepsTheRowsItHolds) {
  fixtures::UnitImport unit(BidFormMode::ImportControlPrice);
  unit.WriteFeeStandards({{"1", "建筑装饰装修工程|建筑装饰装修工程"},
                          {"2", "装饰工程|建筑装饰装修工程"},
                          {"3", "怪名|a\"; DROP TABLE 清单表; --"}});
  ASSERT_TRUE(DbCopyTableAcross(unit.root_folder() + "工作库\\工程库.DB", "取费表", unit.work_db(),
                                "专业_建筑装饰装修工程"));
  unit.import().SqConDw.exec(
      R"(INSERT INTO "专业_建筑装饰装修工程" ("Sort", "项目") VALUES (3.7, '已有行'))");

  bidform::ImportTenderFeeSummary(
      unit.import(), unit.unit_dir(),
      unit.Parse(FeeSummary(Part("1", Row("1", "甲")) + Part("2", Row("1", "乙")) +
                            Part("3", Row("1", "丙")) + Part("9", Row("1", "丁")))));

  // Two parts share the table: it is not copied again, and their rows follow the one it held.
  EXPECT_EQ(unit.Rows("专业_建筑装饰装修工程", {"Sort", "项目"}),
            (Rows{{"3.7", "已有行"}, {"4", "甲"}, {"5", "乙"}}));
  // A fee table name from the file names a table and nothing else; a standard the unit lacks goes to "专业_".
  EXPECT_EQ(unit.Rows("专业_a\"; DROP TABLE 清单表; --", {"Sort", "项目"}), (Rows{{"1", "丙"}}));
  EXPECT_TRUE(DbTableExists(unit.work_db(), "清单表"));
  EXPECT_EQ(unit.Rows("专业_", {"项目"}), (Rows{{"丁"}}));
}

TEST(ImportTenderFeeSummary, TemplateWithoutFeeTableStillStoresTheTenderRows) {
  fixtures::ScriptedUi ui;
  fixtures::UnitImport unit(BidFormMode::ImportControlPrice);
  DbDropTable(unit.root_folder() + "工作库\\工程库.DB", "取费表");
  bidform::ImportTenderFeeSummary(
      unit.import(), unit.unit_dir(),
      unit.Parse(FeeSummary(Part("0", Row("1", "甲")) + Part("0", Row("1", "乙")))));
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"打开库出错", "打开库出错"}));
  EXPECT_EQ(unit.Rows("招标_费用汇总", {"费用名称"}), (Rows{{"甲"}, {"乙"}}));
}

TEST(ImportTenderFeeSummary, ControlPriceSampleFileFillsEveryTable) {
  fixtures::UnitImport unit(BidFormMode::ImportControlPrice);
  unit.WriteFeeStandards(
      {{"1", "建筑装饰装修工程|建筑装饰装修工程"}, {"2", "土石方及桩基础工程|土石方及桩基础工程"}});
  auto root = unit.Parse(hostgen::SampleText(
      fixtures::OneSection(hostgen::UnitSection::kFeeSummary, hostgen::SampleKind::kControlPrice)));
  bidform::ImportTenderFeeSummary(unit.import(), unit.unit_dir(),
                                  root.Child("单项工程").Child("单位工程").Child("费用汇总"));
  EXPECT_EQ(unit.Rows("招标费率表", {"名称"}).size(), 6u);
  for (const char* table : {"总价_工程总价汇总表", "专业_建筑装饰装修工程", "专业_土石方及桩基础工程"}) {
    SCOPED_TRACE(table);
    EXPECT_FALSE(unit.Rows(table, {"Sort"}).empty());
  }
  EXPECT_EQ(unit.import().ImportReport.Report(), "");
}

TEST(ImportTenderFeeSummary, MissingAttributesReadEmptyAndAreCountedOncePerRow) {
  fixtures::UnitImport unit(BidFormMode::ImportControlPrice);
  bidform::ImportTenderFeeSummary(unit.import(), unit.unit_dir(), unit.Parse(R"(<费用汇总><费用汇总分部>
        <费用汇总明细 序号="1" 费用类别="1" 费用代码="A" 费用名称="甲" 备注=""/>
        <费用汇总明细 序号="2" 费用类别="abc" 费用代码="B" 费用名称="乙" 费率="1" 金额="5" 备注=""/>
      </费用汇总分部></费用汇总>)"));
  EXPECT_EQ(unit.Rows("招标_费用汇总", {"序号", "费用类别", "计算基础", "费率", "专业取费"}),
            (Rows{{"1", "1", "<null>", "<null>", ""}, {"2", "<null>", "<null>", "1", ""}}));
  EXPECT_EQ(unit.Rows("专业_", {"顺号", "费率", "费用", "清单"}),
            (Rows{{"1", "%", "<null>", "打印"}, {"2", "1%", "5", "打印"}}));
  EXPECT_EQ(unit.import().ImportReport.Report(),
            "文件缺少以下属性，已按空值导入：\r\n"
            "  费用汇总分部 的属性 取费标准ID（1 行）\r\n"
            "  费用汇总明细 的属性 费率（1 行）\r\n"
            "  费用汇总明细 的属性 金额（1 行）\r\n"
            "以下数值无法识别，已按空值导入：\r\n"
            "  招标_费用汇总 的列 费用类别（1 行）\r\n"
            "    费用汇总明细 的属性 费用类别=“abc”\r\n");
  EXPECT_FALSE(unit.import().SqConDw.in_transaction());
}

TEST(ImportTenderFeeSummary, AFailingWriteRollsTheWholeSectionBack) {
  fixtures::UnitImport unit(BidFormMode::ImportControlPrice);
  unit.import().SqConDw.exec(
      R"(CREATE TRIGGER "拒绝" BEFORE INSERT ON "招标_费用汇总" WHEN NEW."费用名称" = '坏'
                              BEGIN SELECT RAISE(ABORT, '拒绝'); END)");
  EXPECT_THROW(bidform::ImportTenderFeeSummary(
                   unit.import(), unit.unit_dir(),
                   unit.Parse(FeeSummary(Part("0", Row("1", "规费、税金", "1", "", Row("1.1", "规费"))) +
                                         Part("0", Row("1", "坏"))))),
               platform::db::DbError);
  EXPECT_FALSE(unit.import().SqConDw.in_transaction());
  for (const char* table : {"招标_费用汇总", "招标费率表", "总价_工程总价汇总表"}) {
    SCOPED_TRACE(table);
    EXPECT_TRUE(unit.Rows(table, {"Sort"}).empty());
  }
}

}  // namespace
