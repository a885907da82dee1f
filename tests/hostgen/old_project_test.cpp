// The old-version project writer and the project archives: what an upgrade and a pricing import read
// of them is there, and an archive unpacked by the system's runner gives back its folder.
#include "hostgen/projects/old_project.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/ini.h"
#include "common/material_memo.h"
#include "common/text_helpers.h"
#include "conversion/archive.h"
#include "exports/exports.h"
#include "fixtures/host_installation.h"
#include "fixtures/sample_file.h"
#include "fixtures/scratch_folder.h"
#include "fixtures/scripted_ui.h"
#include "hostgen/common/hostgen_error.h"
#include "hostgen/projects/project_archive.h"
#include "platform/db/connection.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> ColumnNames(platform::db::Connection& db, const std::string& table) {
  std::vector<std::string> names;
  platform::db::Statement info = db.prepare("SELECT name FROM pragma_table_info(?)");
  info.bind(1, platform::db::Value(table));
  while (info.step()) names.push_back(info.column(0).as_text());
  return names;
}

// Keeps the order of the specs, so comparing the result with ColumnNames tests column order as
// well as names.
std::vector<std::string> Names(const std::vector<hostgen::ColumnSpec>& columns) {
  std::vector<std::string> names;
  for (const auto& column : columns) names.push_back(column.name);
  return names;
}

// Takes the first column of each row into a set: repeated values collapse and row order is lost. A
// size of 1 therefore means one distinct value, not one row.
std::set<std::string> Column(platform::db::Connection& db, const std::string& sql) {
  std::set<std::string> values;
  platform::db::Statement rows = db.prepare(sql);
  while (rows.step()) values.insert(rows.column(0).as_text());
  return values;
}

// The fallback is empty, so a missing key and a key with an empty value look the same to the
// tests.
std::string Ini(const fs::path& file, const char* section, const char* key) {
  return IniReadString(file.string(), section, key, "");
}

// Every file below root with its bytes; folders as "<dir>".
std::map<std::string, std::string> Tree(const fs::path& root) {
  // Keys are paths relative to root with forward slashes, and the map sorts them. Two trees under
  // different roots thus compare equal whatever order the directory iterator visits them in, and
  // an empty folder still counts through its "<dir>" entry.
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    entries[entry.path().lexically_relative(root).generic_string()] =
        entry.is_directory() ? "<dir>" : fixtures::ReadFile(entry.path());
  return entries;
}

// Writes one project of several units, then checks it from the outside in: the 000.GC files first,
// then the tables, rows and material memos of unit 11. Unit 12 is only checked for being there.
TEST(OldProject, UnitDatabasesHoldTheOldLayoutsMarksUnitsAndMemoForms) {
  fixtures::ScratchFolder dir;
  hostgen::OldProjectOptions options;
  options.items = 6;
  options.quotas = 3;
  hostgen::WriteOldProject(dir.path() / "P", options);
  const fs::path unit = dir.path() / "P" / "11";

  // The same key has two meanings by level: the project's own 000.GC holds 工程项目, while the one in
  // a unit folder names the quota rule, here 建筑2013.
  EXPECT_EQ(Ini(dir.path() / "P" / "000.GC", "工程档案", "定额规则"), "工程项目");
  EXPECT_EQ(Ini(dir.path() / "P" / "000.GC", "工程版本", "工程版本"), "V2010");
  EXPECT_EQ(Ini(unit / "000.GC", "工程档案", "定额规则"), "建筑2013");
  EXPECT_EQ(Ini(unit / "000.GC", "工程综合单价取费表", "建筑工程"), "单价_建筑工程");
  EXPECT_EQ(Ini(unit / "000.GC", "专业工程取费表", "建筑装饰装修工程"), "专业_建筑装饰装修工程");
  EXPECT_TRUE(fs::exists(dir.path() / "P" / "12" / "000.GC"));
  EXPECT_TRUE(fs::exists(dir.path() / "P" / "readme.txt"));
  EXPECT_FALSE(fs::exists(dir.path() / "P" / "资料" / "000.GC"));

  // Opened read-only, so the checks cannot change the database they look at.
  platform::db::Connection db;
  db.open((unit / "工程库.DB").string(), platform::db::OpenMode::kReadOnly);
  EXPECT_EQ(ColumnNames(db, "工料机"), Names(hostgen::OldResourceColumns()));
  EXPECT_EQ(ColumnNames(db, "算量表").size(), 38u);
  EXPECT_EQ(ColumnNames(db, "清单表"), Names(hostgen::BillTableColumns(false)));
  std::vector<std::string> measures = ColumnNames(db, "措施表");
  // Stops the test here on a wrong count, because back() on an empty list would be undefined.
  ASSERT_EQ(measures.size(), 56u);
  EXPECT_EQ(measures.back(), "定额专业");

  // The cast cuts off the fraction, so whole numbers equal their cast and drop out: 2.5 becomes 2
  // and stays in the result, 3 remains 3 and does not. Exactly two in-between positions are
  // expected.
  EXPECT_EQ(Column(db, "SELECT Sort FROM 工料机 WHERE Sort <> CAST(Sort AS INTEGER)"),
            (std::set<std::string>{"2.5", "3.5"}));
  EXPECT_EQ(Column(db, "SELECT trim(名称) FROM 工料机 WHERE 编号 = 'ZD0001'"), std::set<std::string>{"电"});
  // Finds codes that change when trimmed, that is, codes stored with spaces around them. One
  // distinct code of this form must exist.
  EXPECT_EQ(Column(db, "SELECT 编号 FROM 工料机 WHERE 编号 <> trim(编号)").size(), 1u);
  // The comparison is exact, so a mark that is missing fails the test and so does one that is new.
  // The units below are only looked up one by one, and others may occur.
  EXPECT_EQ(Column(db, "SELECT DISTINCT Mark FROM 清单表"),
            (std::set<std::string>{"段", "部", "描述", "项", "定额", "小计"}));
  std::set<std::string> units = Column(db, "SELECT DISTINCT 单位 FROM 清单表");
  for (const char* wanted : {"m3", "100m3", "t", "樘"}) EXPECT_TRUE(units.count(wanted)) << wanted;

  // Gathered over all quota memos: the field counts of the full lines, whether some line holds a
  // "==" pair, and whether some line is cut short. Lines of 4, 9 and 11 fields would give cut =
  // true and the counts {9, 11}.
  std::set<std::size_t> field_counts;
  bool pair = false, cut = false;
  for (const std::string& memo : Column(db, "SELECT 材料 FROM 清单表 WHERE Mark = '定额'")) {
    for (const std::string& line : SplitText(memo, "\r\n")) {
      // An empty piece has fewer than nine fields and would set cut by itself, without any
      // shortened line in the memo.
      if (line.empty()) continue;
      pair = pair || line.find("==") != std::string::npos;
      // Only the part before "==" is counted. Without a "==" find returns npos, and substr then
      // takes the whole line.
      std::size_t fields = SplitText(line.substr(0, line.find("==")), FieldSeparator).size();
      cut = cut || fields < 9;
      if (fields >= 9) field_counts.insert(fields);
    }
  }
  EXPECT_EQ(field_counts, (std::set<std::size_t>{9, 10, 11}));
  EXPECT_TRUE(pair);
  EXPECT_TRUE(cut);
  // The first two names are the values read from the unit's 000.GC above, so this also shows that
  // the tables named there exist and have rows.
  for (const char* table : {"单价_建筑工程", "专业_建筑装饰装修工程", "总价_工程总价汇总表"})
    EXPECT_FALSE(Column(db, std::string("SELECT 费用 FROM \"") + table + "\"").empty()) << table;
}

// With single_unit the project folder is itself the unit: its 000.GC names the quota rule
// directly, 工程库.DB lies beside it, and there is no folder 11.
TEST(OldProject, SingleUnitAndUnversionedProjects) {
  fixtures::ScratchFolder dir;
  hostgen::OldProjectOptions options;
  options.single_unit = true;
  options.version.clear();
  hostgen::WriteOldProject(dir.path() / "S", options);
  EXPECT_EQ(Ini(dir.path() / "S" / "000.GC", "工程档案", "定额规则"), "建筑2013");
  EXPECT_EQ(Ini(dir.path() / "S" / "000.GC", "工程版本", "工程版本"), "");
  EXPECT_TRUE(fs::exists(dir.path() / "S" / "工程库.DB"));
  EXPECT_FALSE(fs::exists(dir.path() / "S" / "11"));
}

TEST(OldProject, ArchivesUnpackToTheirFolderAndThePasswordOneOnlyWithTheSetting) {
  fixtures::ScratchFolder dir;
  const fs::path folder = dir.path() / "工程A";
  hostgen::WriteOldProject(folder, {});
  conversion::ArchiveSettings settings;

  hostgen::PackProjectArchive(folder, dir.path() / "工程A.V16", std::nullopt);
  ASSERT_TRUE(conversion::ExtractArchive((dir.path() / "工程A.V16").string(), (dir.path() / "out1").string(),
                                         settings));
  // Both sides use paths relative to their own root, so equality also means the files come out
  // directly in out1, with no extra 工程A level above them.
  EXPECT_EQ(Tree(dir.path() / "out1"), Tree(folder));

  hostgen::PackProjectArchive(folder, dir.path() / "工程A.gcz", std::string("s3cret-1"));
  // The settings hold no password yet, so this must run before the assignment below. The same
  // archive and target are then used again, which leaves the password as the only difference
  // between the two attempts.
  EXPECT_FALSE(conversion::ExtractProjectArchive((dir.path() / "工程A.gcz").string(),
                                                 (dir.path() / "out2").string(), settings));
  EXPECT_FALSE(fs::exists(dir.path() / "out2"));
  settings.password = "s3cret-1";
  ASSERT_TRUE(conversion::ExtractProjectArchive((dir.path() / "工程A.gcz").string(),
                                                (dir.path() / "out2").string(), settings));
  EXPECT_EQ(Tree(dir.path() / "out2"), Tree(folder));
}

// What cannot be packed is refused with the packer's own error, before anything is written.
TEST(OldProject, PackingRefusesWhatCannotBePackedWithItsOwnError) {
  fixtures::ScratchFolder dir;
  const fs::path project = dir.path() / "工程A";
  hostgen::WriteOldProject(project, {});
  // The folder exists but is empty, so the refusal is about the absent 000.GC and not about a path
  // that cannot be found.
  fs::create_directories(dir.path() / "空");
  const struct {
    const char* name;
    std::function<void()> pack;
    std::string said;
  } cases[] = {
      {"a folder without 000.GC", [&] { hostgen::PackInstalledProject(dir.path() / "空", dir.path() / "a.V17", {}); },
       "no project in "},
      {"an archive that needs the password",
       [&] { hostgen::PackProjectArchive(project, dir.path() / "a.gcz", std::nullopt); },
       "the archive password is not set (KDXML_ARCHIVE_PASSWORD)"},
  };
  for (const auto& c : cases) {
    try {
      c.pack();
      // Reached only when the packer returns normally. An exception of another type is not caught
      // here, and GoogleTest reports it as a failure.
      ADD_FAILURE() << c.name << ": packed";
    } catch (const hostgen::HostgenError& error) {
      // Looks for a part of the message, so an expected text such as "no project in " can be
      // followed by a path that differs on each run.
      EXPECT_NE(std::string(error.what()).find(c.said), std::string::npos) << c.name << ": " << error.what();
    }
  }
  EXPECT_FALSE(fs::exists(dir.path() / "a.V17"));
  EXPECT_FALSE(fs::exists(dir.path() / "a.gcz"));
}

// Follows a control-price file through import, packing and unpacking, then compares the unit list
// in 汇总库.DB with the 000.GC of each unit folder.
TEST(OldProject, PackedControlPriceImportCarriesAUnitListThatMatchesItsTree) {
  fixtures::ScratchFolder root;
  fixtures::MakeHostInstallation(root.path());
  hostgen::SampleOptions sample;
  sample.kind = hostgen::SampleKind::kControlPrice;
  const fs::path file = fixtures::WriteSample(root.path() / "控制价.gxtb", sample);
  const fs::path project = root.path() / "用户文件" / "CP1";
  {
    fixtures::ScriptedUi ui;
    // The import entry point is handed CP936 text, so the UTF-8 paths are converted first; the
    // root is passed with a trailing slash.
    const std::string root_text = platform::Utf8ToCp936(root.path().string() + "/");
    ASSERT_EQ(Zj_XmlTb(0, root_text.c_str(), platform::Utf8ToCp936(file.string()).c_str(),
                       platform::Utf8ToCp936(project.string()).c_str()),
              1);
  }
  // Taken before packing, for the comparison that shows the command leaves the project folder as
  // it was.
  const std::map<std::string, std::string> before = Tree(project);
  const fs::path archive = root.path() / "CP1.V17";
  ASSERT_EQ(fixtures::RunKdxml({"--root", root.path().string(), "pack-project", "CP1", archive.string()}), 0);
  EXPECT_EQ(Tree(project), before);  // the project itself is not changed

  const fs::path out = root.path() / "unpacked";
  ASSERT_TRUE(conversion::ExtractArchive(archive.string(), out.string(), conversion::ArchiveSettings{}));
  platform::db::Connection summary;
  summary.open((out / "汇总库.DB").string(), platform::db::OpenMode::kReadOnly);
  platform::db::Statement rows =
      summary.prepare("SELECT 工程号, 工程名称, 工程类型, LEVEL FROM 项目_工程项目 ORDER BY Sort");
  int units = 0;
  while (rows.step()) {
    const std::string number = rows.column(0).as_text();
    const std::string type = rows.column(2).as_text();
    // Rows with LEVEL below 3 are not units: their type must be empty, and they are skipped before
    // the folder lookups. For the other rows 工程号 is also the name of the unit's folder.
    if (rows.column(3).as_int64() < 3) {
      EXPECT_EQ(type, "") << rows.column(1).as_text();
      continue;
    }
    ++units;
    EXPECT_EQ(type, Ini(out / number / "000.GC", "工程档案", "定额规则")) << number;
    EXPECT_EQ(rows.column(1).as_text(), Ini(out / number / "000.GC", "工程档案", "工程名称")) << number;
    // Needed beside the comparison above, which would also hold if the type were empty in both
    // places.
    EXPECT_FALSE(type.empty());
  }
  // Without unit rows the loop would check nothing and still pass, so more than one unit is
  // required.
  EXPECT_GT(units, 1);
}

}  // namespace
