// The host stand-in's recalculation of an imported project: the tables and columns the exports and
// checks read (control price and tender, one quota standard or several), amounts that add up, the
// units' bills in the project tables, the planted variants, a second run that changes nothing, and a
// mapping file whose two directions agree.
#include "hostgen/recalc/host_recalc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/ini.h"
#include "common/material_memo.h"
#include "common/text_helpers.h"
#include "export/project_features.h"
#include "fixtures/db_test_support.h"
#include "fixtures/host_installation.h"
#include "fixtures/query_rows.h"
#include "fixtures/recalculated_project.h"
#include "fixtures/scratch_folder.h"
#include "hostgen/common/catalog.h"
#include "hostgen/common/hostgen_error.h"
#include "hostgen/install/mapping_file.h"
#include "hostgen/recalc/host_recalc.h"
#include "hostgen/recalc/host_recalc_rows.h"
#include "hostgen/samples/sample_builder.h"
#include "platform/shared_folders/change_rights.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using fixtures::QueryRows;

const std::vector<std::string> kUnits = {"51", "52", "61", "62"};

std::string File(const fs::path& path) { return path.string(); }

double Number(const std::string& text) { return text == "<null>" || text.empty() ? 0 : std::stod(text); }

// A column a reader takes from a table, with the declared type the host uses ("" when any type does).
struct ColumnCase {
  const char* database;  // relative to the project folder; "<unit>" for every unit folder
  const char* table;
  const char* column;
  const char* type;
};

// What the section writers, the export job and the project checks read of the recalculated project.
const ColumnCase kReadColumns[] = {
    {"汇总库.DB", "项目_工程项目", "Sort", "REAL"},
    {"汇总库.DB", "项目_工程项目", "工程号", "TEXT(100)"},
    {"汇总库.DB", "项目_工程项目", "工程名称", "TEXT(200)"},
    {"汇总库.DB", "预算_分部和措施表", "Mark", "TEXT(8)"},
    {"汇总库.DB", "预算_分部和措施表", "序号", "REAL"},
    {"汇总库.DB", "预算_分部和措施表", "工程量", "REAL"},
    {"汇总库.DB", "预算_分部和措施表", "附注信息", "TEXT(60)"},
    {"汇总库.DB", "预算_税前表", "编号", "TEXT(50)"},
    {"汇总库.DB", "项目_工程项目", "工程类型", "TEXT(30)"},
    {"汇总库.DB", "项目_工程项目", "LEVEL", "INTEGER"},
    {"汇总库.DB", "项目_工程汇总", "工程号", "TEXT(100)"},
    {"汇总库.DB", "项目_工程汇总", "名称", "TEXT(200)"},
    {"汇总库.DB", "项目_工程汇总", "备注", "TEXT(30)"},
    {"汇总库.DB", "项目_工程汇总", "Mark", "TEXT(4)"},
    {"汇总库.DB", "项目_工程汇总", "工程造价", "REAL"},
    {"汇总库.DB", "项目_工程汇总", "安全文明施工费", "REAL"},
    {"汇总库.DB", "项目_工程汇总", "暂估价", "REAL"},
    {"汇总库.DB", "项目_工程汇总", "规费、税金计价合计", "REAL"},
    {"汇总库.DB", "费用_工程总价表", "Mark", "TEXT(4)"},
    {"汇总库.DB", "费用_工程总价表", "项目输出", "TEXT(100)"},
    {"汇总库.DB", "预算_税前表", "单位", "TEXT(20)"},
    {"<unit>/汇总库.DB", "费用_专业汇总表", "项目输出", "TEXT(100)"},
    {"<unit>/汇总库.DB", "费用_专业汇总表", "清单", "TEXT(10)"},
    {"<unit>/汇总库.DB", "费用_专业汇总表", "顺号", "TEXT(10)"},
    {"<unit>/汇总库.DB", "费用_专业汇总表", "计算基础", "TEXT(200)"},
    {"<unit>/汇总库.DB", "费用_专业汇总表", "系统计算式", "TEXT"},
    {"<unit>/汇总库.DB", "费用_专业汇总表", "费用", "REAL"},
    {"<unit>/汇总库.DB", "费用_专业汇总表", "费率", "TEXT(20)"},
    {"<unit>/汇总库.DB", "费用_专业汇总表", "项目", "TEXT(100)"},
    {"<unit>/汇总库.DB", "预算_系统值", "段名", "TEXT(50)"},
    {"<unit>/汇总库.DB", "预算_系统值", "系统值", "TEXT"},
    {"<unit>/汇总库.DB", "费用_总价措施表", "编号", "TEXT(20)"},
    {"<unit>/汇总库.DB", "费用_总价措施表", "计算基础", "TEXT(200)"},
    {"<unit>/汇总库.DB", "费用_总价措施表专业", "取费信息", "TEXT(30)"},
    {"<unit>/汇总库.DB", "费用_总价措施表专业", "系统计算式", "TEXT"},
    {"<unit>/汇总库.DB", "费用_其他项目表", "Mark", "TEXT(4)"},
    {"<unit>/汇总库.DB", "费用_其他项目表专业", "取费信息", "TEXT(30)"},
    {"<unit>/汇总库.DB", "预算_配比机械分析", "编号", "TEXT(20)"},
    {"<unit>/汇总库.DB", "预算_配比机械分析", "数量", "REAL"},
    {"<unit>/汇总库.DB", "预算_分部和措施表", "附材费", "REAL"},
    {"<unit>/汇总库.DB", "预算_分部和措施表", "公式", "TEXT"},
    {"<unit>/汇总库.DB", "预算_分部和措施表", "材料", "TEXT"},
    {"<unit>/汇总库.DB", "预算_税前表", "综合合价", "REAL"},
    {"<unit>/工程库.DB", "工料机", "控制价", "REAL"},
    {"<unit>/工程库.DB", "工料机", "含税价", "REAL"},
    {"<unit>/工程库.DB", "工料机", "风险系数", "REAL"},
    {"<unit>/工程库.DB", "工料机", "输出", "BOOLEAN"},
    {"<unit>/工程库.DB", "发包人材料", "名称", ""},
    {"<unit>/工程库.DB", "发包人材料", "数量", "REAL"},
    {"<unit>/工程库.DB", "发包人材料", "预算单价", "REAL"},
    {"<unit>/工程库.DB", "发包人材料", "交货方式", ""},
    {"<unit>/工程库.DB", "发包人材料", "送达地点", ""},
    {"<unit>/工程库.DB", "编制表", "名称", "TEXT(50)"},
    {"<unit>/工程库.DB", "编制表", "文件", "BLOB"},
    {"<unit>/工程库.DB", "专业_建筑装饰装修工程", "系统计算式", "TEXT"},
    {"<unit>/工程库.DB", "专业_土石方及桩基础工程", "清单计算式", "TEXT"},
};

// The recalculated projects the readers meet: the control-price sample of the catalog's own quota
// standard, and samples whose units follow three quota standards in turn, imported as a tender
// (through the window) and as a control price (headless).
struct RecalculatedCase {
  const char* label;
  hostgen::SampleKind kind;
  std::vector<std::string> quota_rules;
  std::vector<std::string> units;  // the unit folders as the import numbers them
};

const RecalculatedCase kRecalculatedCases[] = {
    {"control_price", hostgen::SampleKind::kControlPrice, {}, kUnits},
    {"tender_three_rules", hostgen::SampleKind::kTender, {"建筑2013", "安装2015", "市政2007"}, {"41", "42", "51", "52"}},
    {"control_price_three_rules", hostgen::SampleKind::kControlPrice, {"安装2008", "拆除2011", "建筑2013"}, kUnits},
};

class RecalculatedProjects : public testing::TestWithParam<RecalculatedCase> {
 protected:
  static hostgen::SampleOptions Options() {
    hostgen::SampleOptions options;
    options.kind = GetParam().kind;
    options.quota_rules = GetParam().quota_rules;
    return options;
  }
};

void PrintTo(const RecalculatedCase& c, std::ostream* out) { *out << c.label; }

INSTANTIATE_TEST_SUITE_P(Samples, RecalculatedProjects, testing::ValuesIn(kRecalculatedCases),
                         [](const testing::TestParamInfo<RecalculatedCase>& info) { return info.param.label; });

TEST_P(RecalculatedProjects, EveryTableAndColumnTheReadersTakeExistsWithItsType) {
  fixtures::RecalculatedProject project(Options());
  const auto& rules = GetParam().quota_rules;
  std::vector<std::string> units_with_sheet;  // 编制表 is read of the units of a kind with a sheet only
  for (std::size_t i = 0; i < GetParam().units.size(); ++i) {
    const std::string rule = rules.empty() ? "建筑2013" : rules[i % rules.size()];
    const std::string& unit = GetParam().units[i];
    EXPECT_EQ(dbtest::Sql(File(project.project_dir() / "汇总库.DB"),
                          "SELECT 工程类型 FROM 项目_工程项目 WHERE 工程号='" + unit + "'"),
              rule);
    if (xml_export::FeatureSheetKindOf(rule)) units_with_sheet.push_back(unit);
  }
  for (const auto& c : kReadColumns) {
    std::vector<std::string> files;
    const std::string database = c.database;
    if (database.rfind("<unit>/", 0) == 0) {
      for (const auto& unit : std::string(c.table) == "编制表" ? units_with_sheet : GetParam().units)
        files.push_back(File(project.unit_dir(unit) / database.substr(7)));
    } else {
      files.push_back(File(project.project_dir() / database));
    }
    for (const auto& file : files) {
      const std::string type = dbtest::Sql(
          file, std::string("SELECT type FROM pragma_table_info('") + c.table + "') WHERE name='" + c.column + "'");
      EXPECT_FALSE(type.empty()) << file << " " << c.table << "." << c.column;
      if (*c.type) {
        EXPECT_EQ(type, c.type) << file << " " << c.table << "." << c.column;
      }
      EXPECT_NE(dbtest::Sql(file, std::string("SELECT count(*) FROM \"") + c.table + "\""), "0")
          << file << " " << c.table << " has no rows";
    }
  }
}

std::vector<std::string> FileBytes(const fs::path& folder) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path().string() + "\n" + fixtures::ReadFile(entry.path()));
  std::sort(files.begin(), files.end());
  return files;
}

TEST_P(RecalculatedProjects, TheCommandRunAgainChangesNoByte) {
  fixtures::RecalculatedProject project(Options());
  const auto before = FileBytes(project.project_dir());
  EXPECT_EQ(fixtures::RunKdxml({"--root", project.root().string(), "host-recalc", "CP1"}), 0);
  EXPECT_TRUE(FileBytes(project.project_dir()) == before);
}

// What would stop the recalculation half-way, or leave a unit out of the project's totals, is named
// before its first change: the project keeps every byte and gets no mark.
TEST(HostRecalculation, WhatWouldStopItIsNamedBeforeItsFirstChange) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& project, const fs::path& aside)> damage;
    std::string said;  // with the project folder in place of <P>
  };
  const Case cases[] = {
      {"a FIFO at a unit's journal",
       [](const fs::path& project, const fs::path&) {
         ASSERT_EQ(::mkfifo((project / "61" / "汇总库.DB-journal").c_str(), 0600), 0);
       },
       "the journal <P>/61/汇总库.DB-journal is not used: it is no file (a FIFO of user " +
           platform::UserName(::geteuid()) + "); this user may remove it"},
      {"a unit folder emptied",
       [](const fs::path& project, const fs::path& aside) {
         fs::rename(project / "52", aside);
         fs::create_directory(project / "52");
       },
       "单位工程 52 (1#教学楼装饰装修工程) has no work database <P>/52/工程库.DB: its folder was emptied or "
       "moved away"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixtures::RecalculatedProject project;
    const fs::path folder = project.project_dir();
    c.damage(folder, project.root() / "aside");
    const auto before = FileBytes(folder);
    std::string said = c.said;
    said.replace(said.find("<P>"), 3, folder.string());
    try {
      hostgen::WriteHostRecalculation(folder);
      ADD_FAILURE() << "the recalculation ran";
    } catch (const hostgen::HostgenError& e) {
      EXPECT_NE(std::string(e.what()).find(said), std::string::npos) << e.what();
    }
    EXPECT_TRUE(FileBytes(folder) == before);
  }
}

TEST(HostRecalculation, TheCommandRefusesAMissingOrBadProject) {
  fixtures::ScratchFolder root;
  fixtures::MakeHostInstallation(root.path());
  EXPECT_EQ(fixtures::RunKdxml({"--root", root.path().string(), "host-recalc", "无此工程"}), 1);
  EXPECT_EQ(fixtures::RunKdxml({"--root", root.path().string(), "host-recalc", "../CP1"}), 2);
}

// A unit database that cannot be read stops the recalculation before anything is replaced: the quota
// rules given to the units reach no 000.GC either.
TEST(HostRecalculation, AFailedRunWithRulesLeavesEveryFileAsItWas) {
  fixtures::RecalculatedProject project;
  const std::string rule = "安装2015";
  ASSERT_NE(IniReadString(File(project.unit_dir("51") / "000.GC"), "工程档案", "定额规则", ""), rule);
  fixtures::WriteFile(project.unit_dir(kUnits.back()) / "汇总库.DB", "not a database");
  const auto before = FileBytes(project.project_dir());
  std::string output;
  EXPECT_EQ(fixtures::RunKdxml({"--root", project.root().string(), "host-recalc", "CP1", "--rules", rule}, output), 1);
  EXPECT_NE(output.find("kdxml: "), std::string::npos) << output;
  EXPECT_TRUE(FileBytes(project.project_dir()) == before);
}

// A quota rule that names no standard of the installation is refused before anything is written, by
// the recalculation (the command and the generator's own entry) and by make-sample alike, with the
// same words: a rule further down the list counts as much as the first.
TEST(HostRecalculation, AnUnknownQuotaRuleIsRefusedBeforeAnythingIsWritten) {
  fixtures::RecalculatedProject project;
  const auto before = FileBytes(project.project_dir());
  const std::string refusal = "no quota standard 不存在规则 in the installation (it has 建筑2013, ";
  for (const std::string rules : {"不存在规则", "建筑2013,不存在规则"}) {
    SCOPED_TRACE(rules);
    std::string output;
    EXPECT_EQ(fixtures::RunKdxml({"--root", project.root().string(), "host-recalc", "CP1", "--rules", rules},
                                 output),
              2);
    EXPECT_NE(output.find(refusal), std::string::npos) << output;
    EXPECT_TRUE(FileBytes(project.project_dir()) == before);

    const fs::path sample = project.root() / "样例.gxzb";
    EXPECT_EQ(fixtures::RunKdxml({"make-sample", sample.string(), "--rules", rules}, output), 2);
    EXPECT_NE(output.find(refusal), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(sample));
  }
  hostgen::HostRecalcOptions options;
  options.quota_rules = {"安装2015", "不存在规则"};
  try {
    hostgen::WriteHostRecalculation(project.project_dir(), options);
    ADD_FAILURE() << "an unknown rule was taken";
  } catch (const hostgen::HostgenError& e) {
    EXPECT_NE(std::string(e.what()).find(refusal), std::string::npos) << e.what();
  }
  EXPECT_TRUE(FileBytes(project.project_dir()) == before);
}

// The rows of a fee table by 项目输出: 系统计算式, 费率, 费用.
std::map<std::string, std::vector<std::string>> FeeLines(const std::string& file, const std::string& table) {
  std::map<std::string, std::vector<std::string>> lines;
  for (auto& row : QueryRows(file, "SELECT 项目输出, 系统计算式, 费率, 费用 FROM \"" + table + "\""))
    lines[row[0]] = {row[1], row[2], row[3]};
  return lines;
}

// A rate line's amount is its base (the formula before "*") times its rate; a line without "%" in its
// formula is the amount itself; the totals are the sums of their parts.
void ExpectFeeLinesAddUp(const std::string& file, const std::string& table) {
  SCOPED_TRACE(file + " " + table);
  auto lines = FeeLines(file, table);
  for (const auto& [name, line] : lines) {
    const std::string& formula = line[0];
    const auto star = formula.find('*');
    if (formula.find('%') == std::string::npos || star == std::string::npos) continue;
    const double rate = Number(line[1].substr(0, line[1].find('%')));
    EXPECT_NEAR(RoundHalfUp(Number(formula.substr(0, star)) * rate / 100, 2), Number(line[2]), 0.001) << name;
  }
  auto amount = [&](const char* name) { return Number(lines.at(name)[2]); };
  EXPECT_NEAR(amount("措施项目费"), amount("单价措施项目费") + amount("总价措施项目费"), 0.001);
  EXPECT_NEAR(amount("社会保险费"), amount("建安劳保费") + amount("生育保险费") + amount("工伤保险费"),
              0.001);
  EXPECT_NEAR(amount("规费"), amount("社会保险费") + amount("住房公积金") + amount("工程排污费"), 0.001);
  const double tax = lines.count("增值税") ? amount("增值税") : amount("税金");
  EXPECT_NEAR(amount("规费、税金"), amount("规费") + tax, 0.001);
  EXPECT_NEAR(amount("工程总造价"), amount("分部分项工程费") + amount("措施项目费") + amount("其他项目费") +
                                         amount("税前项目费") + amount("规费") + tax,
              0.005);
}

TEST(HostRecalculation, AmountsAddUp) {
  fixtures::RecalculatedProject project;
  for (const auto& unit : kUnits) {
    const std::string summary = File(project.unit_dir(unit) / "汇总库.DB");
    const std::string work = File(project.unit_dir(unit) / "工程库.DB");
    ExpectFeeLinesAddUp(summary, "费用_专业汇总表");
    for (const char* table : {"专业_建筑装饰装修工程", "专业_土石方及桩基础工程"}) ExpectFeeLinesAddUp(work, table);

    auto lines = FeeLines(summary, "费用_专业汇总表");
    // 分部分项 is the sum of the bill items before the unit-price measures, 税前项目费 the pre-tax bill.
    EXPECT_NEAR(Number(lines.at("分部分项工程费")[2]),
                Number(dbtest::Sql(summary, "SELECT total(综合合价) FROM 预算_分部和措施表 WHERE Mark='项' AND Sort < "
                                            "(SELECT Sort FROM 预算_分部和措施表 WHERE 名称='单价措施项目')")),
                0.005);
    EXPECT_NEAR(Number(lines.at("税前项目费")[2]),
                Number(dbtest::Sql(summary, "SELECT total(综合合价) FROM 预算_税前表 WHERE Mark='项'")), 0.005);
    // The lump sums of the fee summary are the 措施 rows of the lump-sum table, per unit and per fee table.
    EXPECT_NEAR(Number(lines.at("总价措施项目费")[2]),
                Number(dbtest::Sql(summary, "SELECT total(费用) FROM 费用_总价措施表 WHERE 清单='措施'")), 0.005);
    for (const char* key : {"建筑装饰装修工程", "土石方及桩基础工程"}) {
      const auto table = FeeLines(work, std::string("专业_") + key);
      EXPECT_NEAR(Number(table.at("总价措施项目费")[2]),
                  Number(dbtest::Sql(summary, std::string("SELECT total(费用) FROM 费用_总价措施表专业 WHERE "
                                                          "清单='措施' AND 取费信息='") + key + "'")),
                  0.005);
    }
  }
}

// The measures the host prices are the unit's imported ones: each fee table lists the rows of its
// section (编号 = 序号, the same names and rates), the unit as a whole the rows of section 工程总价, each
// the total of the fee tables' rows of its name. A unit that imported none gets the fixed list.
TEST(HostRecalculation, TheLumpSumTablesListTheMeasuresTheUnitImported) {
  fixtures::RecalculatedProject project;
  const std::string work = File(project.unit_dir("51") / "工程库.DB");
  const std::string summary = File(project.unit_dir("51") / "汇总库.DB");
  // The second fee standard's measures keep 工程定位复测费 and 脚手架搭拆费 only, renumbered.
  ASSERT_EQ(dbtest::Sql(work,
                        "DELETE FROM 招标_总价措施 WHERE 专业取费='土石方工程部分' AND 名称 NOT IN ('工程定位复测费', "
                        "'脚手架搭拆费'); UPDATE 招标_总价措施 SET 序号='A' || 序号, 费率=费率*2 WHERE 专业取费='土石方工程部分'"),
            "");
  ASSERT_EQ(fixtures::RunKdxml({"--root", project.root().string(), "host-recalc", "CP1"}), 0);
  const std::string imported = "SELECT 序号, 名称, 费率 || '%' FROM 招标_总价措施 WHERE 专业取费='";
  const std::string priced = "SELECT 编号, 项目输出, 费率 FROM 费用_总价措施表专业 WHERE 清单='措施' AND 取费信息='";
  for (const auto& [section, key] : {std::pair{"建筑装饰装修工程部分", "建筑装饰装修工程"},
                                     std::pair{"土石方工程部分", "土石方及桩基础工程"}}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(QueryRows(summary, priced + key + "' ORDER BY Sort"),
              QueryRows(work, imported + section + "' ORDER BY rowid"));
  }
  EXPECT_EQ(QueryRows(summary, "SELECT 编号, 项目输出 FROM 费用_总价措施表 WHERE 清单='措施' ORDER BY Sort"),
            QueryRows(work, "SELECT 序号, 名称 FROM 招标_总价措施 WHERE 专业取费='工程总价' ORDER BY rowid"));
  EXPECT_EQ(dbtest::Sql(summary, "SELECT 费用 FROM 费用_总价措施表 WHERE 项目输出='脚手架搭拆费'"),
            dbtest::Sql(summary, "SELECT round(total(费用), 2) FROM 费用_总价措施表专业 WHERE 项目输出='脚手架搭拆费'"));

  ASSERT_EQ(dbtest::Sql(work, "DELETE FROM 招标_总价措施"), "");
  ASSERT_EQ(fixtures::RunKdxml({"--root", project.root().string(), "host-recalc", "CP1"}), 0);
  std::vector<std::vector<std::string>> fixed;
  for (const auto& line : hostgen::LumpSumLines())
    fixed.push_back({std::string(line.code), std::string(line.name)});
  EXPECT_EQ(QueryRows(summary, "SELECT 编号, 项目输出 FROM 费用_总价措施表专业 WHERE 清单='措施' AND "
                               "取费信息='土石方及桩基础工程' ORDER BY Sort"),
            fixed);
  EXPECT_EQ(QueryRows(summary, "SELECT 编号, 项目输出 FROM 费用_总价措施表 WHERE 清单='措施' ORDER BY Sort"), fixed);
}

TEST(HostRecalculation, EachUnitsBillSitsUnderItsHeaderInTheProjectTables) {
  fixtures::RecalculatedProject project;
  const std::string project_summary = File(project.project_dir() / "汇总库.DB");
  for (const char* table : {"预算_分部和措施表", "预算_税前表"}) {
    SCOPED_TRACE(table);
    const auto rows = QueryRows(project_summary, std::string("SELECT Mark, 名称, 编号, Sort FROM ") + table +
                                                     " ORDER BY Sort");
    std::map<std::string, std::vector<std::vector<std::string>>> by_unit;
    std::string current;
    double last_sort = 0;
    for (const auto& row : rows) {
      EXPECT_GT(Number(row[3]), last_sort);
      last_sort = Number(row[3]);
      if (row[0] == "工程") {
        current = row[2];
        EXPECT_EQ(by_unit.count(current), 0u) << "two headers for " << current;
        by_unit[current];
      } else {
        ASSERT_FALSE(current.empty()) << "a row before the first header";
        by_unit[current].push_back({row[0], row[1], row[2]});
      }
    }
    ASSERT_EQ(by_unit.size(), kUnits.size());
    for (const auto& unit : kUnits)
      EXPECT_EQ(by_unit[unit], QueryRows(File(project.unit_dir(unit) / "汇总库.DB"),
                                         std::string("SELECT Mark, 名称, 编号 FROM ") + table + " ORDER BY Sort"))
          << unit;
  }
  // The tree carries each unit's total.
  EXPECT_EQ(dbtest::Sql(project_summary, "SELECT 金额 FROM 项目_工程项目 WHERE 工程号='51'"),
            dbtest::Sql(File(project.unit_dir("51") / "汇总库.DB"),
                        "SELECT 费用 FROM 费用_专业汇总表 WHERE 项目输出='工程总造价'"));
}

TEST(HostRecalculation, BillVariantsOfTheUnits) {
  fixtures::RecalculatedProject project;
  const std::string first = File(project.unit_dir("51") / "汇总库.DB");
  const std::string second = File(project.unit_dir("52") / "汇总库.DB");
  // The first unit names each item's fee table in 汇总_专业取费 and has 段 rows only among the unit-price
  // measures, whose fee table the export reads from 段 rows alone.
  EXPECT_EQ(dbtest::Sql(first, "SELECT 名称 FROM 预算_分部和措施表 WHERE Mark='段' AND Sort < (SELECT Sort FROM "
                               "预算_分部和措施表 WHERE 名称='单价措施项目')"),
            "");
  EXPECT_EQ(dbtest::Sql(first, "SELECT 名称 FROM 预算_分部和措施表 WHERE Mark='段' ORDER BY Sort"),
            "建筑装饰装修工程|土石方及桩基础工程");
  EXPECT_EQ(dbtest::Sql(first, "SELECT DISTINCT 汇总_专业取费 FROM 预算_分部和措施表 WHERE Mark='项' ORDER BY 1"),
            "土石方及桩基础工程|建筑装饰装修工程");
  // The second has no rate columns, and a 段 row naming a fee table opens each part of its bill.
  EXPECT_EQ(dbtest::Columns(second, "预算_分部和措施表").find("管理费率"), std::string::npos);
  EXPECT_EQ(dbtest::Sql(second, "SELECT 名称 FROM 预算_分部和措施表 WHERE Mark='段' ORDER BY Sort"),
            "土石方及桩基础工程|建筑装饰装修工程|建筑装饰装修工程|土石方及桩基础工程");
  EXPECT_EQ(dbtest::Sql(second, "SELECT Mark FROM 预算_分部和措施表 WHERE Sort = 1 + (SELECT Sort FROM "
                                "预算_分部和措施表 WHERE 名称='单价措施项目')"),
            "段");
  // Quotas carry their fee formulas: seven fields per fee, the rate the same as 管理费率/利润率.
  for (const auto& row : QueryRows(first, "SELECT 公式, 管理费率, 利润率 FROM 预算_分部和措施表 WHERE Mark='定额'")) {
    const auto lines = SplitText(row[0], "\r\n");
    ASSERT_EQ(lines.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      const auto fields = SplitText(lines[i], FieldSeparator);
      ASSERT_EQ(fields.size(), 7u);
      EXPECT_EQ(fields[1], i == 0 ? "管理费" : "利润");
      EXPECT_EQ(fields[3].substr(fields[3].find('*') + 1), row[i + 1] + "%");
    }
  }
  // Items carry their material price in 附材费.
  EXPECT_EQ(dbtest::Sql(second, "SELECT 附材费 FROM 预算_分部和措施表 WHERE 编号='010401001001'"), "231.89");
}

TEST(HostRecalculation, PlantedResourcesAndMaterialLists) {
  fixtures::RecalculatedProject project;
  const std::string work = File(project.unit_dir("51") / "工程库.DB");
  EXPECT_EQ(dbtest::Sql(work, "SELECT 风险系数, 控制价, 预算单价 FROM 工料机 WHERE 编号 IN ('040101001','040501003') "
                              "ORDER BY 编号"),
            "≤5%,0.0,0.48|%,95.0,95.0");
  EXPECT_EQ(dbtest::Sql(work, "SELECT 含税价 FROM 工料机 WHERE 编号='040101001'"), "0.54");
  // The machine part and the mix without components come last; the mix's header ends the analysis.
  EXPECT_EQ(dbtest::Sql(work, "SELECT 编号, Mark FROM 工料机 ORDER BY Sort DESC LIMIT 2"),
            "800101003,配比|990101015-1,材料");
  const std::string summary = File(project.unit_dir("51") / "汇总库.DB");
  EXPECT_EQ(dbtest::Sql(summary, "SELECT 编号, Mark FROM 预算_配比机械分析 ORDER BY Sort DESC LIMIT 1"),
            "800101003,配比");
  EXPECT_EQ(dbtest::Sql(summary, "SELECT group_concat(编号) FROM 预算_配比机械分析 WHERE Sort > (SELECT Sort FROM "
                                 "预算_配比机械分析 WHERE 编号='800201001') AND Sort < (SELECT min(Sort) FROM "
                                 "预算_配比机械分析 WHERE Mark<>'' AND Sort > (SELECT Sort FROM 预算_配比机械分析 WHERE "
                                 "编号='800201001'))"),
            "040101001,040301002,040501003,341101001");
  // The employer's list: the resources it supplies (the provisional window too), a row without a name,
  // the total.
  EXPECT_EQ(dbtest::Sql(work, "SELECT 名称, Mark FROM 发包人材料 ORDER BY Sort"),
            "钢筋 HPB300 Φ10以内,主材|铝合金平开窗 断桥,主材|,材料|合计,合计");
}

// The fee categories of the mapping file, by line name.
std::map<std::string, int> FeeCategories() {
  std::map<std::string, int> categories;
  for (const auto& section : hostgen::MappingSections())
    if (section.name == "费用对照及使用要求表")
      for (const auto& entry : section.entries) categories[entry.key] = std::stoi(entry.value);
  return categories;
}

// The lines a fee summary division exports (the groups 安防, 系数, 其他 and 措施 but 安全文明施工费
// are left out, 规费、税金 too under the general tax method) add up, over the categories of the
// re-check's set for 清单规范 "2016一般" or any other, to the line of category 21.
void ExpectCategoriesAddUp(const std::string& file, const std::string& table, bool simple_tax) {
  SCOPED_TRACE(file + " " + table);
  const auto categories = FeeCategories();
  const std::vector<std::pair<const char*, std::vector<int>>> sets = {{"2016一般", {1, 3, 5, 6, 8, 15, 20}},
                                                                      {"2016简易", {1, 3, 5, 6, 7, 20}}};
  for (const auto& [standard, set] : sets) {
    if (!simple_tax && std::string(standard) == "2016简易") continue;  // a general unit exports no 规费、税金
    double sum = 0, total = 0;
    for (const auto& row : QueryRows(file, "SELECT 项目输出, 清单, 费用 FROM \"" + table + "\" ORDER BY Sort")) {
      const std::string& name = row[0];
      const std::string& group = row[1];
      if (group == "安防" || group == "系数" || group == "其他") continue;
      if (group == "措施" && name.find("安全文明施工费") == std::string::npos) continue;
      if (!simple_tax && name.find("规费、税金") != std::string::npos) continue;
      const auto found = categories.find(name);
      const int category = found == categories.end() ? 0 : found->second;
      if (category == 21) total = Number(row[2]);
      if (std::find(set.begin(), set.end(), category) != set.end()) sum += Number(row[2]);
    }
    EXPECT_GT(total, 0) << standard;
    EXPECT_NEAR(sum, total, 0.004) << standard;
  }
}

TEST(HostRecalculation, FeeCategoriesAddUpToTheTotalAndTheRatesAreThere) {
  fixtures::RecalculatedProject project;
  for (const auto& unit : kUnits) {
    const std::string summary = File(project.unit_dir(unit) / "汇总库.DB");
    const std::string work = File(project.unit_dir(unit) / "工程库.DB");
    ExpectCategoriesAddUp(summary, "费用_专业汇总表", false);
    // Category 1 of the whole unit is its bill items plus its unit-price measure items.
    const auto categories = FeeCategories();
    std::string first_category_line;
    for (const auto& [name, category] : categories)
      if (category == 1) first_category_line = name;
    EXPECT_NEAR(Number(dbtest::Sql(summary, "SELECT 费用 FROM 费用_专业汇总表 WHERE 项目输出='" + first_category_line + "'")),
                Number(dbtest::Sql(summary, "SELECT total(综合合价) FROM 预算_分部和措施表 WHERE Mark='项'")), 0.005);
    for (const char* table : {"专业_建筑装饰装修工程", "专业_土石方及桩基础工程"}) {
      ExpectCategoriesAddUp(work, table, false);
      // What the rate check tests: a 安全文明施工费 row and a 规费 row with "费率:", both with a rate.
      const std::string quoted = std::string("\"") + table + "\"";
      EXPECT_NE(dbtest::Sql(work, "SELECT count(*) FROM " + quoted +
                                      " WHERE instr(项目输出,'安全文明施工费')>0 AND 0+replace(费率,'%','')<>0"),
                "0") << table;
      EXPECT_NE(dbtest::Sql(work, "SELECT count(*) FROM " + quoted +
                                      " WHERE trim(清单)='规费' AND instr(清单计算式,'费率:')>0 AND "
                                      "0+replace(费率,'%','')<>0"),
                "0") << table;
    }
    // The fee-value check's sections: one per fee table and the unit as a whole, with the values it tests.
    EXPECT_EQ(dbtest::Sql(summary, "SELECT 段名 FROM 预算_系统值 ORDER BY Sort"),
              "建筑装饰装修工程|土石方及桩基础工程|工程总价汇总表");
    EXPECT_NE(dbtest::Sql(summary, "SELECT 系统值 FROM 预算_系统值 WHERE 段名='工程总价汇总表'").find("规费="),
              std::string::npos);
  }
}

TEST(HostRecalculation, ProjectSummaryAndFeeTotalsCarryTheUnits) {
  fixtures::RecalculatedProject project;
  const std::string project_summary = File(project.project_dir() / "汇总库.DB");
  double all = 0;
  for (const auto& unit : kUnits) {
    const std::string total =
        dbtest::Sql(File(project.unit_dir(unit) / "汇总库.DB"), "SELECT 费用 FROM 费用_专业汇总表 WHERE 项目输出='工程总造价'");
    all += Number(total);
    EXPECT_EQ(dbtest::Sql(project_summary, "SELECT 工程造价, Mark FROM 项目_工程汇总 WHERE 工程号='" + unit + "'"),
              total + ",定额");
  }
  // The project row and a single project carry every amount of the unit rows summed over their units.
  struct Group {
    const char* seq;
    const char* units;
  };
  for (const Group group : {Group{"1", "'51','52','61','62'"}, Group{"1.1", "'51','52'"}}) {
    for (const char* column : {"工程造价", "安全文明施工费", "暂估价", "规费、税金计价合计"}) {
      const std::string quoted = std::string("\"") + column + "\"";
      const double sum = Number(dbtest::Sql(project_summary, "SELECT total(" + quoted + ") FROM 项目_工程汇总 WHERE 工程号 IN (" +
                                                             group.units + ")"));
      EXPECT_NEAR(Number(dbtest::Sql(project_summary, "SELECT " + quoted + " FROM 项目_工程汇总 WHERE 序号='" +
                                                          group.seq + "' AND ifnull(工程号,'')=''")),
                  sum, 0.005)
          << group.seq << " " << column;
      if (std::string_view(column) != "暂估价") {
        EXPECT_GT(sum, 0) << column;
      }
    }
  }
  // 费用_工程总价表: a 工程 row per unit and the block 工程项目汇总, whose total is the project's.
  EXPECT_EQ(dbtest::Sql(project_summary, "SELECT 项目输出 FROM 费用_工程总价表 WHERE Mark='工程' ORDER BY Sort"),
            "1#教学楼建筑工程|1#教学楼装饰装修工程|2#教学楼建筑工程|2#教学楼装饰装修工程|工程项目汇总");
  EXPECT_NEAR(Number(dbtest::Sql(project_summary, "SELECT 费用 FROM 费用_工程总价表 WHERE 项目输出='工程总造价' "
                                                  "ORDER BY Sort DESC LIMIT 1")),
              all, 0.005);
}

TEST(HostRecalculation, ATenderImportGetsItsProjectSummary) {
  fixtures::RecalculatedProject project(hostgen::SampleOptions{});
  const std::string project_summary = File(project.project_dir() / "汇总库.DB");
  EXPECT_EQ(dbtest::Sql(project_summary, "SELECT 序号, 工程号, 名称, 备注, Mark FROM 项目_工程汇总 ORDER BY Sort LIMIT 3"),
            "1,,工程项目,工程项目,1|1.1,,1#教学楼,工程项目,2|1.1.1,41,1#教学楼建筑工程,建筑2013,定额");
  EXPECT_GT(Number(dbtest::Sql(project_summary, "SELECT 工程造价 FROM 项目_工程汇总 WHERE 工程号='41'")), 0);
  // The host computes the unit's bills from its work bills: every item once, the pre-tax one apart.
  const std::string summary = File(project.unit_dir("41") / "汇总库.DB");
  const std::string work = File(project.unit_dir("41") / "工程库.DB");
  ExpectFeeLinesAddUp(summary, "费用_专业汇总表");
  EXPECT_EQ(dbtest::Sql(summary, "SELECT count(*) FROM 预算_分部和措施表 WHERE Mark='项'") + "+" +
                dbtest::Sql(summary, "SELECT count(*) FROM 预算_税前表 WHERE Mark='项'"),
            dbtest::Sql(work, "SELECT (SELECT count(*) FROM 清单表 WHERE Mark='项') + (SELECT count(*) FROM 措施表 "
                              "WHERE Mark='项') - 1") + "+1");
  EXPECT_NE(dbtest::Sql(project_summary, "SELECT count(*) FROM 预算_分部和措施表 WHERE Mark='项'"), "0");
}

// A unit has one safety fee: what its 总价措施 holds, the sum of its fee tables' (each rounded on its
// own), also where the unit's 分部分项 at the same rate would round to another cent (173567.58 and
// 10349.48 at 7.36% give 12774.57 + 761.72 = 13536.29, not 13536.30). The project summary, the fee
// summary line, the system values and the price of the bills all take that figure.
TEST(HostRecalculation, OneSafetyFeePerUnitWhereverItIsWritten) {
  fixtures::RecalculatedProject project;
  const std::string project_summary = File(project.project_dir() / "汇总库.DB");
  int rounded_otherwise = 0;
  for (const auto& unit : kUnits) {
    SCOPED_TRACE(unit);
    const std::string summary = File(project.unit_dir(unit) / "汇总库.DB");
    auto amount = [&](const std::string& file, const std::string& sql) { return Number(dbtest::Sql(file, sql)); };
    const double whole_row =
        amount(summary, "SELECT 费用 FROM 费用_总价措施表 WHERE 清单='措施' AND 项目输出='安全文明施工费'");
    EXPECT_NEAR(whole_row,
                amount(summary, "SELECT round(total(费用), 2) FROM 费用_总价措施表专业 WHERE 清单='措施' AND "
                                "项目输出='安全文明施工费'"),
                0.001);
    const double boq = amount(summary, "SELECT 费用 FROM 费用_专业汇总表 WHERE 项目输出='分部分项工程费'");
    if (std::abs(RoundHalfUp(boq * hostgen::kSafetyRate / 100, 2) - whole_row) > 0.001) ++rounded_otherwise;

    const std::string unit_row = "FROM 项目_工程汇总 WHERE 工程号='" + unit + "'";
    const double safety = amount(project_summary, "SELECT 安全文明施工费 " + unit_row);
    EXPECT_NEAR(safety, whole_row, 0.001);
    EXPECT_NEAR(amount(summary, "SELECT 费用 FROM 费用_专业汇总表 WHERE 清单='措施' AND 项目输出='安全文明施工费'"),
                whole_row, 0.001);
    EXPECT_NE(dbtest::Sql(summary, "SELECT 系统值 FROM 预算_系统值 WHERE 段名='工程总价汇总表'")
                  .find("安全文明施工费=" + platform::FormatFixed(whole_row, 2)),
              std::string::npos);

    // The price of the bills: the total without the statutory fees, the tax and the safety fee is the
    // items, the other lump-sum measures and the other items.
    const double items =
        amount(summary, "SELECT round(total(综合合价), 2) FROM 预算_分部和措施表 WHERE Mark='项'") +
        amount(summary, "SELECT round(total(综合合价), 2) FROM 预算_税前表 WHERE Mark='项'");
    const double other_measures = amount(
        summary, "SELECT round(total(费用), 2) FROM 费用_总价措施表 WHERE 清单='措施' AND 项目输出<>'安全文明施工费'");
    const double other_items = amount(summary, "SELECT 费用 FROM 费用_其他项目表 WHERE Mark='合计'");
    EXPECT_NEAR(amount(project_summary, "SELECT 工程造价 - \"规费、税金计价合计\" - 安全文明施工费 " + unit_row),
                items + other_measures + other_items, 0.005);
  }
  EXPECT_GT(rounded_otherwise, 0) << "no unit whose fee tables' safety fees round otherwise than the whole";
}

// A tender imported through the window leaves 工料机 without resources: the host takes the main
// materials of the tender's contractor list, with their quantities, ticked for output, so that a bid
// refreshes its list from them as it does in a project imported from a control-price file; and the
// provisional materials, so that its own tender export lists them.
TEST(HostRecalculation, ATenderImportGetsTheMaterialsOfItsLists) {
  fixtures::RecalculatedProject project(hostgen::SampleOptions{});
  const std::string work = File(project.unit_dir("41") / "工程库.DB");
  const auto listed = QueryRows(work, "SELECT 名称, 数量 FROM 招标_承包人材料 ORDER BY Sort");
  ASSERT_EQ(listed.size(), 3u);
  for (const auto& row : listed) {
    SCOPED_TRACE(row[0]);
    EXPECT_GT(Number(row[1]), 0);
    EXPECT_EQ(QueryRows(work, "SELECT 数量, 输出 FROM 工料机 WHERE 名称='" + row[0] + "'"),
              (std::vector<std::vector<std::string>>{{row[1], "1"}}));
  }
  EXPECT_EQ(QueryRows(work, "SELECT 编号, 供应方 FROM 工料机 WHERE instr(供应方, '暂估') > 0 ORDER BY Sort"),
            QueryRows(work, "SELECT 编号, 供应方 FROM 招标_暂估材料 ORDER BY Sort"));
  // A second run adds none again.
  std::string output;
  ASSERT_EQ(fixtures::RunKdxml({"--root", project.root().string(), "host-recalc", "CP1"}, output), 0) << output;
  EXPECT_EQ(dbtest::Sql(work, "SELECT count(*) FROM 工料机 WHERE 输出=1"), "3");
}

TEST(HostRecalculation, SimpleTaxUnitsCarryATaxRow) {
  hostgen::SampleOptions options = fixtures::ControlPriceSample();
  options.tax_method = hostgen::TaxMethod::kSimple;
  options.units = 1;
  fixtures::RecalculatedProject project(options);
  const std::string summary = File(project.unit_dir("51") / "汇总库.DB");
  EXPECT_EQ(dbtest::Sql(summary, "SELECT 费率 FROM 费用_专业汇总表 WHERE trim(项目输出)='税金'"), "3%");
  EXPECT_EQ(dbtest::Sql(summary, "SELECT count(*) FROM 费用_专业汇总表 WHERE 项目输出='增值税'"), "0");
  ExpectFeeLinesAddUp(summary, "费用_专业汇总表");
  ExpectCategoriesAddUp(summary, "费用_专业汇总表", true);
}

// The mapping file read both ways: a section the export reads is the inverse of the one the import
// reads, for every fee standard and quota standard of the catalog.
TEST(HostMappingFile, ExportSectionsInvertTheirImportTwins) {
  std::map<std::string, std::map<std::string, std::string>> sections;
  for (const auto& section : hostgen::MappingSections())
    for (const auto& entry : section.entries) sections[section.name][entry.key] = entry.value;
  for (const auto& [number, name] : sections.at("编号与消耗量标准名称对照表"))
    EXPECT_EQ(sections.at("消耗量标准名称与编号对照表")[name], number) << name;
  for (const auto& standard : hostgen::FeeStandards()) {
    const std::string name(standard.name);
    const std::string fee_table = sections.at("取费标准对应岚拓取费").at(name);
    for (const char* suffix : {"_一般计税法", "_简易计税法"}) {
      const std::string value = sections.at(std::string("岚拓取费对应标准") + suffix)[fee_table];
      EXPECT_EQ(value.substr(value.find('=') + 1), name) << suffix;
    }
    const std::string rule = sections.at("取费标准名称对应岚拓定额").at(name);
    EXPECT_EQ(sections.at("消耗量标准名称与编号对照表")[rule], hostgen::kQuotaLibraryNo) << name;
  }
}

}  // namespace
