/*
 * Exercises the unit upgrade from a single memo string up to a whole database and its 000.GC
 * record. The first two tests call the memo and quantity functions directly, on a library held in
 * memory and an ini file in a scratch folder. The others generate a host installation with an old
 * unit in it, run UpgradeUnitDatabase on the unit's folder by path, and read the result back
 * through the fixture's own connection to the same database. Small helpers turn tables into column
 * names, text values or one full dump, so that a test can compare the states before and after a
 * run.
 */
#include "conversion/unit_upgrade.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/ini.h"
#include "common/material_memo.h"
#include "common/text_helpers.h"
#include "conversion/memo_upgrade.h"
#include "fixtures/host_installation.h"
#include "fixtures/hot_journal.h"
#include "fixtures/scratch_folder.h"
#include "hostgen/common/ini_text.h"
#include "hostgen/projects/old_project.h"
#include "platform/db/connection.h"

namespace {

namespace fs = std::filesystem;
using conversion::UpgradeContext;
using platform::db::Connection;

// 资源库 rows of a small library for the memo cases.
conversion::ResourceIndex SmallLibrary() {
  Connection db;
  db.open_memory();
  // C1 stands here twice on purpose: a lookup that took the later row would give price 9 and VAT 9
  // where the memo cases expect 0.5 and 13.
  db.exec(
      "CREATE TABLE 资源库 (编号 TEXT, 名称 TEXT, 单位 TEXT, 基价 REAL, 增值税率 REAL);"
      "INSERT INTO 资源库 VALUES ('C1', '水泥', 'kg', 0.5, 13), ('C1', '水泥二', 'kg', 9, 9),"
      "  ('E1', '电', 'kW·h', 0.85, 13), ('M1', '钢筋', 't', 4000, 13);");
  conversion::ResourceIndex index;
  index.Load(db);
  // The connection ends with this function while the index lives on in the tests, so the index has
  // to work without it.
  return index;
}

std::string Record(std::vector<std::string> fields) { return JoinText(fields, FieldSeparator); }

// Fields are counted from 0. In the eleven-field form the code is at 1, the unit at 3, the price
// at 4, the VAT at 6 and the kind at 10; the inputs of 9, 10 and 12 fields have no VAT, so what
// stands from 6 on moves up by one.
TEST(MemoUpgrade, RecordFormsPairsAndCutLines) {
  const conversion::ResourceIndex library = SmallLibrary();
  const std::string s(FieldSeparator);
  // 11 fields hit: price and VAT from the first library row of the code.
  const std::string hit11 = Record({"1", "C1", "水泥", "袋", "0.4", "p5", "3", "q", "三", "供", "材料"});
  // Price 0.4 becomes 0.5 and VAT 3 becomes 13, but the unit stays 袋 although the library row says
  // kg.
  const std::string out_hit11 = Record({"1", "C1", "水泥", "袋", "0.5", "p5", "13", "q", "三", "供", "材料"});
  const std::string miss11 = Record({"1", "X9", "旧", "kg", "1.5", "", "3", "q", "", "0", "材料"});
  // A code the library lacks keeps its price of 1.5, while its old VAT of 3 is emptied rather than
  // kept.
  const std::string out_miss11 = Record({"1", "X9", "旧", "kg", "1.5", "", "", "q", "", "0", "材料"});
  // 10 fields of kind 主材: keeps its price, VAT inserted at 6, old 6-9 move to 7-10.
  const std::string main10 = Record({"1", "M1", "钢筋", "t", "3600", "", "q", "钢材", "0", "主材"});
  // The library has 4000 for M1, yet 3600 stays; only the VAT of 13 is taken from there.
  const std::string out_main10 = Record({"1", "M1", "钢筋", "t", "3600", "", "13", "q", "钢材", "0", "主材"});
  const std::string nine = Record({"1", "C1", "水泥", "kg", "0.4", "", "q", "", "0"});
  // Nine fields have neither VAT nor kind: 13 goes in at 6 and an empty kind is added at the end,
  // which makes eleven.
  const std::string out_nine = Record({"1", "C1", "水泥", "kg", "0.5", "", "13", "q", "", "0", ""});
  // 12 fields: old 9 is the kind, 10 on dropped.
  const std::string twelve = Record({"1", "X9", "旧", "kg", "1", "", "q", "", "0", "设备", "x", "y"});
  // X9 is not in the library, so the VAT put in at 6 is empty; 设备 moves from 9 to 10, and x and y
  // go: 12 + 1 - 2 = 11.
  const std::string out_twelve = Record({"1", "X9", "旧", "kg", "1", "", "", "q", "", "0", "设备"});
  const std::string power = Record({"1", "E1", "电", "度", "0.7", "", "3", "q", "", "0", "材料"});
  // For 电 the unit follows the library too, from 度 to kW·h, unlike 袋 in the first case.
  const std::string out_power = Record({"1", "E1", "电", "kW·h", "0.85", "", "13", "q", "", "0", "材料"});
  const std::string padded = Record({"1", " C1", "水泥", "kg", "0.4", "", "3", "q", "", "0", "材料"});
  // In a memo the blank counts as part of the code: " C1" does not find C1, so 0.4 stays and the
  // VAT is emptied. The 工料机 table behaves differently, see the import mode test.
  const std::string out_padded = Record({"1", " C1", "水泥", "kg", "0.4", "", "", "q", "", "0", "材料"});
  // 华新 next to the separator's bytes in code page 936 (BB AA D0 C2) is no separator.
  const std::string huaxin = Record({"1", "X9", "华新", "kg", "1", "", "3", "q", "", "0", "材料"});
  const std::string out_huaxin = Record({"1", "X9", "华新", "kg", "1", "", "", "q", "", "0", "材料"});
  // One record cut into pieces: the first break falls inside field 2, between 旧 and 名, the second
  // just before a separator. No piece has eleven fields, and only joining them without anything in
  // between gives 旧名 and the right count.
  const std::string cut_a = "1" + s + "X9" + s + "旧", cut_b = "名" + s + "kg" + s + "1",
                    cut_c = s + "" + s + "3" + s + "q" + s + "" + s + "0" + s + "材料";
  const std::string out_cut = Record({"1", "X9", "旧名", "kg", "1", "", "", "q", "", "0", "材料"});

  struct Case {
    std::string name, memo, expected;
  };
  // Whatever line break the input uses, each output line ends in CR LF. In the "empty line kept"
  // case the blanks and breaks at both ends vanish, the empty line between the records stays, and
  // the line of three blanks is joined to the record after it, whose first field becomes "   1".
  const std::vector<Case> cases = {
      {"11 hit", hit11, out_hit11 + "\r\n"},
      {"11 miss", miss11, out_miss11 + "\r\n"},
      {"10 主材", main10, out_main10 + "\r\n"},
      {"9 fields", nine, out_nine + "\r\n"},
      {"12 fields", twelve, out_twelve + "\r\n"},
      {"电", power, out_power + "\r\n"},
      {"padded code", padded, out_padded + "\r\n"},
      {"华新", huaxin, out_huaxin + "\r\n"},
      {"pair", hit11 + "==" + miss11, out_hit11 + "==" + out_miss11 + "\r\n"},
      {"leading ==", "==" + miss11, "==" + out_miss11 + "\r\n"},
      {"third part dropped", hit11 + "==" + miss11 + "==" + nine, out_hit11 + "==" + out_miss11 + "\r\n"},
      {"two lines", cut_a + "名" + s + "kg" + s + "1" + "\r\n" + cut_c, out_cut + "\r\n"},
      {"three lines", cut_a + "\n" + cut_b + "\r" + cut_c, out_cut + "\r\n"},
      {"empty line kept, blank joined", " \r\n" + hit11 + "\r\n\r\n   \n" + miss11 + "\n\n",
       out_hit11 + "\r\n\r\n" + Record({"   1", "X9", "旧", "kg", "1.5", "", "", "q", "", "0", "材料"}) + "\r\n"},
      {"short at the end kept", hit11 + "\r\n" + cut_a, out_hit11 + "\r\n" + cut_a + "\r\n"},
      {"empty", " \r\n ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(conversion::UpgradeMaterialMemo(c.memo, library), c.expected) << c.name;
}

TEST(RoundQuantity, ByTheNationalRuleAndTheOthers) {
  fixtures::ScratchFolder root;
  // The value " 1x" has a blank before the digit and a letter after it, and must still be read as
  // 1; the 10m2 case below depends on that.
  hostgen::WriteIniFile(root.path() / "集成工具" / "GxZb.QnSys", {{"工程量类型", {{"m3", "2"}, {"m2", " 1x"}}}});
  const conversion::QuantityDecimals decimals(root.text());
  EXPECT_TRUE(decimals.Available());
  struct Case {
    std::string rule, unit, quantity, expected;
  };
  const std::string national(conversion::kNationalRule), three(conversion::kThreeDecimalsRule);
  // Under the national rule a factor in front of the unit adds decimals: m3 has 2, so 100m3 gets 2
  // + 2 = 4 and 1.23456 becomes 1.2346; m2 has 1, so 10m2 gets 2. The unlisted t gets none, and
  // empty or unreadable text counts as 0. An empty rule leaves the quantity as it is.
  for (const Case& c : std::vector<Case>{{national, "m3", "12.345", "12.35"},
                                         {national, "100m3", "1.23456", "1.2346"},
                                         {national, "m3", "", "0.00"},
                                         {national, "m3", "abc", "0.00"},
                                         {national, "t", "3.6", "4"},
                                         {national, "10m2", "2.345", "2.35"},
                                         {three, "m3", "1.23456", "1.235"},
                                         {"", "m3", "1.23456", "1.23456"}}) {
    EXPECT_EQ(conversion::RoundQuantity(c.rule, decimals, c.unit, c.quantity), c.expected)
        << c.rule << " " << c.unit << " " << c.quantity;
  }
  // A program folder that is not there is reported through Available(), not by a throw from the
  // constructor.
  EXPECT_FALSE(conversion::QuantityDecimals((root.path() / "none").string()).Available());
}

// A host installation with an old unit in it.
class UnitUpgradeTest : public ::testing::Test {
 protected:
  // The order matters: the unit is written into the installation, and the connection then opens
  // the unit's finished database. It stays open while the upgrade works on the same file.
  void SetUp() override {
    fixtures::MakeHostInstallation(root_.path());
    unit_ = root_.path() / "用户文件" / "P" / "11";
    hostgen::OldProjectOptions options;
    options.items = 3;
    hostgen::WriteOldUnit(unit_, options, 0, "单位工程1");
    db_.open((unit_ / "工程库.DB").string());
  }

  // The quantity rule is the national one unless a test overwrites it. In the tests below mode 0
  // takes prices from the library and mode 1 keeps the unit's own.
  UpgradeContext Context(int upgrade_mode) const {
    UpgradeContext context;
    context.ProgramFolder = root_.text();
    context.QuantityRule = std::string(conversion::kNationalRule);
    context.UpgradeMode = static_cast<std::uint8_t>(upgrade_mode);
    return context;
  }

  std::vector<std::string> Columns(const std::string& table) {
    std::vector<std::string> names;
    auto info = db_.prepare("SELECT name FROM pragma_table_info(?)");
    info.bind(1, platform::db::Value(table));
    while (info.step()) names.push_back(info.column(0).as_text());
    return names;
  }

  // Returns the first column of each row as text. Stepping to the end also finishes the read in
  // SQLite, so no read lock of this connection is left to stand in the way of the next upgrade.
  std::vector<std::string> Values(const std::string& sql) {
    std::vector<std::string> values;
    auto rows = db_.prepare(sql);
    while (rows.step()) values.push_back(rows.column(0).as_text());
    return values;
  }

  // Every table with every row, for "nothing changed".
  std::string Dump() {
    // Column names go in beside the rows, so a changed layout shows even where the values are
    // equal, and rowid order makes two dumps comparable. The text of 000.GC is appended because
    // the upgrade changes that file as well as the database.
    std::string dump;
    for (const std::string& table : db_.table_names()) {
      dump += table + ":" + JoinText(Columns(table), ",") + "\n";
      auto rows = db_.prepare("SELECT * FROM \"" + table + "\" ORDER BY rowid");
      while (rows.step())
        for (int i = 0; i < rows.column_count(); ++i) dump += rows.column(i).as_text() + "|";
      dump += "\n";
    }
    return dump + fixtures::ReadFile(unit_ / "000.GC");
  }

  std::string Ini(const char* section, const char* key) {
    return IniReadString((unit_ / "000.GC").string(), section, key, "");
  }

  // Members are destroyed in reverse order, so the connection goes before the folder that holds
  // its file.
  fixtures::ScratchFolder root_;
  fs::path unit_;
  Connection db_;
};

TEST_F(UnitUpgradeTest, KeepsPricesWhenClearingNothingInBatchMode) {
  ASSERT_EQ(conversion::UpgradeUnitDatabase(Context(1), unit_.string(), "建筑2013", 0),
            conversion::UnitUpgrade::kUpgraded);
  EXPECT_EQ(Columns("工料机").size(), 39u);
  EXPECT_EQ(Columns("算量表").size(), 39u);
  EXPECT_EQ(Columns("算量表").back(), "定额专业");
  EXPECT_EQ(Columns("清单表").size(), 56u);
  EXPECT_EQ(Columns("清单表").back(), "定额专业");
  // An ASSERT, because the next line reads index 21 and must not run on a shorter list. That index
  // is the 22nd column; in 算量表 and 清单表 the same column comes last after a first upgrade.
  ASSERT_EQ(Columns("措施表").size(), 56u);
  EXPECT_EQ(Columns("措施表")[21], "定额专业");
  EXPECT_EQ(Values("SELECT 定额专业 FROM 措施表 WHERE Mark = '项'").front(), "建筑工程");

  // A rebuild that numbered the rows afresh would give 1 to 6; the expected list has 4 twice and
  // no 3.
  EXPECT_EQ(Values("SELECT Sort FROM 工料机 ORDER BY rowid"),
            (std::vector<std::string>{"1", "2", "4", "4", "5", "6"}));
  // Own prices, no VAT, the columns the rebuild does not carry empty.
  EXPECT_EQ(Values("SELECT 基价 FROM 工料机 WHERE 编号 = '040101001'"), std::vector<std::string>{"0.35"});
  EXPECT_EQ(Values("SELECT count(*) FROM 工料机 WHERE 增值税率 IS NOT NULL OR 含税价 IS NOT NULL"),
            std::vector<std::string>{"0"});
  // DISTINCT with a single empty text means that such rows exist and that none of them has a
  // quantity. The 小计 row, by contrast, must show its 9.99.
  EXPECT_EQ(Values("SELECT DISTINCT 工程量 FROM 清单表 WHERE Mark IN ('段', '部', '描述')"),
            std::vector<std::string>{""});
  EXPECT_EQ(Values("SELECT 工程量 FROM 清单表 WHERE Mark = '小计'"), std::vector<std::string>{"9.99"});
  // m3 keeps 2 decimals, 100m3 4, 樘 (unlisted) none.
  for (const std::string& row : Values("SELECT 单位 || '=' || 工程量 FROM 清单表 WHERE Mark IN ('项', '定额')")) {
    // A row reads like "m3=12.35": the dot is at 2 in a text of 5, so 5 - 2 - 1 = 2 places. Units
    // outside the map are passed over.
    const std::string unit = row.substr(0, row.find('=')), quantity = row.substr(row.find('=') + 1);
    const std::size_t dot = quantity.find('.');
    const std::size_t places = dot == std::string::npos ? 0 : quantity.size() - dot - 1;
    const std::map<std::string, std::size_t> expected = {{"m3", 2}, {"100m3", 4}, {"樘", 0}};
    if (expected.count(unit)) {
      EXPECT_EQ(places, expected.at(unit)) << row;
    }
  }
  // Every quota memo in the eleven-field form.
  for (const std::string& memo : Values("SELECT 材料 FROM 清单表 WHERE Mark = '定额'"))
    for (const std::string& line : SplitText(memo, "\r\n")) {
      // Each memo line ends in CR LF, so the split can leave an empty piece after the last one. Of
      // a pair only the part before "==" is counted; without "==" find gives npos and substr takes
      // the whole line.
      if (line.empty()) continue;
      EXPECT_EQ(SplitText(line.substr(0, line.find("==")), FieldSeparator).size(), 11u) << line;
    }

  // The old unit's record says V2010, as the failure test shows.
  EXPECT_EQ(Ini("工程版本", "工程版本"), "V16");
  EXPECT_EQ(Ini("工程档案", "工程量保留位数"), "按国标规则");
}

TEST_F(UnitUpgradeTest, TakesLibraryPricesInImportMode) {
  ASSERT_EQ(conversion::UpgradeUnitDatabase(Context(0), unit_.string(), "建筑2013", 0),
            conversion::UnitUpgrade::kUpgraded);
  // The padded code hits the library; 电 takes the library's unit; a missing code keeps its price.
  EXPECT_EQ(Values("SELECT printf('%g/%g', 基价, 增值税率) FROM 工料机 WHERE 编号 = ' 040301002 '"),
            std::vector<std::string>{"75/3"});
  EXPECT_EQ(Values("SELECT 单位 || printf('/%g', 基价) FROM 工料机 WHERE 编号 = 'ZD0001'"),
            std::vector<std::string>{"kW·h/0.85"});
  // ifnull makes a NULL VAT visible as "none", so that it can't be mistaken for a rate of 0.
  EXPECT_EQ(Values("SELECT printf('%g/', 基价) || ifnull(增值税率, 'none') FROM 工料机 WHERE 编号 = 'XX0001'"),
            std::vector<std::string>{"1.5/none"});
}

TEST_F(UnitUpgradeTest, ClearingEmptiesResourcesAndTheNamedFeeTables) {
  ASSERT_EQ(conversion::UpgradeUnitDatabase(Context(0), unit_.string(), "建筑2013", 1),
            conversion::UnitUpgrade::kUpgraded);
  // The tables are emptied, not dropped: 工料机 still has its full layout, and the counts below need
  // the tables to exist.
  EXPECT_EQ(Columns("工料机").size(), 39u);
  for (const char* table : {"工料机", "单价_建筑工程", "单价_土石方工程", "专业_建筑装饰装修工程", "总价_工程总价汇总表"})
    EXPECT_EQ(Values(std::string("SELECT count(*) FROM \"") + table + "\""), std::vector<std::string>{"0"}) << table;
}

TEST_F(UnitUpgradeTest, AFailureLeavesTheUnitAsItWas) {
  const std::string before = Dump();
  EXPECT_EQ(conversion::UpgradeUnitDatabase(Context(1), unit_.string(), "安装2013", 0),
            conversion::UnitUpgrade::kNoQuotaFolder);
  // 建筑2013 itself has a folder, but a name with a path in it gets the same answer as an unknown
  // one.
  EXPECT_EQ(conversion::UpgradeUnitDatabase(Context(1), unit_.string(), "..\\定额_建筑2013", 0),
            conversion::UnitUpgrade::kNoQuotaFolder);
  EXPECT_EQ(Dump(), before);

  // 措施表 without Sort fails after 工料机, 算量表 and 清单表 were rebuilt: all of it rolls back.
  db_.exec("ALTER TABLE 措施表 DROP COLUMN Sort");
  // Dropping the column has changed the layout, so the earlier dump no longer serves for
  // comparison and a new one is taken.
  const std::string without_memo = Dump();
  EXPECT_ANY_THROW(conversion::UpgradeUnitDatabase(Context(1), unit_.string(), "建筑2013", 0));
  EXPECT_EQ(Dump(), without_memo);
  // The record must not name the new version while the tables are back in their old state.
  EXPECT_EQ(Ini("工程版本", "工程版本"), "V2010");
}

// A hot journal of another user's beside the unit's database, its pages holding other item names: the
// data layer never rolls it in, and says so by naming the journal, why it is not used and who may remove
// it, to the unit upgrade as to a reader (never "数据库为只读" or "磁盘读写错误").
TEST_F(UnitUpgradeTest, AnotherUsersJournalIsNamedByTheDataLayerAndNeverRolledIn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the journal to another user";
  const std::string before = Dump();
  const fs::path database = unit_ / "工程库.DB";
  fixtures::PlantHotJournal(database, "清单表", "名称", "他人的名称", 65534);
  // The expected text stops before the owner's number, so the test does not depend on how the
  // owner is written.
  const std::string named = "the journal " + database.string() + "-journal is not used: it is another user's (owner ";
  // Passes only if reach throws and the message names the journal; the trace tells which of the
  // two ways in failed.
  const auto expect_named = [&](const std::function<void()>& reach, const char* how) {
    SCOPED_TRACE(how);
    try {
      reach();
      ADD_FAILURE() << "the database was read with the journal there";
    } catch (const std::exception& error) {
      const std::string text = error.what();
      EXPECT_NE(text.find(named), std::string::npos) << text;
      EXPECT_EQ(text.find("数据库为只读"), std::string::npos) << text;
      EXPECT_EQ(text.find("磁盘读写错误"), std::string::npos) << text;
    }
  };
  expect_named([&] { conversion::UpgradeUnitDatabase(Context(1), unit_.string(), "建筑2013", 0); }, "the upgrade");
  expect_named(
      [&] {
        Connection reader;
        reader.open(database.string(), platform::db::OpenMode::kReadOnly);
        // SQLite looks for a journal when it first reads, not necessarily on opening, so the
        // reader has to go as far as a step.
        reader.prepare("SELECT count(*) FROM 清单表").step();
      },
      "a read-only reader");
  // The journal has to go before the dump, since the fixture's connection would meet it as well.
  // The dump then shows that none of the planted names reached the table.
  fs::remove(database.string() + "-journal");
  EXPECT_EQ(Dump(), before);
}

// A unit upgraded under 3位小数 and upgraded again under 国标: every rebuild runs as on an old unit
// (定额专业 left last goes to 22, quantities are rounded), the resources keep every column the layout
// shares, and the record names the rule the quantities now follow. Once more under the same rule
// nothing changes and nothing is written.
TEST_F(UnitUpgradeTest, ASecondUpgradeRebuildsAsTheFirstAndLosesNothing) {
  UpgradeContext three = Context(0);
  three.QuantityRule = std::string(conversion::kThreeDecimalsRule);
  ASSERT_EQ(conversion::UpgradeUnitDatabase(three, unit_.string(), "建筑2013", 0),
            conversion::UnitUpgrade::kUpgraded);
  ASSERT_EQ(Columns("清单表").back(), "定额专业");
  const std::vector<std::string> unrounded =
      Values("SELECT 工程量 FROM 清单表 WHERE Mark = '定额' ORDER BY Sort");
  ASSERT_FALSE(unrounded.empty());
  // Five decimals here make sure that the national rule has something to cut; otherwise the check
  // on shortened below would say nothing.
  ASSERT_EQ(unrounded.front().size() - unrounded.front().find('.') - 1, 5u) << unrounded.front();
  // Sets values by hand that a rebuild filling the columns anew, instead of copying them, would
  // lose.
  db_.exec(
      "UPDATE 清单表 SET 定额专业 = '安装工程' WHERE Mark = '定额';"
      "UPDATE 工料机 SET 含税价 = 9.5, 备注 = 'note', 交货方式 = '送到' WHERE 编号 = 'XX0001';"
      "UPDATE 工料机 SET 增值税率 = 7 WHERE 编号 = 'XX0001';");
  const std::vector<std::string> vat_before =
      Values("SELECT ifnull(增值税率, '-') FROM 工料机 ORDER BY Sort");

  ASSERT_EQ(conversion::UpgradeUnitDatabase(Context(1), unit_.string(), "建筑2013", 0),
            conversion::UnitUpgrade::kUpgraded);
  // The column was last after the first run and now has to be the 22nd.
  for (const char* table : {"算量表", "清单表", "措施表"}) EXPECT_EQ(Columns(table)[21], "定额专业") << table;
  EXPECT_EQ(Values("SELECT DISTINCT 定额专业 FROM 清单表 WHERE Mark = '定额'"),
            std::vector<std::string>{"安装工程"});
  // Read in the same Sort order as unrounded, so that index i means the same row in all three
  // lists.
  const std::vector<std::string> units = Values("SELECT 单位 FROM 清单表 WHERE Mark = '定额' ORDER BY Sort");
  const std::vector<std::string> rounded =
      Values("SELECT 工程量 FROM 清单表 WHERE Mark = '定额' ORDER BY Sort");
  ASSERT_EQ(rounded.size(), unrounded.size());
  const conversion::QuantityDecimals decimals(root_.text());
  int shortened = 0;
  for (std::size_t i = 0; i < rounded.size(); ++i) {
    EXPECT_EQ(rounded[i],
              conversion::RoundQuantity(conversion::kNationalRule, decimals, units[i], unrounded[i]));
    shortened += rounded[i].size() < unrounded[i].size() ? 1 : 0;
  }
  EXPECT_GT(shortened, 0);
  EXPECT_EQ(Ini("工程档案", "工程量保留位数"), "按国标规则");
  EXPECT_EQ(
      Values(
          "SELECT printf('%g|%s|%s|%g', 含税价, 备注, 交货方式, 增值税率) FROM 工料机 WHERE 编号 = 'XX0001'"),
      std::vector<std::string>{"9.5|note|送到|7"});
  // On an old unit mode 1 leaves 增值税率 empty; here the column already has values, the 7 set above
  // among them, and they must survive.
  EXPECT_EQ(Values("SELECT ifnull(增值税率, '-') FROM 工料机 ORDER BY Sort"), vat_before);

  const std::string twice = Dump();
  // Closed so that the bytes are compared with no connection of the test's own on the file. Bytes
  // are stricter than a dump: a write that left the same rows would still alter the file, as
  // SQLite counts changes in its header.
  db_.close();
  const std::string bytes = fixtures::ReadFile(unit_ / "工程库.DB");
  EXPECT_EQ(conversion::UpgradeUnitDatabase(Context(1), unit_.string(), "建筑2013", 0),
            conversion::UnitUpgrade::kUnchanged);
  EXPECT_EQ(fixtures::ReadFile(unit_ / "工程库.DB"), bytes);
  db_.open((unit_ / "工程库.DB").string());
  EXPECT_EQ(Dump(), twice);
  // The same data under another rule is no upgrade left undone: the record changes with the rule.
  EXPECT_EQ(conversion::UpgradeUnitDatabase(three, unit_.string(), "建筑2013", 0),
            conversion::UnitUpgrade::kUpgraded);
  EXPECT_EQ(Ini("工程档案", "工程量保留位数"), "保留3位小数");
}

TEST_F(UnitUpgradeTest, LeftoversOfAFailedRunNoLongerBlock) {
  // The columns x and y fit no real layout, so the upgrade can't get by with reusing these tables;
  // it has to succeed although the names are taken.
  db_.exec("CREATE TABLE 工料机NEW (x); CREATE TABLE 清单表REW (y);");
  ASSERT_EQ(conversion::UpgradeUnitDatabase(Context(1), unit_.string(), "建筑2013", 0),
            conversion::UnitUpgrade::kUpgraded);
  EXPECT_EQ(Columns("清单表").size(), 56u);
  EXPECT_TRUE(Columns("工料机NEW").empty());
}

}  // namespace
