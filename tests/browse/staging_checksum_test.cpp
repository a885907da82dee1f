// What a large load of either standard writes into the staging database, pinned table by table: a
// checksum over every row and column of each table (fixtures::TableChecksums) of a sample of several
// units, every section and thousands of bill rows. The windows, the pre-check and `browse --json` read
// these rows, so a change of how the loaders write must leave every table as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/browse_fixture.h"
#include "browse/national_viewer.h"
#include "browse/regional_viewer.h"
#include "fixtures/project_digest.h"
#include "fixtures/sample_file.h"
#include "hostgen/samples/sample_national.h"
#include "platform/shared_folders/paths.h"
#include "staging/staging_folder.h"

namespace {

using browsetest::BrowseTest;
using Lines = std::vector<std::string>;

constexpr int kUnits = 5;
constexpr int kItemsPerUnit = 150;
constexpr int kQuotasPerItem = 3;

// The staging database the window's load left, or nothing when the load failed.
template <class Window>
std::filesystem::path StagedDatabase(const Window& window) {
  if (window.LoadOk != 1) return {};
  return platform::ResolvePath(staging::StagingDbPath(window.StagingDir));
}

class StagingChecksumTest : public BrowseTest {};

TEST_F(StagingChecksumTest, ARegionalBidLoadsIntoTheSameRows) {
  hostgen::SampleOptions sample;
  sample.kind = hostgen::SampleKind::kBid;
  sample.units = kUnits;
  sample.items_per_unit = kItemsPerUnit;
  sample.quotas_per_item = kQuotasPerItem;
  const auto file = fixtures::WriteSample(scratch.path() / "投标.xml", sample);
  browse::TFormReadZtb window;
  window.FormShow();
  window.OpenZtbFile(file.string(), 0);
  const std::filesystem::path database = StagedDatabase(window);
  ASSERT_FALSE(database.empty()) << "the load failed";
  const Lines expected = {
      "其他措施 rows 90 fnv1a f6e0c19f83ae9d30",
      "其他费用 rows 0 fnv1a 4e4a4e9cbafe2731",
      "其他项目 rows 70 fnv1a 6ebc14db05e9b9c4",
      "发包人材料 rows 10 fnv1a e493d10505394351",
      "取费标准 rows 10 fnv1a d6c9be54c3b8368c",
      "工料机 rows 100 fnv1a 5df78fbe33cc9979",
      "工程项目 rows 9 fnv1a 44ab70554bc2fa34",
      "工程项目_Gb rows 0 fnv1a 2b3597a7965e486f",
      "差额调整方法 rows 5 fnv1a 25a911edea673bb5",
      "承包人材料_价格指数 rows 0 fnv1a 69f779577cfe80e4",
      "承包人材料_信息差额 rows 15 fnv1a 00d283af5e5e0141",
      "措施表 rows 85 fnv1a 548b1089aaf9b257",
      "清单表 rows 4540 fnv1a 34d10eb50280b094",
      "甲方指定暂估价材料 rows 10 fnv1a 0744414e5b40f534",
      "甲方指定评标材料 rows 15 fnv1a 31de72c62d836ebf",
      "编制表 rows 1 fnv1a 5cc7647acdbb48bd",
      "规费表 rows 0 fnv1a b35d6fa9d46e258e",
      "计日工 rows 40 fnv1a 2d0a1ccd2a8143d8",
      "费用汇总 rows 185 fnv1a 83c2e077cfce5a41",
      "项目信息 rows 27 fnv1a 702ce1074dfe8c07",
  };
  EXPECT_EQ(fixtures::TableChecksums(database), expected);
}

TEST_F(StagingChecksumTest, ANationalFileLoadsIntoTheSameRows) {
  hostgen::NationalSampleOptions sample;
  sample.units = kUnits;
  sample.items_per_unit = kItemsPerUnit;
  sample.quotas_per_item = kQuotasPerItem;
  const std::filesystem::path file = scratch.path() / "国标.xml";
  hostgen::WriteNationalSampleFile(file, sample);
  browse::TFormReadZtb_Gb window;
  window.FormShow();
  window.LoadGbXml(file.string());
  const std::filesystem::path database = StagedDatabase(window);
  ASSERT_FALSE(database.empty()) << "the load failed";
  const Lines expected = {
      "其他措施 rows 15 fnv1a c6eb2c22ffba6044",
      "其他费用 rows 0 fnv1a 4e4a4e9cbafe2731",
      "其他项目 rows 68 fnv1a ad4a6068c5d4f40b",
      "发包人材料 rows 0 fnv1a f2ccdd4582dd0c39",
      "取费标准 rows 0 fnv1a 5ac4406fd5ab358c",
      "工料机 rows 98 fnv1a 525097ad7fc5d21e",
      "工程项目 rows 0 fnv1a cadd46331c93996c",
      "工程项目_Gb rows 10 fnv1a ca4077e71d95f158",
      "差额调整方法 rows 0 fnv1a c8575393a5f1d442",
      "承包人材料_价格指数 rows 0 fnv1a 69f779577cfe80e4",
      "承包人材料_信息差额 rows 0 fnv1a 5997d0825a25b01a",
      "措施表 rows 85 fnv1a 811324f24a4e92e6",
      "清单表 rows 4525 fnv1a bb212199988d17d8",
      "甲方指定暂估价材料 rows 5 fnv1a e98e9ca7eadcb8fc",
      "甲方指定评标材料 rows 16 fnv1a 937ca29392ba6b30",
      "编制表 rows 1 fnv1a 2a8eb232d7b05c83",
      "规费表 rows 25 fnv1a cb51c943831d725a",
      "计日工 rows 0 fnv1a 081717e3f3fa68ca",
      "费用汇总 rows 50 fnv1a 20a2ae62042b45b7",
      "项目信息 rows 37 fnv1a 9c6e835a4493d79e",
  };
  EXPECT_EQ(fixtures::TableChecksums(database), expected);
}

}  // namespace
