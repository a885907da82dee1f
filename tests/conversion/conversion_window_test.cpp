// The conversion window on make-project fixtures: the project list, "升级工程" and "导入", and each
// road once through `kdxml convert`.
#include "conversion/conversion_window.h"

#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "common/ini.h"
#include "conversion_fixtures.h"
#include "fixtures/host_installation.h"
#include "fixtures/scratch_folder.h"
#include "fixtures/scripted_ui.h"
#include "hostgen/projects/old_project.h"
#include "hostgen/projects/project_archive.h"
#include "platform/db/connection.h"

namespace {

namespace fs = std::filesystem;
using conversion_fixtures::Snapshot;

std::string Ini(const fs::path& file, const char* section, const char* key) {
  return IniReadString(file.string(), section, key, "");
}

int ColumnCount(const fs::path& db_file, const char* table) {
  platform::db::Connection db;
  db.open(db_file.string(), platform::db::OpenMode::kReadOnly);
  auto info = db.prepare(std::string("SELECT count(*) FROM pragma_table_info('") + table + "')");
  info.step();
  return static_cast<int>(info.column(0).as_int64());
}

// Sets a file's or folder's last-write time to the UTC calendar time given.
void SetTime(const fs::path& path, int year, int month, int day, int hour) {
  // std::tm counts years from 1900 and months from 0, so November 2018 becomes tm_year 118 and
  // tm_mon 10.
  std::tm utc{};
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = hour;
  // timegm reads the fields as UTC whatever TZ says; mktime would shift the result by the zone the
  // date test sets.
  const std::time_t when = timegm(&utc);
  utimbuf times{when, when};
  ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

class ConversionWindowTest : public ::testing::Test {
 protected:
  // The folder mixes what the list must show with what it must pass over: projects with a version
  // (A, B) and without one (C, tmp), a folder without a project (nogc), a plain file, and one
  // archive content packed under three extensions. The lower-case z.v17 is expected in neither
  // host's list.
  void SetUp() override {
    fixtures::MakeHostInstallation(root_.path());
    projects_ = root_.path() / "用户文件";
    hostgen::OldProjectOptions multi;
    multi.version = "V16";
    multi.items = 2;
    hostgen::WriteOldProject(projects_ / "A", multi);
    hostgen::OldProjectOptions single;
    single.single_unit = true;
    single.items = 2;
    hostgen::WriteOldProject(projects_ / "B", single);
    single.version.clear();
    hostgen::WriteOldProject(projects_ / "C", single);
    hostgen::WriteOldProject(projects_ / "tmp", single);  // a project named as the old scratch folder
    fs::create_directories(projects_ / "nogc");
    fixtures::WriteFile(projects_ / "readme.txt", "x");
    single.version = "V2010";
    hostgen::WriteOldProject(root_.path() / "src" / "x", single);
    hostgen::PackProjectArchive(root_.path() / "src" / "x", projects_ / "x.V16", std::nullopt);
    hostgen::PackProjectArchive(root_.path() / "src" / "x", projects_ / "y.V17", std::nullopt);
    hostgen::PackProjectArchive(root_.path() / "src" / "x", projects_ / "z.v17", std::nullopt);
  }

  // The fields are filled before FormShow because that call builds the list from them. RzEdit2 is
  // the folder imports unpack into; `current` names the project whose row comes up ticked.
  void Open(int host_is_v17, const std::string& current = {}) {
    form_.TargetIsV17 = static_cast<std::uint8_t>(host_is_v17);
    form_.ProjectsFolder = projects_.string();
    form_.RzEdit2.text = (root_.path() / "out").string();
    form_.CurrentProjectNo = current;
    form_.ProgramFolder = root_.text();
    form_.FormShow();
  }

  // Walks the table's cursor to its end, so a test must Locate a row again before it reads a
  // field. Rows come back in list order; tests that do not care about the order sort them.
  std::vector<std::string> Rows(const char* field = "工程号") {
    std::vector<std::string> rows;
    for (form_.MemTableEh1.First(); !form_.MemTableEh1.Eof(); form_.MemTableEh1.Next())
      rows.push_back(form_.MemTableEh1.FieldText(field));
    return rows;
  }

  // SetText acts on the current row, hence the Locate first. A failed assertion here leaves this
  // helper alone; the calling test runs on.
  void Tick(const std::string& name) {
    ASSERT_TRUE(form_.MemTableEh1.Locate("工程号", name)) << name;
    form_.MemTableEh1.SetText("选择", "1");
    form_.MemTableEh1.Post();
  }

  // Declared first so that it is destroyed last: the folder outlives the form that works in it.
  fixtures::ScratchFolder root_;
  fs::path projects_;
  TMainForm form_;
};

TEST_F(ConversionWindowTest, ListsFoldersAndArchivesOfTheHostsVersion) {
  fixtures::ScriptedUi ui;
  Open(0, "B");
  std::vector<std::string> rows = Rows();
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"A", "B", "C", "tmp", "x.V16"}));
  EXPECT_EQ(Ini(projects_ / "A" / "000.GC", "工程档案", "工程号"), "A");
  EXPECT_TRUE(fs::exists(projects_ / "tmp" / "工程库.DB"));  // the project named tmp survives
  ASSERT_TRUE(form_.MemTableEh1.Locate("工程号", "x.V16"));
  EXPECT_EQ(form_.MemTableEh1.FieldText("类型"), "建筑2013");  // read from the unpacked archive
  ASSERT_TRUE(form_.MemTableEh1.Locate("工程号", "B"));
  EXPECT_EQ(form_.MemTableEh1.FieldText("选择"), "1");

  form_.RzCheckBox1.SetUserValue("1");  // 全选
  EXPECT_EQ(Rows("选择"), std::vector<std::string>(5, "1"));

  // 选择目录 with 全选 unticked: the new folder's rows are all unticked.
  form_.RzCheckBox1.SetUserValue("0");
  // The dialog answers with the folder already shown, so the same five rows return. B is expected
  // unticked as well, although it is still the current project: on this road the check box
  // decides.
  ui.ExpectFolder("请选择:工程路径", projects_.string());
  form_.RzBitBtn6Click();
  EXPECT_EQ(Rows("选择"), std::vector<std::string>(5, "0"));

  TMainForm v17;
  v17.TargetIsV17 = 1;
  v17.ProjectsFolder = projects_.string();
  v17.FormShow();
  std::vector<std::string> v17_rows;
  for (v17.MemTableEh1.First(); !v17.MemTableEh1.Eof(); v17.MemTableEh1.Next())
    v17_rows.push_back(v17.MemTableEh1.FieldText("工程号"));
  std::sort(v17_rows.begin(), v17_rows.end());
  EXPECT_EQ(v17_rows, (std::vector<std::string>{"A", "B", "C", "tmp", "y.V17"}));
}

TEST_F(ConversionWindowTest, SortsByTheEntrysLocalDateThenItsFilesUtcDate) {
  // The value is copied into a string because setenv may invalidate the pointer that getenv
  // returned. The pointer itself is kept just to tell an unset TZ from an empty one.
  const char* old_tz = std::getenv("TZ");
  const std::string saved = old_tz ? old_tz : "";
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  fixtures::ScriptedUi ui;
  // A: the folder written 2018-12-01 local (00:30 in Shanghai is 2018-11-30 UTC), its database
  // 2018-11-19; B: the folder 2018-11-19, its database 2018-12-25.
  SetTime(projects_ / "A" / "工程库.DB", 2018, 11, 19, 12);
  // 16:00 UTC on 30 November is already 1 December in Shanghai, eight hours ahead, so a listing
  // that took the folder's UTC date would show a different number below.
  SetTime(projects_ / "A", 2018, 11, 30, 16);
  SetTime(projects_ / "B" / "工程库.DB", 2018, 12, 25, 12);
  SetTime(projects_ / "B", 2018, 11, 19, 12);
  SetTime(projects_ / "C" / "工程库.DB", 2018, 11, 19, 16);  // 00:30 local on the 20th
  Open(0);
  ASSERT_TRUE(form_.MemTableEh1.Locate("工程号", "A"));
  // The number comes from the folder's local date, the text from the database's UTC date. 19841 is
  // (2018 - 1980) * 512 + 12 * 32 + 1, for 1 December; B's 19827 ends in 11 * 32 + 19, for 19
  // November.
  EXPECT_EQ(form_.MemTableEh1.FieldText("日期时间"), "19841 2018-11-19");
  ASSERT_TRUE(form_.MemTableEh1.Locate("工程号", "B"));
  EXPECT_EQ(form_.MemTableEh1.FieldText("日期时间"), "19827 2018-12-25");
  const std::vector<std::string> rows = Rows();
  // A stands first because 19841 is above 19827, although the date shown for B is the later one.
  // The Locate calls above prove that both rows exist, so neither find returns end().
  EXPECT_LT(std::find(rows.begin(), rows.end(), "A"), std::find(rows.begin(), rows.end(), "B"));
  EXPECT_EQ(FileDateText((projects_ / "C" / "工程库.DB").string()), "2018-11-19");
  if (old_tz) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST_F(ConversionWindowTest, UpgradeOnAV17HostOnlyStamps) {
  fixtures::ScriptedUi ui;
  Open(1);
  // The bytes are taken before the upgrade, so the comparison below catches any write to the
  // unit's database, even one that keeps its tables alike.
  const std::string unit_db = fixtures::ReadFile(projects_ / "A" / "11" / "工程库.DB");
  Tick("A");
  form_.RzBitBtn5Click();  // no dialog is expected
  for (const fs::path& ini : {projects_ / "A" / "000.GC", projects_ / "A" / "11" / "000.GC",
                              projects_ / "A" / "12" / "000.GC"})
    EXPECT_EQ(Ini(ini, "工程版本", "工程版本"), "V17") << ini;
  EXPECT_EQ(fixtures::ReadFile(projects_ / "A" / "11" / "工程库.DB"), unit_db);
  EXPECT_EQ(ui.Messages().back(), "升级完成！");
}

TEST_F(ConversionWindowTest, UpgradeOnAV16HostUpgradesVersionedUnitsAndUnpacksArchives) {
  fixtures::ScriptedUi ui;
  Open(0);
  // The broken archive is written after Open has listed the folder, so the list has to be built
  // again before Tick can find its row.
  fixtures::WriteFile(projects_ / "bad.V16", "not an archive");
  form_.ListProjects(projects_.string());
  const std::string unversioned = fixtures::ReadFile(projects_ / "C" / "工程库.DB");
  for (const char* name : {"B", "C", "x.V16", "bad.V16"}) Tick(name);
  // The dialog opens with 3位小数 ticked: confirming takes that rule.
  ui.ExpectForm("TFormGcl", {"RzBitBtn1"});
  form_.RzBitBtn5Click();

  EXPECT_EQ(form_.QuantityRule, "保留3位小数");
  EXPECT_EQ(ColumnCount(projects_ / "B" / "工程库.DB", "清单表"), 56);
  EXPECT_EQ(Ini(projects_ / "B" / "000.GC", "工程版本", "工程版本"), "V16");
  EXPECT_EQ(Ini(projects_ / "B" / "000.GC", "工程档案", "工程量保留位数"), "保留3位小数");
  EXPECT_EQ(fixtures::ReadFile(projects_ / "C" / "工程库.DB"), unversioned);  // only stamped
  EXPECT_EQ(Ini(projects_ / "C" / "000.GC", "工程版本", "工程版本"), "V16");
  EXPECT_FALSE(fs::exists(projects_ / "x.V16"));
  EXPECT_EQ(ColumnCount(projects_ / "x" / "工程库.DB", "清单表"), 56);
  EXPECT_TRUE(fs::exists(projects_ / "bad.V16"));  // a broken archive is kept
  EXPECT_FALSE(fs::exists(projects_ / "bad"));
  const std::vector<std::string> messages = ui.Messages();
  // The size is asserted before the indexing. Two messages mean that the broken archive was told
  // once and did not keep the run from finishing.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].rfind("工程文件不正确！", 0), 0u) << messages[0];
  EXPECT_EQ(messages[1], "升级完成！");
  std::vector<std::string> rows = Rows();
  EXPECT_NE(std::find(rows.begin(), rows.end(), "x"), rows.end());  // relisted as a folder
}

TEST_F(ConversionWindowTest, CancelOrAMissingQuantityRuleChangesNothing) {
  fixtures::ScriptedUi ui;
  Open(0);
  Tick("B");
  // Taken after Open and Tick, so whatever listing writes into the projects is part of the
  // baseline and just the two upgrade attempts are measured.
  const auto before = Snapshot(projects_);
  ui.ExpectForm("TFormGcl", {"RzBitBtn2"});
  form_.RzBitBtn5Click();
  fs::remove(root_.path() / "集成工具" / "GxZb.QnSys");
  ui.ExpectForm("TFormGcl", {"RzRadioButton1=1", "RzBitBtn1"});
  form_.RzBitBtn5Click();
  EXPECT_EQ(Snapshot(projects_), before);
  // One message from two clicks: cancelling is silent, and the missing rule file accounts for the
  // message.
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].find("工程量类型"), std::string::npos);
}

TEST_F(ConversionWindowTest, ImportUnpacksIntoTheTargetAndUpgradesEveryUnit) {
  fixtures::ScriptedUi ui;
  Open(0);
  hostgen::OldProjectOptions multi;
  multi.version = "V17";
  multi.items = 2;
  hostgen::WriteOldProject(root_.path() / "src" / "工程A", multi);
  // Unit 12 gets another quota rule than unit 11, which is what makes the two tax methods expected
  // below differ.
  IniWriteString((root_.path() / "src" / "工程A" / "12" / "000.GC").string(), "工程档案", "定额规则", "安装拆除2013");
  // The target folder is named by the file name up to its first dot, so "工程A.2018.v16" unpacks
  // into out/工程A.
  const fs::path archive = root_.path() / "in" / "工程A.2018.v16";
  hostgen::PackProjectArchive(root_.path() / "src" / "工程A", archive, std::nullopt);

  form_.RzEdit1.text = archive.string();
  ui.ExpectForm("TFormGcl", {"RzBitBtn1"});  // 国标 preselected
  form_.RzBitBtn3Click();
  const fs::path target = root_.path() / "out" / "工程A";
  EXPECT_EQ(form_.QuantityRule, "按国标规则");
  EXPECT_EQ(Ini(target / "000.GC", "工程版本", "工程版本"), "V16");
  EXPECT_EQ(Ini(target / "11" / "000.GC", "工程档案", "计税方式"), "一般计税法");
  EXPECT_EQ(Ini(target / "12" / "000.GC", "工程档案", "计税方式"), "简易计税法");
  EXPECT_EQ(ColumnCount(target / "11" / "工程库.DB", "工料机"), 39);
  EXPECT_FALSE(fs::exists(target / "资料" / "000.GC"));  // no unit, no 000.GC
  // Import keeps its archive, unlike the upgrade, which removes x.V16 once it is unpacked.
  EXPECT_TRUE(fs::exists(archive));
  EXPECT_EQ(ui.Messages().back().rfind("导入成功：", 0), 0u);
}

TEST_F(ConversionWindowTest, ImportRefusals) {
  fixtures::ScriptedUi ui;
  Open(0);
  const auto before = Snapshot(root_.path() / "out");
  // No such file exists and no dialog is scripted: the space in the path is refused before either
  // matters.
  form_.RzEdit1.text = (root_.path() / "a b" / "p.v16").string();
  form_.RzBitBtn3Click();
  EXPECT_EQ(ui.Messages().back().rfind("V16文件名或路径,有空格", 0), 0u);

  form_.RzEdit1.text = (root_.path() / "in" / ".v16").string();  // no folder name before the dot
  ui.ExpectForm("TFormGcl", {"RzBitBtn1"});
  form_.RzBitBtn3Click();
  EXPECT_EQ(ui.Messages().back().rfind("工程文件不正确！", 0), 0u);

  // RzEdit1 still holds the bad name, yet the missing archiver is what gets reported, and without
  // a dialog: that check comes first.
  form_.Archives.archiver = "kdxml-no-such-7z";
  form_.RzBitBtn3Click();
  EXPECT_EQ(ui.Messages().back(), "缺少模块文件！");
  EXPECT_EQ(Snapshot(root_.path() / "out"), before);
}

TEST_F(ConversionWindowTest, EachRoadThroughKdxmlConvert) {
  const std::string root = root_.text();
  EXPECT_EQ(fixtures::RunKdxml({"--root", root, "convert", "list", "--host-version", "16", "--json"}), 0);
  EXPECT_EQ(fixtures::RunKdxml({"--root", root, "convert", "upgrade", "B", "--host-version", "16", "--rule", "3位小数"}),
            0);
  EXPECT_EQ(Ini(projects_ / "B" / "000.GC", "工程档案", "工程量保留位数"), "保留3位小数");
  // No rule given: the dialog cannot be answered, the command fails.
  EXPECT_EQ(fixtures::RunKdxml({"--root", root, "convert", "upgrade", "C", "--host-version", "16"}), 1);
  // The host program puts a project into a folder outside the program folder, or into its 用户文件.
  const fixtures::ScratchFolder out;
  // No host version is given here, and the result is stamped V17 although the archive is named
  // .V16.
  EXPECT_EQ(fixtures::RunKdxml({"--root", root, "convert", "import", (projects_ / "x.V16").string(), "--target",
                                out.text(), "--rule", "国标"}),
            0);
  EXPECT_EQ(Ini(out.path() / "x" / "000.GC", "工程版本", "工程版本"), "V17");
  EXPECT_EQ(fixtures::RunKdxml({"--root", root, "convert", "import", (projects_ / "none.V16").string(), "--rule",
                                "国标"}),
            1);
}

}  // namespace
