#include "hostgen/install/host_install.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "fixtures/host_installation.h"
#include "fixtures/sample_file.h"
#include "fixtures/scratch_folder.h"
#include "hostgen/common/catalog.h"
#include "hostgen/install/converter_stand_in.h"
#include "hostgen/install/notes_sheet.h"
#include "platform/cell.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

// The value of key in [section] of INI text (UTF-8), as a private-profile reader finds it.
std::string IniValue(const std::string& text, const std::string& section, const std::string& key) {
  bool in_section = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 2;
    if (!line.empty() && line.front() == '[') {
      in_section = line == "[" + section + "]";
    } else if (in_section && line.compare(0, key.size() + 1, key + "=") == 0) {
      return line.substr(key.size() + 1);
    }
  }
  return "(missing)";
}

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

Db OpenDb(const fs::path& file) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK) << file;
  return Db(db);
}

// Column name -> declared type of a table; empty when the table is missing.
std::vector<std::pair<std::string, std::string>> Columns(sqlite3* db, const std::string& table) {
  std::vector<std::pair<std::string, std::string>> columns;
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "SELECT name, type FROM pragma_table_info(?)", -1, &statement, nullptr);
  sqlite3_bind_text(statement, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(statement) == SQLITE_ROW)
    columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                         reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
  sqlite3_finalize(statement);
  return columns;
}

std::string DeclaredType(sqlite3* db, const std::string& table, const std::string& column) {
  for (const auto& [name, type] : Columns(db, table))
    if (name == column) return type;
  return "(missing)";
}

// Number of rows that a query with one bound text parameter returns.
int CountRows(sqlite3* db, const std::string& sql, const std::string& parameter = "") {
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
  if (sqlite3_bind_parameter_count(statement) > 0)
    sqlite3_bind_text(statement, 1, parameter.c_str(), -1, SQLITE_TRANSIENT);
  int rows = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) ++rows;
  sqlite3_finalize(statement);
  return rows;
}

class HostInstallation : public ::testing::Test {
 protected:
  void SetUp() override { fixtures::MakeHostInstallation(root_.path()); }
  std::string MappingText() const {
    return platform::Cp936ToUtf8(fixtures::ReadFile(root_.path() / hostgen::kMappingFile));
  }
  fixtures::ScratchFolder root_;
};

TEST(InitHostCommand, WritesTheInstallationIntoAnEmptyFolder) {
  fixtures::ScratchFolder dir;
  const fs::path root = dir.path() / "host";
  ASSERT_EQ(fixtures::RunKdxml({"--root", root.string(), "init-host"}), 0);
  for (const char* file :
       {"INIT.INI", "集成工具/GxZb.QnSys", "工作库/工程库.DB", "定额_建筑2013/建筑2013.DB"}) {
    SCOPED_TRACE(file);
    EXPECT_TRUE(fs::is_regular_file(root / file));
    EXPECT_GT(fs::file_size(root / file), 0u);
  }
  EXPECT_TRUE(fs::is_directory(root / "用户文件"));
  // The hand-off file is made with the installation, empty, so that no export has to make it.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root / hostgen::kHandOffFile)));
  EXPECT_EQ(fs::file_size(root / hostgen::kHandOffFile), 0u);
  // Run again over the installation it is refused; --overwrite writes it again.
  EXPECT_EQ(fixtures::RunKdxml({"--root", root.string(), "init-host"}), 1);
  EXPECT_EQ(fixtures::RunKdxml({"--root", root.string(), "init-host", "--overwrite"}), 0);
}

// The programs the system starts are written 0755 whatever the umask, and whatever a folder its group
// may write (the recipe's 2775 集成工具) gives what is made in it: a converter remade by --overwrite too.
TEST(InitHostCommand, WritesTheProgramsSoThatOnlyTheirOwnerMayChangeThem) {
  fixtures::ScratchFolder dir;
  const fs::path root = dir.path() / "host";
  fixtures::KdxmlIo group_umask;
  group_umask.umask = 002;
  const auto mode_of = [](const fs::path& file) { return fs::status(file).permissions(); };
  ASSERT_EQ(fixtures::RunKdxml({"--root", root.string(), "init-host"}, group_umask), 0);
  for (const char* program : {hostgen::kConverterFile, hostgen::kValidatorFile})
    EXPECT_EQ(mode_of(root / program), static_cast<fs::perms>(0755)) << program;
  fs::permissions(root / "集成工具", static_cast<fs::perms>(02775));
  fs::remove(root / hostgen::kConverterFile);
  ASSERT_EQ(fixtures::RunKdxml({"--root", root.string(), "init-host", "--overwrite"}, group_umask), 0);
  EXPECT_EQ(mode_of(root / hostgen::kConverterFile), static_cast<fs::perms>(0755));
}

TEST(InitHostCommand, RefusesToRunWithoutAProgramFolder) { EXPECT_EQ(fixtures::RunKdxml({"init-host"}), 2); }

TEST_F(HostInstallation, SettingsFileNamesTheVersionAndProjectsFolder) {
  std::string bytes = fixtures::ReadFile(root_.path() / "INIT.INI");
  std::string text = platform::Cp936ToUtf8(bytes);
  EXPECT_EQ(IniValue(text, "软件设置", "工程版本"), "V17");
  EXPECT_EQ(IniValue(text, "软件设置", "工程目录"), (root_.path() / "用户文件").string());
  EXPECT_NE(IniValue(text, "软件设置", "工程后缀"), "(missing)");
  // Written in code page 936, not UTF-8: "软件设置" is 8 bytes there.
  EXPECT_NE(bytes.find(platform::Utf8ToCp936("[软件设置]")), std::string::npos);
  EXPECT_EQ(bytes.find("软件设置"), std::string::npos);
}

TEST_F(HostInstallation, MappingFileReadsBackInCodePage936) {
  const std::string bytes = fixtures::ReadFile(root_.path() / hostgen::kMappingFile);
  const std::string text = MappingText();
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"编号与消耗量标准名称对照表", "45010113", "建筑2013"},
      {"消耗量标准名称与编号对照表", "建筑2013", "45010113"},
      {"取费标准对应岚拓单价取费", "建筑装饰装修工程", "建筑工程"},
      {"取费标准对应岚拓取费", "土石方及桩基础工程", "土石方及桩基础工程"},
      {"取费标准名称对应岚拓定额", "建筑装饰装修工程", "建筑2013"},
      {"岚拓取费对应岚拓段名", "土石方工程", "土石方工程部分"},
      {"编制说明", "编制说明", "2:3"},
      {"岚拓取费对应标准_一般计税法", "建筑装饰装修工程", "1=建筑装饰装修工程"},
      {"岚拓取费对应标准_简易计税法", "土石方及桩基础工程", "2=土石方及桩基础工程"},
      {"费用变量表_一般计税法", "分部分项工程费", "FBFXHJ"},
      {"费用代号_简易计税法", "其他措施", "QTCS"},
      {"单位", "\uE001", "m3"},
      {"工程量类型", "t", "3"},
      {"费用检查(预算_系统值)", "费用名称", "安全文明施工费|规费"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(IniValue(text, c.section, c.key), c.value);
  }
  // The host's cubic-metre character is in the user-defined area: bytes AA A2.
  EXPECT_NE(bytes.find("\xAA\xA2=m3\r\n"), std::string::npos);
  // CRLF line ends only.
  for (size_t i = bytes.find('\n'); i != std::string::npos; i = bytes.find('\n', i + 1))
    ASSERT_EQ(bytes[i - 1], '\r') << "bare line feed at byte " << i;
}

TEST_F(HostInstallation, EveryFeeStandardOfTheSamplesHasItsMappings) {
  const std::string text = MappingText();
  for (const auto& standard : hostgen::FeeStandards()) {
    SCOPED_TRACE(std::string(standard.name));
    const std::string name(standard.name);
    const std::string unit_price = IniValue(text, "取费标准对应岚拓单价取费", name);
    EXPECT_EQ(unit_price, standard.unit_price_fee_table);
    EXPECT_EQ(IniValue(text, "岚拓取费对应岚拓段名", unit_price), standard.section_name);
    EXPECT_EQ(IniValue(text, "取费标准对应岚拓取费", name), standard.specialty_fee_table);
    EXPECT_EQ(IniValue(text, "取费标准名称对应岚拓定额", name), hostgen::kQuotaRuleName);
  }
  EXPECT_EQ(IniValue(text, "编号与消耗量标准名称对照表", std::string(hostgen::kQuotaLibraryNo)),
            hostgen::kQuotaRuleName);
}

TEST_F(HostInstallation, TemplateWorkDbHasTheTablesAndColumnsTheImportUses) {
  Db db = OpenDb(root_.path() / hostgen::kTemplateWorkDbFile);
  struct Case {
    const char* table;
    std::vector<const char*> columns;
  } cases[] = {
      {"工程项目", {"KEY", "Sort", "工程号", "工程名称", "工程类型", "金额", "LEVEL", "PARENT", "序号"}},
      {"编制表", {"Sort", "名称", "过滤", "文件"}},
      {"取费表", {"Sort", "顺号", "项目输出", "项目", "费率", "费用", "编号", "清单", "计算基础"}},
      {"清单表",
       {"Sort",        "OO",          "KEY",         "编号",          "名称",          "单位",
        "工程量",      "标准单位",    "标准工程量",  "附注信息",      "取费信息",      "定额专业",
        "基价",        "人工费",      "材料费",      "机械费",        "定额人工费",    "定额材料费",
        "定额机械费",  "主材费",      "设备费",      "汇总_综合单价", "汇总_综合合价", "汇总_人工费",
        "汇总_材料费", "汇总_机械费", "汇总_管理费", "汇总_利润",     "汇总_暂估价",   "材料",
        "Mark"}},
      {"措施表", {"Sort", "OO", "编号", "名称", "Mark", "材料", "取费信息"}},
      {"其他_暂列表",
       {"Sort", "编号", "名称", "单位", "数量", "综合单价", "费率", "综合合价", "取费信息", "备注", "Mark"}},
      {"其他_专业表", {"Sort", "编号", "综合合价", "Mark"}},
      {"其他_承包表", {"Sort", "编号", "综合单价", "数量", "Mark"}},
      {"其他_计日工", {"Sort", "编号", "名称", "单位", "数量", "综合单价", "综合合价", "备注", "Mark"}},
      {"工料机", {"Sort",   "序号",     "编号",     "名称",   "单位", "Mark", "基价", "预算单价",
                  "含税价", "信息价",   "增值税率", "控制价", "数量", "合价", "差价", "风险系数",
                  "供应方", "交货方式", "送达地点", "甲评",   "输出", "三材", "备注"}},
  };
  for (const auto& c : cases) {
    for (const char* column : c.columns) {
      SCOPED_TRACE(std::string(c.table) + "." + column);
      EXPECT_NE(DeclaredType(db.get(), c.table, column), "(missing)");
    }
  }
  // Declared types drive the conversion of the texts the import assigns.
  EXPECT_EQ(DeclaredType(db.get(), "清单表", "名称"), "TEXT(250)");
  EXPECT_EQ(DeclaredType(db.get(), "清单表", "Mark"), "TEXT(4)");
  EXPECT_EQ(DeclaredType(db.get(), "工料机", "甲评"), "BOOLEAN");
  EXPECT_EQ(DeclaredType(db.get(), "编制表", "文件"), "BLOB");
}

TEST_F(HostInstallation, TemplateRowsCoverTheNotesSheetAndTheFilter) {
  Db db = OpenDb(root_.path() / hostgen::kTemplateWorkDbFile);
  EXPECT_EQ(CountRows(db.get(), "SELECT 1 FROM 编制表 WHERE 名称=? AND 文件 IS NOT NULL", "编制说明"), 1);
  // The notes blob is a sheet the sheet layer opens.
  platform::cell::SheetDocument notes;
  ASSERT_TRUE(notes.OpenBlob(hostgen::NotesSheetBlob()));
  EXPECT_EQ(notes.SheetLabel(0), "编制说明");
  // One row is filtered (non-blank 过滤), one holds blanks only and stays.
  EXPECT_EQ(CountRows(db.get(), "SELECT 1 FROM 编制表 WHERE trim(过滤)<>''"), 1);
  EXPECT_EQ(CountRows(db.get(), "SELECT 1 FROM 编制表 WHERE 过滤<>'' AND trim(过滤)=''"), 1);
  // The tree numbers its rows itself: a new row gets the next KEY.
  ASSERT_EQ(sqlite3_exec(db.get(), "INSERT INTO 工程项目 (Sort, 工程名称) VALUES (2, 'x')", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  EXPECT_EQ(sqlite3_last_insert_rowid(db.get()), 2);
}

// Every quota of a sample is in the library of the quota standard its 定额库编号 names (the default
// sample's all in the catalog's own, a sample whose units take the other standards with a library in
// turn in each of those), and every resource that a quota consumes is in the sample's 工料机汇总; the
// machines' operator code is deliberately in neither.
TEST_F(HostInstallation, SampleCodesHitTheQuotaLibrary) {
  hostgen::SampleOptions rules;
  rules.units = 5;
  rules.quota_rules = {"建筑2013", "安装2008", "安装2015", "市政2007", "拆除2011"};
  const std::string mapping = MappingText();
  for (const auto& options : {hostgen::SampleOptions{}, rules}) {
    const std::string text = hostgen::SampleText(options);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text.c_str()));
    std::set<std::string> resources;
    for (auto node : doc.select_nodes("//工料机汇总/工料机子目"))
      resources.insert(node.node().attribute("编码").value());
    std::set<std::pair<std::string, std::string>> quotas;  // quota standard, code
    std::set<std::string> consumed;
    for (auto node : doc.select_nodes("//定额项目")) {
      const std::string rule = IniValue(mapping, "编号与消耗量标准名称对照表", node.node().attribute("定额库编号").value());
      quotas.emplace(rule, node.node().attribute("标准编码").value());
      for (auto detail : node.node().children("定额消耗量明细"))
        consumed.insert(detail.attribute("工料机编码").value());
    }
    std::set<std::string> rules_met;
    for (const auto& [rule, code] : quotas) {
      rules_met.insert(rule);
      Db library = OpenDb(root_.path() / ("定额_" + rule) / (rule + ".DB"));
      EXPECT_EQ(CountRows(library.get(), "SELECT 1 FROM 定额库 WHERE 编号=?", code), 1) << rule << " " << code;
    }
    EXPECT_EQ(rules_met.size(), std::max<std::size_t>(1, options.quota_rules.size()));
    for (const auto& code : consumed) EXPECT_TRUE(resources.count(code)) << code;
    EXPECT_EQ(resources.count("000301001"), 0u);
  }
  Db library = OpenDb(root_.path() / "定额_建筑2013" / "建筑2013.DB");
  EXPECT_EQ(CountRows(library.get(), "SELECT 1 FROM 资源库 WHERE 编号=?", "000301001"), 0);
  EXPECT_EQ(CountRows(library.get(), "SELECT 1 FROM 资源库 WHERE 名称 LIKE '%机械台班人工费%'"), 1);
  // A mix that the file lists without components has them in the library.
  EXPECT_EQ(CountRows(library.get(), "SELECT 1 FROM 资源库 WHERE 编号=? AND 材料 LIKE '%=%'", "800101002"),
            1);
}

}  // namespace
