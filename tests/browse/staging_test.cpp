// The staging template and the staging folder: what the template stores for the readers, and where a
// load's folder goes whatever the file calls its project.
#include <gtest/gtest.h>

#include "browse/browse_fixture.h"
#include "staging/staging_folder.h"
#include "staging/staging_schema.h"
#include "platform/db/connection.h"
#include "platform/db/data_set.h"
#include "platform/shared_folders/paths.h"

namespace {

using browsetest::BrowseTest;

// count(*) returns one row even for an empty table, so the expected result is a single "0", not an
// empty list. Looping over StagingTables() brings a table added to that list under the check too.
TEST_F(BrowseTest, TemplateHoldsEveryTableEmpty) {
  const auto file = root / "ztb.db";
  ASSERT_TRUE(std::filesystem::exists(file));
  for (const staging::StagingTable& table : staging::StagingTables()) {
    EXPECT_EQ(Rows(file, "select count(*) from \"" + std::string(table.name) + "\""),
              std::vector<std::string>{"0"})
        << table.name;
  }
}

// Texts given through the data set as the loaders give them, read back the way the readers compare
// them.
TEST_F(BrowseTest, TemplateStoresTextsAsTheReadersCompareThem) {
  const std::string file = (scratch.path() / "copy.db").string();
  // The row is written to a copy, which leaves the template under root empty.
  std::filesystem::copy_file(root / "ztb.db", file);
  {
    // The data set and the connection live only in this block, so both are destroyed before the
    // file is queried below.
    platform::db::Connection connection;
    connection.open(file);
    platform::db::DataSet rows;
    rows.open_table(connection, "清单表");
    rows.append();
    rows.field("工程ID").set_text("7");
    rows.field("主要清单").set_text("true");
    rows.field("是否税前项目").set_text("False");
    rows.field("综合单价").set_text("0.00");
    rows.field("综合合价").set_text("12.50");
    // Not a number, yet it must come back unchanged and without a conversion issue.
    rows.field("工程量").set_text("约10");
    rows.field("编号").set_text("010101001001");
    rows.field("取费标准ID").set_text("0");
    rows.post();
    rows.open_table(connection, "费用汇总");
    rows.append();
    // The leading zero shows that the column keeps text: stored as a number, "01" would become 1
    // and match the '1' in the query further down.
    rows.field("费用类别").set_text("01");
    rows.field("序号").set_text("1.2");
    rows.post();
    EXPECT_TRUE(rows.conversion_issues().empty());
  }
  // One row was written, so a count of 1 means that all five conditions hold for it together.
  EXPECT_EQ(Rows(file, "select count(*) from 清单表 where 主要清单=1 and 是否税前项目=0 and 综合单价=0 "
                       "and 工程ID=7 and 取费标准ID='0'"),
            std::vector<std::string>{"1"});
  // The amount is summed as a number, so "12.50" reads back as 12.5, while the code keeps its
  // leading zero.
  EXPECT_EQ(Rows(file, "select sum(综合合价), 工程量, 编号 from 清单表"),
            std::vector<std::string>{"12.5|约10|010101001001"});
  EXPECT_EQ(Rows(file, "select count(*) from 费用汇总 where 费用类别='1' or 序号 not like '%.%'"),
            std::vector<std::string>{"0"});
  // The stored '0' passes the second and third conditions, so a count of 0 rests on the first:
  // text '0' must compare equal to the number 0.
  EXPECT_EQ(Rows(file, "select count(*) from 清单表 where 取费标准ID<>0 and 取费标准ID<>'' and 取费标准ID is not null"),
            std::vector<std::string>{"0"});
}

TEST_F(BrowseTest, TreeKeysAreAssignedByTheDatabase) {
  const std::string file = (scratch.path() / "keys.db").string();
  platform::db::Connection connection;
  connection.open(file);
  staging::CreateStagingSchema(connection);
  connection.execute("insert into 工程项目 (工程名称) values ('a')");
  connection.execute("insert into 工程项目_Gb (工程名称) values ('b')");
  // Neither insert names KEY, and each table numbers from 1 by itself. "union all" is needed
  // because a plain union would merge the two equal rows.
  EXPECT_EQ(Rows(file, "select KEY from 工程项目 union all select KEY from 工程项目_Gb"),
            (std::vector<std::string>{"1", "1"}));
}

TEST(StagingFolderName, FileNamesBecomeOnePlainName) {
  struct Case {
    std::string project_name;
    int slot;
    std::string expected;
  };
  const std::string long_name(200, 'x');
  // A cut at 120 bytes would leave two of the character's three bytes, so the name ends at 118
  // instead.
  const std::string hundred_twenty_bytes = std::string(118, 'y') + "项";  // 121 bytes: the 项 is cut
  // A name of only one or two dots has each dot replaced: ".." becomes "__", and the slot adds
  // "_0". Inside a longer name dots stay and just the separators change.
  const Case cases[] = {
      {"南宁市某中学", 0, "南宁市某中学_0"},
      {"", 1, "_1"},
      {".", 0, "__0"},
      {"..", 0, "___0"},
      {"..\\..\\外面", 0, ".._.._外面_0"},
      {"../../etc", 0, ".._.._etc_0"},
      {"C:\\Windows", 0, "C__Windows_0"},
      {"a*b?c\"d<e>f|g", 0, "a_b_c_d_e_f_g_0"},
      {std::string("tab\there\nline"), 0, "tab_here_line_0"},
      {long_name, 0, std::string(120, 'x') + "_0"},
      {hundred_twenty_bytes, 0, std::string(118, 'y') + "_0"},
  };
  for (const Case& c : cases) {
    const std::string name = staging::StagingFolderName(c.project_name, c.slot);
    EXPECT_EQ(name, c.expected) << c.project_name;
    EXPECT_TRUE(platform::IsPlainName(name)) << c.project_name;
  }
}

TEST_F(BrowseTest, StagingFolderIsFreshFromTheTemplateAndReplacesALink) {
  const std::string folder = staging::StagingFolderPath("项目", 0);
  EXPECT_EQ(platform::ResolvePath(folder), StagingFolder("项目_0"));

  // A link standing where the folder belongs is removed as a link; what it points to stays.
  const auto outside = scratch.path() / "外面";
  std::filesystem::create_directories(outside);
  fixtures::WriteFile(outside / "ztb.db", "keep");
  // This works because nothing stands at that path yet: StagingFolderPath gave a name without
  // creating the folder.
  std::filesystem::create_directory_symlink(outside, StagingFolder("项目_0"));
  ASSERT_EQ(staging::PrepareStagingFolder(folder), staging::StagingPrepared::kReady);
  EXPECT_FALSE(std::filesystem::is_symlink(StagingFolder("项目_0")));
  // The unchanged text shows that the template was not copied through the link.
  EXPECT_EQ(fixtures::ReadFile(outside / "ztb.db"), "keep");

  // An earlier load's files are gone.
  fixtures::WriteFile(StagingFolder("项目_0") / "old.txt", "old");
  ASSERT_EQ(staging::PrepareStagingFolder(folder), staging::StagingPrepared::kReady);
  EXPECT_FALSE(std::filesystem::exists(StagingFolder("项目_0") / "old.txt"));
  EXPECT_EQ(fixtures::ReadFile(StagingFolder("项目_0") / "ztb.db"), fixtures::ReadFile(root / "ztb.db"));

  // Removed last, since the steps above copy from it. The folder prepared before still exists, but
  // that does not stand in for the template.
  std::filesystem::remove(root / "ztb.db");
  EXPECT_EQ(staging::PrepareStagingFolder(folder), staging::StagingPrepared::kNoTemplate);
}

}  // namespace
