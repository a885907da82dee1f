// `kdxml export` on the imported and recalculated control-price sample: each kind written through the
// window's button, the outcome as JSON, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ini.h"
#include "fixtures/host_installation.h"
#include "fixtures/recalculated_project.h"
#include "platform/shared_folders/paths.h"
#include "platform/xml.h"

namespace {

TEST(ExportCommand, EachKindIsWrittenAndHandedToTheConverter) {
  fixtures::RecalculatedProject project;
  // The bidder's keys a bid needs, which a control-price import does not write.
  const std::string archive = project.project_dir().string() + "/000.GC";
  IniWriteString(archive, "工程档案", "施工单位", "某建筑公司");
  IniWriteString(archive, "工程档案", "工期要求", "365天");
  IniWriteString(archive, "工程档案", "项目经理", "张三");
  const std::string root = project.root().string();
  struct Case {
    const char* kind;
    std::vector<std::string> flags;
    const char* file_type;
  };
  const Case cases[] = {
      {"bid", {"--old-standard"}, "1"},
      {"control-price", {"--filing", "--skip-analysis"}, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string out = root + "/out-" + c.kind + ".xml";
    std::vector<std::string> arguments = {"--root", root, "export", "CP1", out, "--kind", c.kind, "--continue", "--json"};
    arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
    std::string output;
    EXPECT_EQ(fixtures::RunKdxml(arguments, output), 0) << output;
    EXPECT_NE(output.find("{\"written\":true,\"file\":\"" + out + "\""), std::string::npos) << output;
    EXPECT_NE(output.find("\"handoff\":true"), std::string::npos) << output;
    EXPECT_NE(output.find("\"converter_started\":true"), std::string::npos) << output;
    EXPECT_NE(output.find("\"recheck\":\""), std::string::npos) << output;  // the re-check ran
    platform::xml::Document document;
    ASSERT_TRUE(document.LoadFile(out));
    EXPECT_EQ(document.Root().AttributeValue("文件类型"), c.file_type);
    EXPECT_EQ(document.Root().Children("单项工程").size(), 2u);
    EXPECT_EQ(IniReadString(root + "/集成工具/ztb.ini", "招投标文件", "文件名", ""), out);
  }
  EXPECT_EQ(IniReadString(root + "/集成工具/ztb.ini", "备案", "备案", ""), "1");

  // The recalculated sample passes the project checks of a tender export (item codes, quantity
  // decimals, materials): the tender is written.
  std::string tender_output;
  EXPECT_EQ(fixtures::RunKdxml({"--root", root, "export", "CP1", root + "/out-tender.xml", "--kind", "tender",
                                "--continue", "--json"},
                               tender_output),
            0)
      << tender_output;
  EXPECT_NE(tender_output.find("\"written\":true"), std::string::npos) << tender_output;
  EXPECT_NE(tender_output.find("\"reports\":[]"), std::string::npos) << tender_output;

  // An existing file is replaced only with --overwrite; a number that is no folder name is a usage error.
  const std::string out = root + "/out-control-price.xml";
  EXPECT_EQ(fixtures::RunKdxml({"--root", root, "export", "CP1", out, "--kind", "control-price"}), 1);
  EXPECT_EQ(fixtures::RunKdxml({"--root", root, "export", "CP1", out, "--kind", "control-price", "--overwrite",
                                "--continue"}),
            0);
  EXPECT_EQ(fixtures::RunKdxml({"--root", root, "export", "../CP1", out, "--overwrite"}), 2);
  // A bid whose archive lacks the bidder stops with its message and writes nothing.
  IniWriteString(archive, "工程档案", "施工单位", "");
  std::string output;
  EXPECT_EQ(fixtures::RunKdxml({"--root", root, "export", "CP1", root + "/none.xml", "--json"}, output), 1);
  EXPECT_NE(output.find("投标人为空!"), std::string::npos) << output;
  EXPECT_FALSE(platform::FileExists(root + "/none.xml"));
}

}  // namespace
