// The whole import of the sample files: a tender through the window road and a control-price file
// through the headless road, each compared with a golden digest of the project it makes; and the
// control-price file with each attribute that the import reads removed in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "exports/exports.h"
#include "fixtures/host_installation.h"
#include "fixtures/project_digest.h"
#include "fixtures/sample_file.h"
#include "fixtures/scratch_folder.h"
#include "fixtures/scripted_ui.h"
#include "platform/db/connection.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace {

namespace fs = std::filesystem;

// Runs Zj_XmlTb as the host calls it, with code page 936 texts.
void ImportHeadless(const fs::path& root, const fs::path& file, const fs::path& project) {
  const std::string root_text = platform::Utf8ToCp936(root.string() + "/");
  const std::string file_text = platform::Utf8ToCp936(file.string());
  const std::string project_text = platform::Utf8ToCp936(project.string());
  EXPECT_EQ(Zj_XmlTb(0, root_text.c_str(), file_text.c_str(), project_text.c_str()), 1);
}

TEST(ImportEndToEnd, ControlPriceFileThroughTheHeadlessRoad) {
  fixtures::ScratchFolder root;
  fixtures::MakeHostInstallation(root.path());
  hostgen::SampleOptions options;
  options.kind = hostgen::SampleKind::kControlPrice;
  const auto file = fixtures::WriteSample(root.path() / "控制价.gxtb", options);
  const fs::path project = root.path() / "用户文件" / "CP1";
  {
    fixtures::ScriptedUi ui;
    ImportHeadless(root.path(), file, project);
  }
  EXPECT_EQ(fixtures::CompareProjectWithGolden("control_price_project.txt", project), "");
}

TEST(ImportEndToEnd, TenderFileThroughTheWindowRoad) {
  fixtures::ScratchFolder root;
  fixtures::MakeHostInstallation(root.path());
  const auto file = fixtures::WriteSample(root.path() / "招标.gxzb");
  {
    fixtures::ScriptedUi ui;
    ui.ExpectForm("电子标", {"BitBtn4"});
    ui.ExpectOpenFile("", file.string());
    ui.ExpectInput("请输入工程号", "T1");
    const std::string root_text = platform::Utf8ToCp936(root.text() + "/");
    EXPECT_EQ(Zj_Xml(0, root_text.c_str(), 17, 0, 0), 1);
    EXPECT_EQ(ui.Messages().back(), "转换完毕!");
  }
  EXPECT_EQ(fixtures::CompareProjectWithGolden("tender_project.txt", root.path() / "用户文件" / "T1"), "");
}

// A project dump: files in name order, INI entries, tables in name order with their column names, and
// each row on a line of its own in stored order, its values as stored (no value, empty text, whole and
// real numbers apart; escapes that keep a row on its line; a blob by its size, hash and first bytes).
TEST(ProjectDump, ShowsEveryValueAsStoredOneRowPerLine) {
  fixtures::ScratchFolder project;
  fixtures::WriteFile(project.path() / "000.GC", "[A]\r\nkey=v\tw\r\n");
  fixtures::WriteFile(project.path() / "41" / "说明.txt", "not read");
  platform::db::Connection db;
  db.open((project.path() / "单位.db").string());
  db.exec("CREATE TABLE 清单表 (编号 TEXT, 值, 单价 REAL); CREATE TABLE 其他 (a TEXT, b INTEGER);"
          "INSERT INTO 清单表 VALUES ('2', NULL, 1), ('1', '', 0.1 + 0.2), ('3', 1, 2.5), ('4', 1.0, -3),"
          " ('5', 'a\\b' || char(9) || 'c' || char(10) || char(13) || char(1), 1e20), ('6', X'00FF', 0),"
          " ('7', CAST(X'B9A4' AS TEXT), 0)");
  db.close();
  EXPECT_EQ(fixtures::ProjectDump(project.path()),
            "# 000.GC\n"
            "  [A]\n"
            "    key=v\\tw\n"
            "# 41/说明.txt\n"
            "# 单位.db\n"
            "## 其他\n"
            "a\tb\n"
            "## 清单表\n"
            "编号\t值\t单价\n"
            "2\t\\N\t1.0\n"
            "1\t\t0.30000000000000004\n"
            "3\t1\t2.5\n"
            "4\t1.0\t-3.0\n"
            "5\ta\\\\b\\tc\\n\\r\\x01\t1e+20\n"
            "6\t<blob 2 bytes fnv1a 9a68e000c5486252: 00 ff>\t0.0\n"
            "7\t\\xb9\\xa4\t0.0\n");
}

// A difference between two dumps names the file, the table and its columns, and shows the rows only
// expected (-) and only actual (+).
TEST(ProjectDump, DifferencesShowTheChangedRowsUnderTheirTable) {
  struct Case {
    const char* change;
    const char* description;
  };
  const Case cases[] = {
      {"UPDATE 清单表 SET 单价 = 9 WHERE 编号 = '2'",
       "from line 5:\n  in file 单位.db\n  in table 清单表\n  columns: 编号\t单价\n- 2\t2.5\n+ 2\t9.0\n"},
      {"INSERT INTO 清单表 VALUES ('4', NULL)",
       "from line 7:\n  in file 单位.db\n  in table 清单表\n  columns: 编号\t单价\n+ 4\t\\N\n"},
      {"DELETE FROM 清单表 WHERE 编号 = '1'",
       "from line 4:\n  in file 单位.db\n  in table 清单表\n  columns: 编号\t单价\n- 1\t1.5\n"},
  };
  for (const Case& c : cases) {
    fixtures::ScratchFolder project;
    platform::db::Connection db;
    db.open((project.path() / "单位.db").string());
    db.exec("CREATE TABLE 清单表 (编号 TEXT, 单价 REAL); INSERT INTO 清单表 VALUES ('1', 1.5), ('2', 2.5), ('3', 3.5)");
    const std::string before = fixtures::ProjectDump(project.path());
    EXPECT_EQ(fixtures::DescribeTextDifference(before, before), "");
    db.exec(c.change);
    EXPECT_EQ(fixtures::DescribeTextDifference(before, fixtures::ProjectDump(project.path())), c.description)
        << c.change;
  }
}

// Every (element, attribute) pair that a small control-price sample carries.
std::vector<std::pair<std::string, std::string>> AttributesOfTheSample() {
  hostgen::SampleOptions options;
  options.kind = hostgen::SampleKind::kControlPrice;
  options.units = 1;
  options.items_per_unit = 3;
  options.quotas_per_item = 1;
  platform::xml::Document doc;
  doc.LoadBytes(hostgen::SampleText(options));
  std::set<std::pair<std::string, std::string>> pairs;
  auto walk = [&](auto& self, platform::xml::Node node) -> void {
    for (const auto& [name, value] : node.Attributes())
      pairs.emplace(std::string(node.Name()), std::string(name));
    for (auto child : node.Children()) self(self, child);
  };
  walk(walk, doc.Root());
  return {pairs.begin(), pairs.end()};
}

// The attributes of the sample that the import reads only when present, or not at all (the tender
// and control-price signatures, the technical-measures block, base prices it works out itself...):
// their absence is no finding. The browse loaders read some of them (a resource's 定额库编号, a mix
// part's 供应方), which the import takes from elsewhere.
const std::map<std::string, std::set<std::string>> kNotRequired = {
    {"其他项目明细", {"计算基础"}},
    {"分部", {"备注"}},
    {"发包人提供材料和工程设备明细", {"名称规格型号", "编码"}},
    {"取费标准明细", {"定额库号"}},
    {"定额消耗量明细", {"供应方"}},
    {"工料机分析明细", {"金额"}},
    {"工料机子目", {"含税单价", "基价", "增值税税率", "暂估价材料", "标准编码", "定额库编号"}},
    {"配比明细", {"供应方"}},
    {"建设项目", {"数据标准", "版本号", "计税方式"}},
    {"承包人提供主要材料和工程设备_造价信息差额调整法明细",
     {"发承包人确认单价", "发包人确认单价", "名称规格型号", "投标单价", "编码"}},
    {"技术措施费用", {"单位", "合价", "备注", "序号", "计算基数", "费率", "费用代号"}},
    {"招标信息",
     {"复核人", "复核时间", "工程造价咨询人", "工程造价咨询方法定代表人或其授权人", "招标人",
      "招标方法定代表人或其授权人", "编制人", "编制时间"}},
    {"招标控制价信息",
     {"复核人", "复核时间", "工程造价咨询人", "工程造价咨询方法定代表人或其授权人", "招标人", "招标控制价",
      "招标方法定代表人或其授权人", "编制人", "编制时间"}},
    {"措施费用", {"合价", "计算基数", "计算基础"}},
    {"清单项目",
     {"主材基价", "人工基价", "备注", "最低限价", "最高限价", "机械基价", "材料基价", "设备基价"}},
    {"甲方指定评标材料明细", {"备注"}},
    {"费用汇总明细", {"计算基数", "计算基础"}},
};

class ImportWithoutAttribute : public testing::TestWithParam<std::pair<std::string, std::string>> {};

// A file that lacks an attribute is imported whole: no crash, the transaction of every section ended,
// no journal left behind, the tree written, and the user told of the missing attribute when the
// import reads it.
TEST_P(ImportWithoutAttribute, ImportsTheRestAndSaysWhatWasMissing) {
  const auto& [element, attribute] = GetParam();
  SCOPED_TRACE(element + " " + attribute);
  fixtures::ScratchFolder root;
  fixtures::MakeHostInstallation(root.path());
  hostgen::SampleOptions options;
  options.kind = hostgen::SampleKind::kControlPrice;
  options.units = 1;
  options.items_per_unit = 3;
  options.quotas_per_item = 1;
  options.attribute_rules.push_back({element, attribute, std::nullopt});
  const auto file = fixtures::WriteSample(root.path() / "x.gxtb", options);
  const fs::path project = root.path() / "用户文件" / "M";
  std::vector<std::string> messages;
  {
    fixtures::ScriptedUi ui;
    ImportHeadless(root.path(), file, project);
    messages = ui.Messages();
  }
  // The project and its unit are there, each unit with its work database.
  ASSERT_TRUE(fs::exists(project / "工程库.DB"));
  int units = 0;
  for (const auto& entry : fs::directory_iterator(project))
    if (entry.is_directory()) units += fs::exists(entry.path() / "工程库.DB") ? 1 : 0;
  EXPECT_EQ(units, 1);
  // Whatever the user is told names the attribute, never an error of the platform.
  for (const auto& message : messages) EXPECT_EQ(message.find("导入出错"), std::string::npos) << message;
  const auto optional = kNotRequired.find(element);
  if (optional == kNotRequired.end() || !optional->second.contains(attribute)) {
    const std::string named = element + " 的属性 " + attribute;
    EXPECT_TRUE(
        std::any_of(messages.begin(), messages.end(),
                    [&](const std::string& message) { return message.find(named) != std::string::npos; }))
        << "no message names " << named;
  }
  for (const auto& entry : fs::recursive_directory_iterator(project)) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find("-journal"), std::string::npos) << entry.path();
    EXPECT_EQ(name.find("-wal"), std::string::npos) << entry.path();
  }
}

std::string PairName(const testing::TestParamInfo<std::pair<std::string, std::string>>& info) {
  // Test names must be ASCII identifiers: number the pairs and keep the Chinese names in the trace.
  return "attribute_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(EveryAttribute, ImportWithoutAttribute, testing::ValuesIn(AttributesOfTheSample()),
                         PairName);

}  // namespace
