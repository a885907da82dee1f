#include <gtest/gtest.h>

#include "common/db_helpers.h"
#include "fixtures/unit_import.h"

namespace {

TEST(EnsureWorkTables, GivesTheUnitEveryWorkAndTenderTable) {
  fixtures::UnitImport unit;
  for (const char* table : {"清单表", "措施表", "其他_暂列表", "其他_承包表", "其他_计日工", "其他_专业表",
                            "工料机", "招标_承包人材料", "招标_发包人材料", "招标_甲评材料", "招标_暂估材料",
                            "招标费率表", "招标_费用汇总", "招标_总价措施", "招标_其他项目", "招标_计日工"}) {
    SCOPED_TRACE(table);
    EXPECT_TRUE(DbTableExists(unit.work_db(), table));
  }
  EXPECT_TRUE(unit.form().SqConDw.is_open());
  // 措施表 is laid out as the template's 清单表.
  EXPECT_EQ(unit.Rows("措施表", {"名称"}).size(), unit.Rows("清单表", {"名称"}).size());
}

TEST(EnsureWorkTables, KeepsAWorkTableTheUnitHasAndEmptiesTheTenderTables) {
  fixtures::UnitImport unit;
  unit.form().SqConDw.exec(R"(INSERT INTO "清单表" ("名称") VALUES ('旧行'))");
  unit.form().SqConDw.exec(R"(INSERT INTO "招标_计日工" ("名称") VALUES ('旧行'))");
  unit.form().EnsureWorkTables(unit.work_db());
  EXPECT_EQ(unit.Rows("清单表", {"名称"}, "").back(), std::vector<std::string>{"旧行"});
  EXPECT_TRUE(unit.Rows("招标_计日工", {"名称"}).empty());
}

}  // namespace
