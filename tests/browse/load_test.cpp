// Opening a file in the regional browse window: the root test, the staging folder, the template copy,
// the messages and LoadOk, and what a failed load leaves behind.
#include <gtest/gtest.h>

#include "browse/browse_fixture.h"
#include "browse/regional_viewer.h"
#include "browse/national_viewer.h"
#include "fixtures/sample_file.h"
#include "platform/db/data_set.h"
#include "platform/shared_folders/paths.h"

namespace {

using browsetest::BrowseTest;
using browsetest::RegionalXml;
using browsetest::UnitXml;
using Messages = std::vector<std::string>;

constexpr const char* kSampleProject = "南宁市某中学教学楼建设项目";

class LoadTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    window.FormShow();
  }
  std::filesystem::path Staging() const { return platform::ResolvePath(window.StagingDir) / "ztb.db"; }

  browse::TFormReadZtb window;
};

TEST_F(LoadTest, SamplesLoadIntoTheFolderOfTheirNameAndSlot) {
  hostgen::SampleOptions bid;
  bid.kind = hostgen::SampleKind::kBid;
  const auto file = fixtures::WriteSample(scratch.path() / "投标.gxtb", bid);
  window.OpenZtbFile(file.string(), 0);
  EXPECT_EQ(ui.Messages(), Messages{"导入完成！"});
  EXPECT_EQ(window.LoadOk, 1);
  EXPECT_EQ(platform::ResolvePath(window.StagingDir), StagingFolder(std::string(kSampleProject) + "_0"));
  EXPECT_TRUE(window.SqConXm.is_open());
  EXPECT_EQ(Rows(Staging(), "select count(*) from 工程项目"), Messages{"7"});

  // The pre-check window's bid viewer loads into slot 1 and leaves slot 0 as it is.
  const browse::BrowseLoad load = window.OpenZtbFile(file.string(), 1);
  EXPECT_TRUE(load.loaded);
  EXPECT_EQ(load.error, "");
  EXPECT_EQ(platform::ResolvePath(load.staging_dir), StagingFolder(std::string(kSampleProject) + "_1"));
  EXPECT_EQ(platform::ResolvePath(load.staging_db),
            StagingFolder(std::string(kSampleProject) + "_1") / "ztb.db");
  EXPECT_TRUE(std::filesystem::exists(StagingFolder(std::string(kSampleProject) + "_0") / "ztb.db"));
}

TEST_F(LoadTest, WrongRootIsRefusedAndTheWindowKeepsTheLoadedFile) {
  window.OpenZtbFile(WriteXml("a.xml", RegionalXml(UnitXml("土建"), "甲")), 0);
  const std::string staging = window.StagingDir;
  // A refused file gives back no staging folder; the window keeps the earlier one.
  for (const char* xml : {"<ConstructionProject Name=\"国\"/>", "<建设项目 项目名称=\"乙\">"}) {
    const browse::BrowseLoad refused = window.OpenZtbFile(WriteXml("refused.xml", xml), 0);
    EXPECT_FALSE(refused.loaded);
    EXPECT_TRUE(refused.staging_dir.empty()) << refused.staging_dir;
    EXPECT_EQ(refused.error, ui.Messages().back()) << "the load names the message that stopped it";
  }
  const Messages messages = ui.Messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1], "该文件不属于区标准文件，请重新选择导入！");
  EXPECT_EQ(window.StagingDir, staging);
  EXPECT_TRUE(window.SqConXm.is_open());
  EXPECT_FALSE(std::filesystem::exists(StagingFolder("乙_0")));

  browse::TFormReadZtb_Gb national;
  national.FormShow();
  national.LoadGbXml(WriteXml("b.xml", RegionalXml("")));
  EXPECT_EQ(ui.Messages().back(), "该文件不属于国家标准文件，请重新选择导入！");
  EXPECT_TRUE(national.StagingDir.empty());
}

TEST_F(LoadTest, HostileProjectNameStaysInsideTmp) {
  window.OpenZtbFile(WriteXml("a.xml", RegionalXml("", "..\\..\\..\\外面")), 0);
  EXPECT_EQ(window.LoadOk, 1);
  EXPECT_EQ(platform::ResolvePath(window.StagingDir).parent_path(), StagingFolder("x").parent_path());
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "外面_0"));
}

TEST_F(LoadTest, MissingTemplateGivesOneMessageAndNoRows) {
  std::filesystem::remove(root / "ztb.db");
  window.OpenZtbFile(WriteXml("a.xml", RegionalXml(UnitXml("土建"))), 0);
  const Messages messages = ui.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("模板库"), std::string::npos);
  // The template is named by its real path, not by the program folder followed by "\ztb.db".
  EXPECT_TRUE(messages[0].ends_with((root / "ztb.db").string())) << messages[0];
  EXPECT_EQ(window.LoadOk, 0);
  EXPECT_FALSE(window.SqConXm.is_open());
  EXPECT_EQ(fixtures::ReadFile(StagingFolder("测试项目_0") / "ztb.db"), "");
}

// A fee standard without 定额库号 in the second unit: the load stops with one message naming it, that
// unit's rows roll back, and the window shows nothing of the file.
TEST_F(LoadTest, MissingRequiredAttributeEndsTheLoadCleanly) {
  const std::string good = "<取费标准><取费标准明细 取费标准ID=\"1\" 取费标准名称=\"建筑\" 定额库号=\"Q\" 是否默认取费=\"true\"/></取费标准>";
  const std::string bad = "<取费标准><取费标准明细 取费标准ID=\"2\" 取费标准名称=\"安装\" 是否默认取费=\"false\"/></取费标准>";
  const browse::BrowseLoad load =
      window.OpenZtbFile(WriteXml("a.xml", RegionalXml(UnitXml("土建", good) + UnitXml("安装", bad))), 0);
  const Messages messages = ui.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("定额库号"), std::string::npos);
  EXPECT_EQ(load.error, messages[0]);
  EXPECT_EQ(window.LoadOk, 0);
  EXPECT_FALSE(window.SqConXm.is_open());
  EXPECT_TRUE(window.NodeProjectIds.empty());
  EXPECT_EQ(Rows(Staging(), "select 取费标准ID from 取费标准"), Messages{"1"});
}

TEST_F(LoadTest, ReloadShowsOnlyTheNewFileEvenWithAnotherConnectionOpen) {
  const std::string first = WriteXml("a.xml", RegionalXml(UnitXml("一") + UnitXml("二")));
  const std::string second = WriteXml("b.xml", RegionalXml(UnitXml("三")));
  window.OpenZtbFile(first, 0);
  platform::db::Connection reader;  // as the pre-check window keeps one on the viewer's database
  reader.open(platform::PathText(Staging()));
  int released = 0;
  window.on_release_staging = [&] {
    ++released;
    reader.close();
    window.OpenZtbFile(first, 0);  // a command while the load runs is ignored
  };
  window.OpenZtbFile(second, 0);
  EXPECT_EQ(released, 1);
  EXPECT_EQ(ui.Messages(), (Messages{"导入完成！", "导入完成！"}));
  reader.open(platform::PathText(Staging()));
  platform::db::DataSet units;
  units.open(reader, "select 工程名称 from 工程项目 where LEVEL=3");
  ASSERT_EQ(units.record_count(), 1);
  EXPECT_EQ(units.field("工程名称").as_text(), "三");
}

}  // namespace
