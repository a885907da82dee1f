/*
 * Imports construction-project XML into a scratch host installation and checks the files the new
 * project folder ends up with. ProjectImport holds the installation, the scripted user interface
 * and one ImportContext; its Import parses the text, sets the mode and calls
 * ImportConstructionProject. The tests then read back the 000.GC descriptor, the sheets and
 * project tree in 工程库.DB, the summary in 汇总库.DB, and the keys and report left in the context. The
 * last two tests stand apart: they check how unit folder names are formed and recognised.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bidform/import_context.h"
#include "bidform/unit_folder_names.h"
#include "fixtures/host_installation.h"
#include "fixtures/query_rows.h"
#include "fixtures/scratch_folder.h"
#include "fixtures/scripted_ui.h"
#include "platform/cell.h"
#include "platform/db/connection.h"
#include "platform/ini.h"
#include "platform/xml.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

using fixtures::QueryRows;

// A host installation and a window ready to import a project into 用户文件/<name>.
class ProjectImport : public ::testing::Test {
 protected:
  // The installation has to be in place before an import, which starts from its template database
  // and mapping file.
  ProjectImport() {
    fixtures::MakeHostInstallation(scratch_.path());
    import_.RootFolder = scratch_.text() + "/";
    import_.host_is_v17 = true;
  }

  // Runs the project-level import of the XML text into a new project folder; returns the folder.
  std::string Import(BidFormMode mode, const std::string& xml, const std::string& name = "P1") {
    const std::string folder = scratch_ / ("用户文件/" + name);
    // The project folder is made here, before the import is given its path.
    std::filesystem::create_directories(folder);
    std::string error;
    documents_.emplace_back();
    // An EXPECT is used because gtest's ASSERT macros return without a value and do not compile in
    // a function that returns a string.
    EXPECT_TRUE(documents_.back().LoadBytes(xml, &error)) << error;
    // The mode is not an argument of the import; it travels in the context and must be set before
    // the call.
    import_.BidFormMode = mode;
    bidform::ImportConstructionProject(import_, folder, documents_.back().Root(), name);
    return folder;
  }

  // Keeps an absent key (nullopt) apart from a key stored with an empty value (""). Several tests
  // depend on that difference.
  std::optional<std::string> Key(const std::string& folder, const std::string& section,
                                 const std::string& key) {
    return platform::ReadIniValue(folder + "/000.GC", section, key);
  }

  // The database new projects start from. A change made here before Import shows up in the
  // project's own 工程库.DB.
  std::string TemplateDb() const { return scratch_ / "工作库/工程库.DB"; }

  // Declared first and so destroyed last: the context and the documents are gone before the folder
  // is.
  fixtures::ScratchFolder scratch_;
  fixtures::ScriptedUi ui_;
  std::vector<platform::xml::Document> documents_;
  bidform::ImportContext import_;
};

// The three party elements carry different names, so a value in the descriptor shows which element
// it was taken from. {type} is replaced for each case.
constexpr const char* kPartiesXml =
    R"(<建设项目 项目编号="XM-1" 项目名称="示例工程" 文件类型="{type}" 计税方式="一般计税法">
  <招标信息 招标人="招标甲方" 编制人="张三" 招标控制价="100"/>
  <招标控制价信息 招标人="控制价甲方" 复核人="李四" 招标控制价="200"/>
  <投标信息 投标人="乙方" 项目经理="王五" 总造价="300"/>
</建设项目>)";

// A tender import takes 招标信息. A control-price import takes 招标控制价信息 for file type 2 and 投标信息 for
// the other types tried, including one that is no number and is stored as 0.
TEST_F(ProjectImport, WritesTheDescriptorWithThePartiesThatModeAndFileTypeChoose) {
  struct Case {
    BidFormMode mode;
    std::string file_type;
    int stored_type;
    // Expected descriptor keys; an empty optional means that the key must be absent, which shows
    // that no second party element was written as well.
    std::vector<std::pair<std::string, std::optional<std::string>>> parties;
  };
  const std::vector<Case> cases = {
      {BidFormMode::ImportTender, "2", 2, {{"建设单位", "招标甲方"}, {"编制人", "张三"}, {"施工单位", {}}}},
      {BidFormMode::ImportControlPrice,
       "2",
       2,
       {{"建设单位", "控制价甲方"}, {"审核人", "李四"}, {"编制人", {}}}},
      {BidFormMode::ImportControlPrice,
       "1",
       1,
       {{"施工单位", "乙方"}, {"项目经理", "王五"}, {"建设单位", {}}}},
      {BidFormMode::ImportControlPrice, "二", 0, {{"施工单位", "乙方"}, {"建设单位", {}}}},
  };
  // Numbers the project folders P1 to P4, so no case reads a descriptor written by another.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << ", 文件类型 " << c.file_type);
    std::string xml = kPartiesXml;
    // 6 is the length of {type}, the text removed; the replacement may have any length.
    xml.replace(xml.find("{type}"), 6, c.file_type);
    const std::string folder = Import(c.mode, xml, "P" + std::to_string(++n));
    EXPECT_EQ(import_.ImportedFileType, c.stored_type);
    EXPECT_EQ(Key(folder, "工程版本", "工程版本"), "V17");
    // 工程号 is the project name given to the import, while 工程编号 comes from the XML.
    EXPECT_EQ(Key(folder, "工程档案", "工程号"), "P" + std::to_string(n));
    EXPECT_EQ(Key(folder, "工程档案", "工程编号"), "XM-1");
    EXPECT_EQ(Key(folder, "工程档案", "清单规范"), "广西2013清单计价规范");
    EXPECT_EQ(Key(folder, "工程档案", "定额规则"), "工程项目");
    EXPECT_EQ(Key(folder, "工程档案", "工程名称"), "示例工程");
    EXPECT_EQ(Key(folder, "工程档案", "计税方式"), "一般计税法");
    // 招标控制价 and 总造价 of the parties never stay: the cost is left to the host.
    EXPECT_EQ(Key(folder, "工程档案", "工程造价"), "");
    for (const auto& [key, value] : c.parties) EXPECT_EQ(Key(folder, "工程档案", key), value) << key;
  }
}

TEST_F(ProjectImport, AV16HostAndAFileWithoutTaxMethodWriteV16AndNoTaxMethod) {
  import_.host_is_v17 = false;
  const std::string folder =
      Import(BidFormMode::ImportTender,
             R"(<建设项目 项目编号="1" 项目名称="N" 文件类型="0"><招标信息/></建设项目>)");
  EXPECT_EQ(Key(folder, "工程版本", "工程版本"), "V16");
  // A missing tax method leaves the key out altogether, unlike a missing 项目编号, which is stored as
  // an empty value.
  EXPECT_EQ(Key(folder, "工程档案", "计税方式"), std::nullopt);
}

TEST_F(ProjectImport, SetsTheNotesCellOfTheSheetAndDropsFilteredSheetRows) {
  // 编制说明 occurs twice, and the later one wins although its name has spaces around it. The line
  // breaks are character references because an XML parser turns literal ones in an attribute into
  // spaces.
  const std::string folder =
      Import(BidFormMode::ImportTender, R"(<建设项目 项目编号="1" 项目名称="N" 文件类型="0">
    <招标信息/>
    <项目其他信息>
      <项目其他信息明细 属性名称="编制说明" 属性值="旧的说明"/>
      <项目其他信息明细 属性名称="软件名称" 属性值="某软件"/>
      <项目其他信息明细 属性名称=" 编制说明 " 属性值="第一行&#13;&#10;第二行&#10;第三行"/>
    </项目其他信息>
  </建设项目>)");
  const std::string work_db = folder + "/工程库.DB";
  EXPECT_EQ(QueryRows(work_db, R"(SELECT "名称" FROM "编制表" ORDER BY "Sort")"),
            (Rows{{"封面"}, {"编制说明"}, {"单位工程汇总表"}}));

  const Rows blob = QueryRows(work_db, R"(SELECT "文件" FROM "编制表" WHERE "名称" = '编制说明')");
  // Stops the test here, since the next step indexes the first row.
  ASSERT_EQ(blob.size(), 1u);
  platform::cell::SheetDocument sheet;
  ASSERT_TRUE(sheet.OpenBlob(blob[0][0]));
  // The mapping file of the demo installation puts the notes at column 2, row 3.
  EXPECT_EQ(sheet.GetCellString(2, 3, 0), "第一行\r\n第二行\r\n第三行\r\n");
  // The sheet's own title is still there, so the notes were set in the existing sheet and did not
  // replace it.
  EXPECT_EQ(sheet.GetCellString(1, 1, 0), "编制说明");
  // No sw.cll may be left behind in the project folder.
  EXPECT_FALSE(std::filesystem::exists(folder + "/sw.cll"));
  EXPECT_TRUE(import_.ImportReport.empty()) << import_.ImportReport.Report();
}

TEST_F(ProjectImport, LeavesANotesSheetOfAnotherFormatAsItIsAndReportsIt) {
  // The length is given explicitly: 4 letters, 2 control bytes and 7 more characters make 13. The
  // space after \x02 matters, because a b directly behind it would be read as another hex digit.
  const std::string foreign("CELL\x01\x02 binary", 13);
  {
    // The inner block closes this connection before Import works with the same database.
    platform::db::Connection connection;
    connection.open(TemplateDb());
    connection.execute(R"(UPDATE "编制表" SET "文件" = ? WHERE "名称" = '编制说明')",
                       {platform::db::Value(platform::db::Blob{foreign})});
  }
  const std::string folder =
      Import(BidFormMode::ImportTender, R"(<建设项目 项目编号="1" 项目名称="N" 文件类型="0">
    <招标信息/><项目其他信息><项目其他信息明细 属性名称="编制说明" 属性值="说明"/></项目其他信息></建设项目>)");
  // The bytes must come through unchanged: a sheet that cannot be read is kept, not emptied or
  // rewritten.
  EXPECT_EQ(QueryRows(folder + "/工程库.DB", R"(SELECT "文件" FROM "编制表" WHERE "名称" = '编制说明')"),
            (Rows{{foreign}}));
  EXPECT_NE(import_.ImportReport.Report().find("编制说明"), std::string::npos);
}

// 项目其他费用 stands between the items to show that it neither becomes a row nor uses up a number, and
// 其他单项工程甲 shows that an element counts as an item without having exactly the name 单项工程.
constexpr const char* kTreeXml = R"(<建设项目 项目编号="1" 项目名称="N" 文件类型="2">
  <招标信息/><招标控制价信息/><项目其他信息/>
  <单项工程 工程名称="一号楼" 总造价="1000.5"/>
  <项目其他费用/>
  <其他单项工程甲 工程名称="二号楼" 总造价="不是数"/>
  <单项工程 工程名称="三号楼" 总造价="30"/>
</建设项目>)";

TEST_F(ProjectImport, WritesTheProjectTreeWithARowPerSingleItem) {
  const std::string folder = Import(BidFormMode::ImportTender, kTreeXml);
  const Rows tree =
      QueryRows(folder + "/工程库.DB",
                R"(SELECT "KEY", "Sort", "工程名称", "金额", "LEVEL", "序号", "PARENT" FROM "工程项目"
                                 ORDER BY "Sort")");
  ASSERT_EQ(tree.size(), 4u);  // the template's own root row is gone
  // Keys are not known beforehand, so the root's key is read from its row and then expected as the
  // PARENT of the items.
  const std::string root_key = tree[0][0];
  EXPECT_EQ(tree[0], (std::vector<std::string>{root_key, "1", "工程项目", "<null>", "1", "1", "0"}));
  // 金额 stays null although the XML gives 总造价 1000.5; that amount goes to the summary database of a
  // control-price import.
  EXPECT_EQ(tree[1], (std::vector<std::string>{tree[1][0], "2", "一号楼", "<null>", "2", "1.1", root_key}));
  EXPECT_EQ(tree[2], (std::vector<std::string>{tree[2][0], "3", "二号楼", "<null>", "2", "1.2", root_key}));
  EXPECT_EQ(tree[3], (std::vector<std::string>{tree[3][0], "4", "三号楼", "<null>", "2", "1.3", root_key}));
  // After the import the context still holds the root's key, and the current key is that of the
  // last item written.
  EXPECT_EQ(std::to_string(import_.RootItemKey), root_key);
  EXPECT_EQ(std::to_string(import_.CurrentItemKey), tree[3][0]);
  // A tender import makes no project summary database.
  EXPECT_FALSE(std::filesystem::exists(folder + "/汇总库.DB"));
}

TEST_F(ProjectImport, AControlPriceImportWritesTheProjectSummaryWithItsRootRow) {
  const std::string folder = Import(BidFormMode::ImportControlPrice, kTreeXml);
  // Sort and 序号 match the project tree of the same XML. Mark is 1 for the root and 2 for the
  // items.
  EXPECT_EQ(
      QueryRows(
          folder + "/汇总库.DB",
          R"(SELECT "Sort", "序号", "名称", "工程造价", "备注", "Mark" FROM "项目_工程汇总" ORDER BY "Sort")"),
      (Rows{{"1", "1", "工程项目", "<null>", "工程项目", "1"},
            {"2", "1.1", "一号楼", "1000.5", "工程项目", "2"},
            {"3", "1.2", "二号楼", "<null>", "工程项目", "2"},
            {"4", "1.3", "三号楼", "30", "工程项目", "2"}}));
  // The cost that is no number is stored as no value and told.
  EXPECT_NE(import_.ImportReport.Report().find("工程造价"), std::string::npos);
}

TEST_F(ProjectImport, AFileWithoutPartiesOrNotesIsImportedAndTheGapsReported) {
  const std::string folder =
      Import(BidFormMode::ImportTender, R"(<建设项目 文件类型="0"><单项工程 工程名称="A"/></建设项目>)");
  // The key is written with an empty value, not left out.
  EXPECT_EQ(Key(folder, "工程档案", "工程编号"), "");
  // The root row and the single item A.
  EXPECT_EQ(QueryRows(folder + "/工程库.DB", R"(SELECT COUNT(*) FROM "工程项目")"), (Rows{{"2"}}));
  // Without notes the same number of sheets remains as in the import that sets them.
  EXPECT_EQ(QueryRows(folder + "/工程库.DB", R"(SELECT COUNT(*) FROM "编制表")"), (Rows{{"3"}}));
  const std::string report = import_.ImportReport.Report();
  // Covers both kinds of gap: missing attributes of the root and missing child elements.
  for (const char* gap : {"项目编号", "项目名称", "招标信息", "项目其他信息"})
    EXPECT_NE(report.find(gap), std::string::npos) << gap << " in " << report;
}

// A name is the two positions written together, so 2,11 and 21,1 both give 211. The second taker
// gets 21_1, and taking 21,1 again adds a counter that starts at 2: 21_1_2.
TEST(UnitFolderNames, NamesUnitsByTheirPositionsAndKeepsCollidingNamesApart) {
  struct Case {
    int k;
    int m;
    std::string name;
    // True when the name differs from the plain joined positions.
    bool changed;
  };
  const Case cases[] = {
      {4, 1, "41", false},   {4, 2, "42", false},     {2, 11, "211", false},
      {21, 1, "21_1", true}, {21, 1, "21_1_2", true}, {5, 1, "51", false},
  };
  // One object serves the whole list because it remembers the names given out; the order of the
  // cases decides which one collides.
  bidform::UnitFolderNames names;
  for (const Case& c : cases) {
    const auto name = names.Take(c.k, c.m);
    EXPECT_EQ(name.text, c.name) << c.k << "," << c.m;
    EXPECT_EQ(name.changed, c.changed) << c.k << "," << c.m;
  }
}

// A folder is taken for a unit by its name only where Take could have given it.
TEST(UnitFolderNames, RecognisesOnlyTheNamesTakeGives) {
  // A plain name must split into two positions without leading zeros: 101 is 10 and 1, but 40 and
  // 100 would leave a second part of 0 or 00. 21_1_1 is refused because the counter starts at 2,
  // and 21_01 for its leading zero.
  const struct {
    const char* name;
    bool unit;
  } cases[] = {
      {"41", true},   {"211", true}, {"101", true},      {"21_1", true},  {"21_1_2", true}, {"2_11_10", true},
      {"4", false},   {"40", false}, {"01", false},      {"100", false},  {"21_01", false}, {"21_1_1", false},
      {"21_", false}, {"_1", false}, {"1_2_3_4", false}, {"备份", false}, {"5a", false},    {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(bidform::IsUnitFolderName(c.name), c.unit) << c.name;
}

}  // namespace
