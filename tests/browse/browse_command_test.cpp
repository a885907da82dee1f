// kdxml browse as a user runs it on the samples kdxml make-sample writes.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "fixtures/host_installation.h"
#include "fixtures/scratch_folder.h"
#include "platform/shared_folders/paths.h"

namespace {

struct HostRun {
  int status;
  std::string output;
};

// Googletest builds a fresh fixture object for each test, so every test has its own scratch folder
// and root. Runs within one test share that root, so a later browse meets what an earlier one left
// there.
class BrowseCommandTest : public ::testing::Test {
 protected:
  // A fatal failure here makes googletest skip the test body, so no test goes on with a root that
  // init-host did not prepare.
  void SetUp() override { ASSERT_EQ(fixtures::RunKdxml({"--root", root.string(), "init-host"}), 0); }
  // Puts the fixture's root ahead of the arguments: {"browse", f} runs as --root <root> browse f.
  // The exit status is returned unchecked, since some tests expect 1.
  HostRun Kdxml(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"--root", root.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    HostRun run{};
    run.status = fixtures::RunKdxml(all, run.output);
    return run;
  }
  // Returns the path of the written sample. An empty kind_flag is left out, as it would otherwise
  // reach the command as an empty argument. The check is EXPECT because ASSERT cannot be used in a
  // function that returns a value; after a failure the path is still returned.
  std::string Sample(const std::string& name, const std::string& kind_flag) {
    const std::string file = scratch / name;
    std::vector<std::string> arguments{"make-sample", file, "--units", "2", "--items", "3"};
    if (!kind_flag.empty()) arguments.push_back(kind_flag);
    EXPECT_EQ(Kdxml(arguments).status, 0);
    return file;
  }

  fixtures::ScratchFolder scratch;
  // Members are initialised in the order they are declared, so scratch must stay above root.
  std::filesystem::path root = scratch.path() / "程序";
};

TEST_F(BrowseCommandTest, LoadsTheThreeSamples) {
  // The flag becomes part of the file name, giving sample.xml, sample--bid.xml and
  // sample--control-price.xml, so no sample overwrites another.
  for (const std::string flag : {"", "--bid", "--control-price"}) {
    const HostRun run = Kdxml({"browse", Sample("sample" + flag + ".xml", flag)});
    EXPECT_EQ(run.status, 0) << flag << run.output;
    EXPECT_EQ(run.output.find("导入完成！"), std::string::npos) << flag << ": a notice is no result\n" << run.output;
    // The expected folder ends in _0 when no slot is given; the run with --slot 1 below looks for
    // _1 instead. Matching with ends_with also requires the staging line to be the last output.
    const auto staging = platform::ResolvePath((root / "tmp" / "南宁市某中学教学楼建设项目_0" / "ztb.db").string());
    EXPECT_TRUE(run.output.ends_with("\nstaging: " + staging.string() + "\n")) << flag << run.output;
  }
  const HostRun slot = Kdxml({"browse", Sample("bid.gxtb", "--bid"), "--slot", "1"});
  EXPECT_NE(slot.output.find("建设项目_1"), std::string::npos) << slot.output;
}

TEST_F(BrowseCommandTest, PrintsTheTreeAndASheet) {
  const std::string file = Sample("tender.gxzb", "");
  const HostRun tree = Kdxml({"browse", file, "--json"});
  ASSERT_EQ(tree.status, 0) << tree.output;
  // Standard output holds the JSON alone, messages go to standard error (both are read here).
  const std::size_t json = tree.output.find("{\"staging\":");
  ASSERT_NE(json, std::string::npos) << tree.output;
  // Testing for 0 first keeps json - 1 from wrapping round when the JSON opens the output.
  EXPECT_TRUE(json == 0 || tree.output[json - 1] == '\n') << tree.output;
  EXPECT_NE(tree.output.find("\"tree\":[{\"caption\":\"工程项目\",\"id\":\"1\",\"children\":[{"),
            std::string::npos)
      << tree.output;

  // The project's sheet from the first node; a unit's sheet by the unit's 序号.
  const HostRun info = Kdxml({"browse", file, "--tab", "单项工程汇总"});
  ASSERT_EQ(info.status, 0) << info.output;
  EXPECT_NE(info.output.find("单项工程汇总 - 工程项目\n序号"), std::string::npos) << info.output;
  // The newline and the trailing space pin a whole first cell, so a row numbered 1.1.10 would not
  // match.
  EXPECT_NE(info.output.find("\n1.1.1 "), std::string::npos) << info.output;
  const HostRun fees = Kdxml({"browse", file, "--tab", "取费标准", "--node", "1.1.2", "--json"});
  ASSERT_EQ(fees.status, 0) << fees.output;
  EXPECT_NE(fees.output.find("{\"sheet\":\"取费标准\",\"node\":\"工程项目/1#教学楼/"), std::string::npos)
      << fees.output;
  // With both brackets in the text, an added, missing or reordered column fails the check.
  EXPECT_NE(fees.output.find("\"columns\":[\"取费标准ID\",\"取费标准名称\",\"定额库号\",\"是否默认取费\"]"),
            std::string::npos)
      << fees.output;

  // An unknown sheet, an unknown node, and a node that exists in the tree but is refused for this
  // sheet. The first entry spells out its type because the loop deduces the element type from it;
  // bare braces have none.
  for (const std::vector<std::string>& wrong : {std::vector<std::string>{"--tab", "无此页"},
                                                 {"--tab", "分部分项", "--node", "9.9"},
                                                 {"--tab", "分部分项", "--node", "1"}}) {
    std::vector<std::string> arguments{"browse", file};
    arguments.insert(arguments.end(), wrong.begin(), wrong.end());
    EXPECT_EQ(Kdxml(arguments).status, 1) << wrong.back();
  }
}

TEST_F(BrowseCommandTest, PrintsTheNationalWindow) {
  const std::string file = Sample("gb.xml", "--national");
  const HostRun tree = Kdxml({"browse", file, "--national", "--json"});
  ASSERT_EQ(tree.status, 0) << tree.output;
  // The root and the sections stand for the whole project (工程ID 0), a unit for itself.
  EXPECT_NE(tree.output.find("\"tree\":[{\"caption\":"), std::string::npos) << tree.output;
  EXPECT_NE(tree.output.find("\"id\":\"0\",\"children\":[{"), std::string::npos) << tree.output;
  const HostRun fees = Kdxml({"browse", file, "--national", "--tab", "费用汇总"});
  ASSERT_EQ(fees.status, 0) << fees.output;
  EXPECT_NE(fees.output.find("\n序号"), std::string::npos) << fees.output;
  // Sheets the national window never shows.
  EXPECT_EQ(Kdxml({"browse", file, "--national", "--tab", "取费标准"}).status, 1);
}

TEST_F(BrowseCommandTest, AFileOfTheOtherStandardIsRefused) {
  const std::string regional = Sample("tender.gxzb", "");
  const HostRun national = Kdxml({"browse", regional, "--national"});
  EXPECT_EQ(national.status, 1);
  EXPECT_NE(national.output.find("该文件不属于国家标准文件"), std::string::npos) << national.output;
  // A refused file must not report a staging path either.
  EXPECT_EQ(national.output.find("staging:"), std::string::npos) << national.output;

  const std::string gb = scratch / "gb.xml";
  // A lone root element with a name is enough to get the refusal, so no full sample is made.
  fixtures::WriteFile(gb, "<?xml version=\"1.0\"?><ConstructionProject Name=\"x\"/>");
  const HostRun run = Kdxml({"browse", gb});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("该文件不属于区标准文件"), std::string::npos) << run.output;
}

// The sheet 承包人主要材料 shows the unit's price-adjustment method in the caption above its grid, in
// the text and in the JSON, the price-information method where the unit names none other.
TEST_F(BrowseCommandTest, ContractorMaterialsShowTheAdjustmentMethod) {
  const std::string information = Sample("b.gxtb", "--bid");
  const std::string index = scratch / "b_310.gxtb";
  std::string text = fixtures::ReadFile(information);
  const std::string named = "差额调整方法=\"造价信息差额调整法\"";
  const std::size_t at = text.find(named);
  // Stops here if the attribute is absent, since replace throws when given npos as its position.
  ASSERT_NE(at, std::string::npos);
  text.replace(at, named.size(), "差额调整方法=\"价格指数差额调整法\"");
  // Each row with the price indexes that method's rows carry.
  const std::string row = "<承包人提供主要材料和工程设备_造价信息差额调整法明细 ";
  // The trailing space separates the last inserted attribute from the one already in the tag.
  const std::string indexes = "变值权重=\"0.1\" 基本价格指数=\"100\" 现行价格指数=\"110\" ";
  // Searching on from next + 1 passes the tag just handled, and the inserted text holds no such
  // tag, so the loop ends. An index stays usable when insert reallocates the string, unlike an
  // iterator.
  for (std::size_t next = text.find(row); next != std::string::npos; next = text.find(row, next + 1))
    text.insert(next + row.size(), indexes);
  fixtures::WriteFile(index, text);
  // Both files go through the same root, the unchanged one first, so the second caption has to
  // come from the file just loaded.
  for (const auto& [file, method] :
       {std::pair{information, "造价信息差额调整法"}, std::pair{index, "价格指数差额调整法"}}) {
    SCOPED_TRACE(method);
    const HostRun sheet = Kdxml({"browse", file, "--tab", "承包人主要材料", "--node", "1.1.1"});
    ASSERT_EQ(sheet.status, 0) << sheet.output;
    EXPECT_NE(sheet.output.find("承包人主要材料 - 工程项目/1#教学楼/"), std::string::npos) << sheet.output;
    // The newlines on both sides require the caption to be a line of its own, directly above the
    // column headings.
    EXPECT_NE(sheet.output.find("\n" + std::string(method) + "\n序号"), std::string::npos) << sheet.output;
    const HostRun json = Kdxml({"browse", file, "--tab", "承包人主要材料", "--node", "1.1.1", "--json"});
    ASSERT_EQ(json.status, 0) << json.output;
    EXPECT_NE(json.output.find("\"caption\":\"" + std::string(method) + "\""), std::string::npos)
        << json.output;
  }
  // The window at the terminal lists the caption on the sheet, and only there.
  fixtures::KdxmlIo io;
  io.input = scratch / "input.txt";
  io.output = scratch / "ui.txt";
  // One line per answer, in the order they are consumed: the file comes before the tree node, and
  // the node before the sheet. It loads the altered file, so the caption looked for below is the
  // price-index one.
  fixtures::WriteFile(io.input, "3\ny\n1\n" + index +
                                    "\nTreeViewXm=1#教学楼建筑工程\nRzPageControl1=承包人主要材料\n!\n!\n");
  ASSERT_EQ(fixtures::RunKdxml({"--root", root.string(), "ui"}, io), 0);
  const std::string listing = fixtures::ReadFile(io.output);
  const std::size_t sheet = listing.find("RzPageControl1=TabSheetCbrCl");
  ASSERT_NE(sheet, std::string::npos) << listing;
  // Searching backwards from the page line shows that the caption is listed before it.
  EXPECT_NE(listing.rfind("  价格指数差额调整法\n", sheet), std::string::npos) << listing;
  // Equal first and last positions mean a single occurrence. They would also be equal if the
  // caption were absent, which the check above rules out.
  EXPECT_EQ(listing.find("  价格指数差额调整法\n"), listing.rfind("  价格指数差额调整法\n")) << listing;
}

}  // namespace
