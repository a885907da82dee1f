/*
 * Runs bidform::ImportUnitProject on one 单位工程 element at a time and checks what it leaves on disk
 * and on the import form. UnitRun prepares the project databases that must exist beforehand, then
 * reads back the unit's 000.GC, the project tree and the project summary. The tests follow the
 * import in its own order: folder and descriptor, the tax method guard that may stop it, then the
 * databases and fee standards. The mode and the host version decide which of these results appear.
 * Where one UnitRun serves several imports, form state and project rows carry over, so each import
 * gets its own folder.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bidform/bid_window.h"
#include "bidform/import_error.h"
#include "common/table_defs.h"
#include "fixtures/query_rows.h"
#include "fixtures/scratch_folder.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/unit_import.h"
#include "hostgen/samples/sample_xml.h"
#include "platform/db/connection.h"
#include "platform/db/data_set.h"
#include "platform/ini.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;
using Rows = std::vector<std::vector<std::string>>;

// The tax method is read from this text: 一般 in it gives 一般计税法, while 简易 or an empty text gives
// 简易计税法.
constexpr const char* kGeneral = "广西2016一般计税法清单计价规范";
constexpr const char* kSimplified = "广西2016简易计税法清单计价规范";
// 定额库编号 of the demo mapping file.
constexpr const char* kBuilding = "45010113";                // 建筑2013
constexpr const char* kInstallation = "45020113";            // 安装2013
constexpr const char* kMunicipal = "45030114";               // 市政2014
constexpr const char* kGarden = "45040113";                  // 园林2013
constexpr const char* kDemolition = "45090111";              // 拆除2011
constexpr const char* kInstallationDemolition = "45090213";  // 安装拆除2013
// Has no entry in the mapping file, so the unit ends up without a quota rule.
constexpr const char* kUnlisted = "99999999";

// The totals are fixed so that tests can look for 123.45, 10, 5 and 3 in the summary. The sections
// text is placed inside the element as it stands and must be well-formed XML.
std::string UnitXml(const char* quota_library, const char* bill_standard, const char* floor_area = "1200.5",
                    const std::string& sections = "") {
  return std::string("<单位工程 工程名称=\"土建\" 定额库编号=\"") + quota_library + "\" 清单规范=\"" +
         bill_standard + "\" 建筑面积=\"" + floor_area +
         "\" 总造价=\"123.45\" 暂估合价=\"10\" 安全文明施工费=\"5\" 建安劳保费=\"3\">" + sections +
         "</单位工程>";
}

// A unit import into folder "42" of project P1, whose project files the project import has made.
class UnitRun {
 public:
  // The project tree and summary must be in place first, as the unit import adds rows to them. Key
  // 5 and sequence 1.4.2 describe the parent item and come back as PARENT and 序号 of the new tree
  // row.
  explicit UnitRun(BidFormMode mode, bool host_is_v17 = true) : unit(mode, host_is_v17) {
    std::filesystem::copy_file(platform::ResolvePath(unit.root_folder() + "工作库\\工程库.DB"),
                               platform::ResolvePath(unit.project_dir()) / "工程库.DB");
    CreateTableBySpec(unit.project_dir() + "\\汇总库.DB", "项目_工程汇总", "工程汇总");
    unit.import().CurrentItemKey = 5;
    unit.import().CurrentItemSeq = "1.4.2";
  }
  // The folder name is also the unit's number: it is stored as 工程号 in the descriptor, the tree and
  // the summary.
  void Import(const std::string& xml, const std::string& folder = "42") {
    bidform::ImportUnitProject(unit.import(), unit.project_dir(), unit.Parse(xml), folder);
  }
  std::string UnitFile(const std::string& name, const std::string& folder = "42") const {
    return unit.project_dir() + "\\" + folder + "\\" + name;
  }
  // Returns the entries in file order, so comparing the whole list also catches a moved, extra or
  // missing key.
  Entries Gc(const std::string& section) const {
    return platform::ReadIniEntries(UnitFile("000.GC"), section);
  }
  // "<missing>" keeps an absent key apart from a key with an empty value, a difference the guard
  // and pumping tests depend on.
  std::string GcValue(const std::string& key, const std::string& folder = "42") const {
    return platform::ReadIniValue(UnitFile("000.GC", folder), "工程档案", key).value_or("<missing>");
  }
  // Opens a connection of its own, so it sees what has been committed to the file and leaves the
  // form's connections alone.
  Rows ProjectRows(const std::string& file, const std::string& table,
                   const std::vector<std::string>& columns) const {
    platform::db::Connection connection;
    connection.open(unit.project_dir() + "\\" + file);
    platform::db::DataSet rows;
    rows.open_table(connection, table, "Sort");
    return fixtures::ColumnTexts(rows, columns);
  }

  fixtures::ScriptedUi ui;
  fixtures::UnitImport unit;
};

// Three combinations cover the conditions: 工程造价 is filled only for a control price, the rule keys
// need a listed library, and the pumping key needs a fitting rule. An empty floor area still gets
// its unit, giving "㎡".
TEST(ImportUnitProject, WritesTheUnitDescriptorKeysInOrderUnderTheirConditions) {
  struct Case {
    const char* what;
    BidFormMode mode;
    bool host_is_v17;
    const char* quota_library;
    const char* bill_standard;
    const char* floor_area;
    const char* version;
    Entries archive;  // [工程档案] in file order
    const char* cost;
  } cases[] = {
      {"tender, building rule: every key, no cost",
       BidFormMode::ImportTender,
       true,
       kBuilding,
       kGeneral,
       "1200.5",
       "V17",
       {{"工程号", "42"},
        {"工程名称", "土建"},
        {"工程名称_招标", "土建"},
        {"清单规范", "广西2013清单计价规范"},
        {"定额规则", "建筑2013"},
        {"定额规则_招标", "建筑2013"},
        {"定额库编号", "45010113"},
        {"资源编码", "2014编码"},
        {"计税方式", "一般计税法"},
        {"计价方式", "清单"},
        {"计价类型", "预算"},
        {"招投标类型", "投标"},
        {"取费表项目", "不含税后项目"},
        {"建筑面积", "1200.5㎡"},
        {"工程造价", ""},
        {"砼运输和泵送费", "送定额到单价措施"}},
       ""},
      {"control price, installation rule: the cost, no pumping key",
       BidFormMode::ImportControlPrice,
       true,
       kInstallation,
       kGeneral,
       "",
       "V17",
       {{"工程号", "42"},
        {"工程名称", "土建"},
        {"工程名称_招标", "土建"},
        {"清单规范", "广西2013清单计价规范"},
        {"定额规则", "安装2013"},
        {"定额规则_招标", "安装2013"},
        {"定额库编号", "45020113"},
        {"资源编码", "2014编码"},
        {"计税方式", "一般计税法"},
        {"计价方式", "清单"},
        {"计价类型", "预算"},
        {"招投标类型", "投标"},
        {"取费表项目", "不含税后项目"},
        {"建筑面积", "㎡"},
        {"工程造价", "123.45"}},
       "123.45"},
      {"V16, a library the mapping does not list: no rule keys",
       BidFormMode::ImportTender,
       false,
       kUnlisted,
       kSimplified,
       "80",
       "V16",
       {{"工程号", "42"},
        {"工程名称", "土建"},
        {"工程名称_招标", "土建"},
        {"清单规范", "广西2013清单计价规范"},
        {"资源编码", "2014编码"},
        {"计税方式", "简易计税法"},
        {"计价方式", "清单"},
        {"计价类型", "预算"},
        {"招投标类型", "投标"},
        {"取费表项目", "不含税后项目"},
        {"建筑面积", "80㎡"},
        {"工程造价", ""}},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Mode and host version are set through the constructor, so each case needs a new run.
    UnitRun run(c.mode, c.host_is_v17);
    run.Import(UnitXml(c.quota_library, c.bill_standard, c.floor_area));
    EXPECT_FALSE(run.unit.import().aborted);
    EXPECT_EQ(run.Gc("工程版本"), (Entries{{"工程版本", c.version}}));
    EXPECT_EQ(run.Gc("工程档案"), c.archive);
    // The section is written for a tender too, with an empty value.
    EXPECT_EQ(run.Gc("工程造价"), (Entries{{"工程造价", c.cost}}));
    // The list entry has the form folder=name, using the full unit folder.
    EXPECT_EQ(run.unit.import().ImportedUnits,
              std::vector<std::string>{run.unit.project_dir() + "\\42=土建"});
    EXPECT_TRUE(run.ui.Messages().empty());
  }
}

TEST(ImportUnitProject, PumpingGoesToTheMeasuresForBuildingMunicipalAndGardenRules) {
  struct Case {
    const char* quota_library;
    bool pumping;
  } cases[] = {{kBuilding, true},      {kMunicipal, true},   {kGarden, true},
               {kInstallation, false}, {kDemolition, false}, {kUnlisted, false}};
  UnitRun run(BidFormMode::ImportTender);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quota_library);
    // Every library gets its own folder, such as 545010113 for 建筑2013, so a pumping key left by
    // one case cannot show up in the next.
    const std::string folder = std::string("5") + c.quota_library;
    run.Import(UnitXml(c.quota_library, kGeneral), folder);
    EXPECT_EQ(run.GcValue("砼运输和泵送费", folder), c.pumping ? "送定额到单价措施" : "<missing>");
  }
}

// A V17 host refuses 简易 and a V16 host refuses 一般, unless the rule is one of the two demolition
// rules or the form is headless. The word may stand anywhere in the text, as in "x2016一般x". An
// empty standard counts as 简易 and so passes on V16.
TEST(ImportUnitProject, TheTaxMethodGuardRefusesWhatTheHostVersionCannotPrice) {
  constexpr const char* kToV16 = "该招标文件为简易计税法，请使用岚拓清单计价V16来导入！";
  constexpr const char* kToV17 = "该招标文件为一般计税法，请选择岚拓清单计价V17来导入！";
  struct Case {
    bool host_is_v17;
    const char* bill_standard;
    const char* quota_library;
    bool headless;
    const char* message;  // "" when the unit passes
  } cases[] = {
      {true, kSimplified, kBuilding, false, kToV16},
      {true, kSimplified, kUnlisted, false, kToV16},  // no rule is outside the demolition rules
      {true, "2016简易", kMunicipal, false, kToV16},
      {true, kGeneral, kBuilding, false, ""},
      {true, kSimplified, kDemolition, false, ""},
      {true, kSimplified, kInstallationDemolition, false, ""},
      {false, kGeneral, kBuilding, false, kToV17},
      {false, "x2016一般x", kInstallation, false, kToV17},
      {false, kSimplified, kBuilding, false, ""},
      {false, "", kBuilding, false, ""},
      {false, kGeneral, kDemolition, false, ""},
      {true, kSimplified, kBuilding, true, ""},
      {false, kGeneral, kBuilding, true, ""},
  };
  UnitRun run(BidFormMode::ImportTender);
  auto& form = run.unit.import();
  int case_number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.host_is_v17 ? "V17 " : "V16 ") + c.bill_standard + " " + c.quota_library +
                 (c.headless ? " headless" : ""));
    const std::string folder = "6" + std::to_string(++case_number);
    form.host_is_v17 = c.host_is_v17;
    form.headless = c.headless;
    // The form is reused, so a refusal in one case would otherwise still be set in the next;
    // clearing the list lets the size check below expect one entry.
    form.aborted = false;
    form.ImportedUnits.clear();
    // Messages and tree rows pile up over the cases, so both are counted first and only the growth
    // is judged.
    const auto messages_before = run.ui.Messages().size();
    const auto tree_rows_before = run.ProjectRows("工程库.DB", "工程项目", {"工程号"}).size();

    run.Import(UnitXml(c.quota_library, c.bill_standard), folder);
    const bool refused = *c.message != '\0';
    const auto shown = run.ui.Messages();
    const std::vector<std::string> messages(shown.begin() + static_cast<long>(messages_before), shown.end());
    EXPECT_EQ(messages, refused ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_EQ(form.aborted, refused);
    // A refused unit keeps its first ten keys and its list line, and gets nothing else.
    EXPECT_NE(run.GcValue("计税方式", folder), "<missing>");
    // 计税方式 is the last archive key before the guard and 计价方式 the first after it, so this pair
    // shows where a refused import stopped.
    EXPECT_EQ(run.GcValue("计价方式", folder), refused ? "<missing>" : "清单");
    EXPECT_EQ(form.ImportedUnits.size(), 1u);
    // The unit's own database is made after the guard, so it must be absent for a refused unit.
    EXPECT_EQ(platform::PathExists(run.UnitFile("工程库.DB", folder)), !refused);
    EXPECT_EQ(run.ProjectRows("工程库.DB", "工程项目", {"工程号"}).size(),
              tree_rows_before + (refused ? 0 : 1));
  }
}

TEST(ImportUnitProject, AddsTheUnitToTheProjectTreeAndOnAControlPriceImportToTheProjectSummary) {
  UnitRun run(BidFormMode::ImportControlPrice);
  run.Import(UnitXml(kBuilding, kGeneral), "42");
  // The sequence number is taken from the form at each import, so it has to be moved on by hand
  // between the two units.
  run.unit.import().CurrentItemSeq = "1.4.3";
  run.Import(UnitXml(kInstallation, kGeneral), "43");
  // Row 1 comes with the copied 工程库.DB; the units follow with Sort 2 and 3. The name of the quota
  // rule serves as 工程类型.
  EXPECT_EQ(run.ProjectRows("工程库.DB", "工程项目",
                            {"Sort", "工程号", "工程名称", "工程类型", "金额", "LEVEL", "PARENT", "序号"}),
            (Rows{{"1", "", "工程项目", "", "", "1", "0", "1"},
                  {"2", "42", "土建", "建筑2013", "", "3", "5", "1.4.2"},
                  {"3", "43", "土建", "安装2013", "", "3", "5", "1.4.3"}}));
  // The summary table starts empty, so Sort begins at 1 here. The four amounts are the fixed
  // attributes of UnitXml, and 备注 holds the quota rule.
  EXPECT_EQ(run.ProjectRows("汇总库.DB", "项目_工程汇总",
                            {"Sort", "序号", "工程号", "名称", "工程造价", "暂估价", "安全文明施工费",
                             "建安劳保费", "备注", "Mark"}),
            (Rows{{"1", "1.4.2", "42", "土建", "123.45", "10", "5", "3", "建筑2013", "定额"},
                  {"2", "1.4.3", "43", "土建", "123.45", "10", "5", "3", "安装2013", "定额"}}));

  // The same unit imported as a tender must leave the project summary empty.
  UnitRun tender(BidFormMode::ImportTender);
  tender.Import(UnitXml(kBuilding, kGeneral));
  EXPECT_TRUE(tender.ProjectRows("汇总库.DB", "项目_工程汇总", {"Sort"}).empty());
}

TEST(ImportUnitProject, CleansTheDatabasesOfAnEarlierImportOutOfTheUnitFolder) {
  UnitRun run(BidFormMode::ImportTender);
  const auto folder = platform::ResolvePath(run.unit.unit_dir());
  // The names cover .db in several spellings, the fee file GxZb.Gf, and two files that must
  // survive: a text file and one where .db is not the final extension.
  for (const char* name : {"old.db", "OLD.DB", "Mixed.Db", "汇总库.DB", "GxZb.Gf", "说明.txt", "备份.db.bak"})
    fixtures::WriteFile(folder / name, "x");
  // A key the import does not write itself shows that 000.GC is updated in place and not replaced.
  platform::WriteIniValue(run.unit.unit_dir() + "\\000.GC", "工程档案", "自定义", "保留");

  run.Import(UnitXml(kBuilding, kGeneral), "41");
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    left.insert(entry.path().filename().string());
  // 工程库.DB is in the set because this import creates it anew, after the old databases are gone.
  EXPECT_EQ(left, (std::set<std::string>{"000.GC", "工程库.DB", "说明.txt", "备份.db.bak"}));
  EXPECT_EQ(run.GcValue("自定义", "41"), "保留");
}

// A unit folder that cannot be made ends the import as an error naming it (its real path, in one form).
TEST(ImportUnitProject, AFolderThatCannotBeMadeEndsTheImport) {
  UnitRun run(BidFormMode::ImportTender);
  // A plain file where the project folder should be makes creating "42" below it fail with
  // ENOTDIR, the reason expected in the message.
  fixtures::WriteFile(platform::ResolvePath(run.unit.project_dir()) / "blocker", "a file, not a folder");
  try {
    bidform::ImportUnitProject(run.unit.import(), run.unit.project_dir() + "\\blocker",
                               run.unit.Parse(UnitXml(kBuilding, kGeneral)), "42");
    FAIL() << "the import went on";
  } catch (const bidform::ImportError& error) {
    EXPECT_EQ(
        std::string(error.what()),
        "无法创建单位工程文件夹：" +
            (std::filesystem::absolute(platform::ResolvePath(run.unit.project_dir())) / "blocker" / "42")
                .string() +
            "：" + platform::SystemReasonText(ENOTDIR));
  }
  // The unit is put on the list only after its folder exists, so a failure here leaves no entry.
  EXPECT_TRUE(run.unit.import().ImportedUnits.empty());
}

TEST(ImportUnitProject, AControlPriceUnitGetsItsBillSummaryAndKeepsSqConDwOnIt) {
  UnitRun run(BidFormMode::ImportControlPrice);
  run.Import(UnitXml(kBuilding, kGeneral, "1200.5",
                     "<取费标准><取费标准明细 取费标准ID=\"1\" 取费标准名称=\"建筑装饰装修工程\" "
                     "是否默认取费=\"true\"/></取费标准>"));
  EXPECT_TRUE(platform::FileExists(run.UnitFile("GxZb.Gf")));
  // The form's SqConDw must end on the summary database after a control price import; the tender
  // below leaves it on 工程库.DB.
  EXPECT_EQ(run.unit.import().SqConDw.file(), run.UnitFile("汇总库.DB"));
  platform::db::Connection summary;
  summary.open(run.UnitFile("汇总库.DB"));
  platform::db::DataSet rows;
  rows.open_table(summary, "预算_分部和措施表", "Sort");
  Rows read;
  for (rows.first(); !rows.eof(); rows.next())
    read.push_back(
        {rows.field("Sort").as_text(), rows.field("名称").as_text(), rows.field("Mark").as_text()});
  // The bill summary starts with exactly these two heading rows, in this order and both marked 类.
  EXPECT_EQ(read, (Rows{{"1", "分部分项工程", "类"}, {"2", "单价措施项目", "类"}}));
  // The table must exist, since it is opened here, but hold no rows yet.
  rows.open_table(summary, "预算_税前表");
  EXPECT_EQ(rows.record_count(), 0);

  UnitRun tender(BidFormMode::ImportTender);
  tender.Import(UnitXml(kBuilding, kGeneral));
  EXPECT_FALSE(platform::PathExists(tender.UnitFile("汇总库.DB")));
  EXPECT_EQ(tender.unit.import().SqConDw.file(), tender.UnitFile("工程库.DB"));
}

// Without 清单规范 the tax method becomes 简易计税法, which the V17 host refuses for 建筑2013. All six absent
// attributes are still reported, so they are read even though the import stops at the guard.
TEST(ImportUnitProject, MissingUnitAttributesReadAsEmptyAndAreReported) {
  UnitRun run(BidFormMode::ImportControlPrice);
  run.Import(R"(<单位工程 工程名称="土建" 定额库编号="45010113"/>)");
  EXPECT_EQ(run.GcValue("计税方式"), "简易计税法");
  EXPECT_EQ(run.GcValue("建筑面积"), "<missing>");  // refused by the guard on a V17 host
  const std::string report = run.unit.import().ImportReport.Report();
  for (const char* attribute : {"清单规范", "建筑面积", "总造价", "暂估合价", "安全文明施工费", "建安劳保费"})
    EXPECT_NE(report.find(std::string("单位工程 的属性 ") + attribute + "（1 行）"), std::string::npos)
        << attribute;
}

}  // namespace

namespace {

// The units of the sample file, as the project import hands them over one by one.
TEST(ImportUnitProject, TheSampleUnitsImportWithTheirFeeStandardsAndSummary) {
  hostgen::SampleOptions options;
  options.kind = hostgen::SampleKind::kControlPrice;
  options.units = 2;
  options.items_per_unit = 4;
  UnitRun run(BidFormMode::ImportControlPrice);
  const auto root = run.unit.Parse(hostgen::SampleText(options));
  int unit_number = 0;
  for (const auto& single_item : root.Children("单项工程"))
    for (const auto& unit : single_item.Children()) {
      // The units go to folders 71 and 72 of one project and share one form, as they would in a
      // whole project import.
      const std::string folder = "7" + std::to_string(++unit_number);
      bidform::ImportUnitProject(run.unit.import(), run.unit.project_dir(), unit, folder);
      // Each value has the form name|fee table; in the sample the two texts are the same.
      EXPECT_EQ(platform::ReadIniEntries(run.UnitFile("GxZb.Gf", folder), "取费标准"),
                (Entries{{"1", "建筑装饰装修工程|建筑装饰装修工程"},
                         {"2", "土石方及桩基础工程|土石方及桩基础工程"}}));
      EXPECT_TRUE(platform::FileExists(run.UnitFile("汇总库.DB", folder)));
    }
  // Proves that the loops met both units; with none found, the checks inside them would never have
  // run.
  EXPECT_EQ(unit_number, 2);
  EXPECT_FALSE(run.unit.import().aborted);
  EXPECT_TRUE(run.ui.Messages().empty());
  // The default fee table stays on the form after the last unit has been imported.
  EXPECT_EQ(run.unit.import().DefaultSpecialtyFeeTable, "建筑装饰装修工程");
}

}  // namespace
