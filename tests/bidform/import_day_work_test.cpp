#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/unit_import.h"
#include "platform/db/error.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string Row(const std::string& code, const std::string& type) {
  return "<计日工明细 编码=\"" + code + "\" 名称=\"名" + code +
         "\" 单位=\"工日\" 工程量=\"2\" 单价=\"3\" 合价=\"6\" 费用类型=\"" + type + "\" 备注=\"注" + code +
         "\"/>";
}

std::string Part(const std::string& id, const std::string& rows) {
  return "<计日工分部 取费标准ID=\"" + id + "\">" + rows + "</计日工分部>";
}

struct DayWorkImport : fixtures::UnitImport {
  DayWorkImport() : fixtures::UnitImport(BidFormMode::ImportTender) {
    WriteFeeStandards({{"1", "建筑装饰装修工程|建筑装饰装修工程"}});
  }
  void Import(const std::string& parts) {
    bidform::ImportDayWorkSection(import(), unit_dir(), Parse("<计日工>" + parts + "</计日工>"));
  }
};

TEST(ImportDayWorkSection, HeadersFollowTheFirstRowOfEachTypeAndOneSortRunsThroughBothTables) {
  DayWorkImport unit;
  unit.Import(Part("1", Row("R1", "1") + Row("R2", "1") + Row("M1", "2") + Row("J1", "3")) +
              // A second part numbers its headers from 1 again; a repeated type gets no second header,
              // a type outside 1 to 3 none at all.
              Part("1", Row("M2", "2") + Row("R3", "1") + Row("M3", "2") + Row("X1", "4")) +
              // The unit as a whole reaches the tender table only.
              Part("0", Row("Z1", "1")));

  EXPECT_EQ(unit.Rows("其他_计日工",
                      {"Sort", "编号", "名称", "单位", "数量", "综合单价", "综合合价", "备注", "Mark"}),
            (Rows{{"1", "1", "人工", "<null>", "<null>", "<null>", "<null>", "<null>", "项"},
                  {"2", "R1", "名R1", "工日", "2", "3", "6", "注R1", ""},
                  {"4", "R2", "名R2", "工日", "2", "3", "6", "注R2", ""},
                  {"6", "2", "材料", "<null>", "<null>", "<null>", "<null>", "<null>", "项"},
                  {"7", "M1", "名M1", "工日", "2", "3", "6", "注M1", ""},
                  {"9", "3", "机械", "<null>", "<null>", "<null>", "<null>", "<null>", "项"},
                  {"10", "J1", "名J1", "工日", "2", "3", "6", "注J1", ""},
                  {"12", "1", "材料", "<null>", "<null>", "<null>", "<null>", "<null>", "项"},
                  {"13", "M2", "名M2", "工日", "2", "3", "6", "注M2", ""},
                  {"15", "2", "人工", "<null>", "<null>", "<null>", "<null>", "<null>", "项"},
                  {"16", "R3", "名R3", "工日", "2", "3", "6", "注R3", ""},
                  {"18", "M3", "名M3", "工日", "2", "3", "6", "注M3", ""},
                  {"20", "X1", "名X1", "工日", "2", "3", "6", "注X1", ""}}));
  EXPECT_EQ(unit.Rows("招标_计日工", {"Sort", "编码", "费用类型", "专业取费"}),
            (Rows{{"3", "R1", "1", "建筑装饰装修工程部分"},
                  {"5", "R2", "1", "建筑装饰装修工程部分"},
                  {"8", "M1", "2", "建筑装饰装修工程部分"},
                  {"11", "J1", "3", "建筑装饰装修工程部分"},
                  {"14", "M2", "2", "建筑装饰装修工程部分"},
                  {"17", "R3", "1", "建筑装饰装修工程部分"},
                  {"19", "M3", "2", "建筑装饰装修工程部分"},
                  {"21", "X1", "4", "建筑装饰装修工程部分"},
                  {"22", "Z1", "1", "工程总价"}}));
  EXPECT_EQ(unit.Rows("招标_计日工", {"名称", "单位", "工程量", "单价", "合价", "备注"}).front(),
            (std::vector<std::string>{"名R1", "工日", "2", "3", "6", "注R1"}));
}

TEST(ImportDayWorkSection, MissingAttributesReadEmptyAndTheSectionCommitsWhole) {
  DayWorkImport unit;
  unit.Import(Part("1", R"(<计日工明细 编码="A" 名称="甲" 工程量="" 单价="1" 合价="1" 备注=""/>
                           <计日工明细 编码="B" 名称="乙" 单位="t" 工程量="1" 单价="1" 合价="1" 费用类型="x" 备注=""/>)"));
  // Neither row has a type, so neither gets a header.
  EXPECT_EQ(unit.Rows("其他_计日工", {"Sort", "编号", "单位", "Mark"}),
            (Rows{{"1", "A", "", ""}, {"3", "B", "t", ""}}));
  EXPECT_EQ(unit.Rows("招标_计日工", {"Sort", "编码", "费用类型"}),
            (Rows{{"2", "A", "<null>"}, {"4", "B", "<null>"}}));
  EXPECT_EQ(unit.import().ImportReport.Report(),
            "文件缺少以下属性，已按空值导入：\r\n"
            "  计日工明细 的属性 单位（1 行）\r\n"
            "  计日工明细 的属性 费用类型（1 行）\r\n"
            "以下数值无法识别，已按空值导入：\r\n"
            "  招标_计日工 的列 费用类型（1 行）\r\n"
            "    编码 B 名称 乙 的属性 费用类型=“x”\r\n");
  EXPECT_FALSE(unit.import().SqConDw.in_transaction());
}

TEST(ImportDayWorkSection, AFailingWriteRollsTheWholeSectionBack) {
  DayWorkImport unit;
  unit.import().SqConDw.exec(R"(CREATE TRIGGER "拒绝" BEFORE INSERT ON "招标_计日工" WHEN NEW."编码" = '坏'
                              BEGIN SELECT RAISE(ABORT, '拒绝'); END)");
  EXPECT_THROW(unit.Import(Part("1", Row("R1", "1") + Row("坏", "2"))), platform::db::DbError);
  EXPECT_FALSE(unit.import().SqConDw.in_transaction());
  EXPECT_TRUE(unit.Rows("其他_计日工", {"Sort"}).empty());
  EXPECT_TRUE(unit.Rows("招标_计日工", {"Sort"}).empty());
}

}  // namespace
