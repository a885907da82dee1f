// import-pricing reads two files: one that cannot be read is refused first, as every command refuses
// it, before the archive is judged and before the tender import. An archive that passes its check and
// then prices nothing (one unit project) leaves the tender project imported and unpriced, named.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/host_program_test.h"

namespace {

namespace fs = std::filesystem;

class ImportPricingOrderTest : public e2e::HostProgramTest {
 protected:
  void SetUp() override {
    HostProgramTest::SetUp();
    ASSERT_EQ(Run({"make-sample", File("t.gxzb"), "--units", "2", "--items", "3"}), 0) << output();
  }
  std::string File(const std::string& name) const { return (Root() / name).string(); }
};

TEST_F(ImportPricingOrderTest, AFileThatCannotBeReadIsRefusedFirst) {
  fs::create_directories(Root() / "dir.gxtb");
  struct Case {
    std::string archive;
    std::string tender;
    std::string refused;  // the file named first
  } cases[] = {
      {File("nofile.V17"), File("t.gxzb"), File("nofile.V17")},
      {File("dir.gxtb"), File("t.gxzb"), File("dir.gxtb")},
      {File("nofile.V17"), File("none.gxzb"), File("nofile.V17")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive + " " + c.tender);
    EXPECT_EQ(Run({"import-pricing", c.archive, "--tender", c.tender, "--project-no", "Z"}), 1) << output();
    EXPECT_TRUE(output().starts_with("kdxml: 无法读取文件“" + c.refused + "”：")) << output();
    EXPECT_EQ(output().find("工程文件不正确"), std::string::npos) << output();
    EXPECT_FALSE(fs::exists(Root() / "用户文件" / "Z"));
  }
}

TEST_F(ImportPricingOrderTest, AnArchiveThatPricesNothingLeavesTheTenderProjectNamed) {
  ASSERT_EQ(Run({"make-project", File("单个.V17"), "--version", "V17", "--single-unit", "--items", "2"}), 0)
      << output();
  EXPECT_EQ(Run({"import-pricing", File("单个.V17"), "--tender", File("t.gxzb"), "--project-no", "组价"}), 1)
      << output();
  EXPECT_NE(output().find("不是多个单位工程的工程项目"), std::string::npos) << output();
  EXPECT_NE(output().find("kdxml: the tender file was imported as project 组价 (" +
                          (Root() / "用户文件" / "组价").string() + "), which stays unpriced: nothing of " +
                          File("单个.V17") + " was priced into it\n"),
            std::string::npos)
      << output();
  EXPECT_TRUE(fs::exists(Root() / "用户文件" / "组价" / "000.GC"));
}

}  // namespace
