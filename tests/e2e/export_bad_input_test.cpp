// Damaged projects and unwritable targets through `kdxml export`: every case ends with a message that
// names the problem, never a crash; the program folder keeps its bytes (but for the units' refreshed
// overview and features and the files a written export updates); an export that stops leaves no file,
// or the earlier one, at its target, and one that passes over a table it cannot open writes its file and
// exits 1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "common/ini.h"
#include "e2e_folders.h"
#include "fixtures/db_test_support.h"
#include "fixtures/host_installation.h"
#include "fixtures/recalculated_project.h"
#include "fixtures/scratch_folder.h"
#include "hostgen/recalc/host_recalc.h"
#include "indicators/indicator_driver.h"
#include "platform/db/connection.h"
#include "platform/shared_folders/system_reason.h"

namespace {

namespace fs = std::filesystem;

// The files a written export updates in the program folder (PXmlC.started: the demo converter's mark
// that it was started with the file).
const char* const kUpdatedByAWrittenFile[] = {"集成工具/GxZb.QnSys", "集成工具/ztb.ini",
                                              "集成工具/PXmlC.started"};

// The program folder before an export: the host makes its working folders when it starts.
e2e::Listing ProgramFolderBefore(const fixtures::RecalculatedProject& project) {
  fs::create_directories(project.root() / "TMP");
  return e2e::ListingOf(project.root());
}

// The program folder after an export, but for the units' overview and feature sections, which are
// refreshed in their archive files before any stop.
e2e::Listing ProgramFolderAfter(const e2e::Listing& before, const fixtures::RecalculatedProject& project) {
  e2e::Listing after = e2e::ListingOf(project.root());
  for (const auto& [entry, digest] : before)
    if (entry.ends_with("/000.GC") && entry.find("/CP1/") != std::string::npos && after.contains(entry))
      after[entry] = digest;
  return after;
}

void Sql(const fs::path& database, const std::string& sql) {
  platform::db::Connection connection;
  connection.open(database.string());
  connection.exec(sql);
}

// The start of a statement of the data layer, which never reaches the user.
bool HoldsStatement(const std::string& output) {
  for (const char* sql :
       {"SELECT ", "PRAGMA ", "INSERT ", "UPDATE ", "DELETE ", "CREATE ", "DROP ", "ATTACH "})
    if (output.find(sql) != std::string::npos) return true;
  return false;
}

struct BadExport {
  const char* name;
  std::function<void(const fixtures::RecalculatedProject&)> damage;
  const char* message;  // a part of what the user is told
  bool written;         // the export still writes the file (the unit is left without sections)
  int status = 1;
  std::string number = "CP1";
  bool filing = false;
  const char* kind = "control-price";
  const char* also = "";     // a second part of what the user is told (the file and the table)
  const char* stopped = "";  // a third: the report the export stopped on
};

// A case is listed by its name.
void PrintTo(const BadExport& c, std::ostream* os) { *os << c.name; }

// Runs the export of a damaged copy of the recalculated control-price project; the file goes to a
// folder of its own.
void ExpectExportEnds(const BadExport& c) {
  SCOPED_TRACE(c.name);
  const fixtures::RecalculatedProject project;
  c.damage(project);
  const fixtures::ScratchFolder target;
  const std::string out = target / "out.xml";
  const e2e::Listing before = ProgramFolderBefore(project);
  std::vector<std::string> arguments = {
      "--root", project.root().string(), "export", c.number, out, "--kind", c.kind, "--continue", "--json"};
  if (c.filing) arguments.push_back("--filing");
  std::string output;
  EXPECT_EQ(fixtures::RunKdxml(arguments, output), c.status)
      << output;
  EXPECT_NE(output.find(c.message), std::string::npos) << output;
  EXPECT_NE(output.find(c.also), std::string::npos) << output;
  EXPECT_NE(output.find(c.stopped), std::string::npos) << output;
  EXPECT_FALSE(HoldsStatement(output)) << output;
  EXPECT_EQ(fs::exists(out), c.written) << output;
  // A written file goes to the converter, also when a table was passed over.
  if (c.written) {
    EXPECT_NE(output.find("\"converter_started\":true"), std::string::npos) << output;
  }
  // A file written past a table that could not be opened is said to be written with that error.
  if (c.written && c.status == 1) {
    EXPECT_NE(output.find("kdxml: the file was written with the errors shown above"), std::string::npos) << output;
  }
  e2e::Listing after = ProgramFolderAfter(before, project);
  if (c.written) {
    for (const char* updated : kUpdatedByAWrittenFile) {
      if (before.contains(updated))
        after[updated] = before.at(updated);
      else
        after.erase(updated);
    }
  }
  EXPECT_EQ(e2e::ChangedEntries(before, after), std::vector<std::string>{});
}

// Each case is a test of its own, so that the cases, each an export of its own copy of the project,
// spread over the test run.
std::string CaseName(const testing::TestParamInfo<BadExport>& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c) {
    const bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
    if (letter)
      name += *c;
    else if (!name.empty() && name.back() != '_')
      name += '_';
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

std::vector<BadExport> DamagedProjects() {
  return {
      // A project without the summary the host's recalculation writes is told so first: nothing runs.
      {"no project summary", [](const auto& p) { fs::remove(p.project_dir() / "汇总库.DB"); },
       "project CP1 has not been recalculated by the host: run `", false},
      // The fee-format check finds none of the unit's fee tables and stops the export.
      {"a unit without its database", [](const auto& p) { fs::remove(p.unit_dir("51") / "工程库.DB"); },
       "建筑装饰装修工程 ...没有取费 ，请检查！", false},
      {"a unit without its archive", [](const auto& p) { fs::remove(p.unit_dir("51") / "000.GC"); },
       "单位工程档案文件不存在：", false},
      // A cut archive (no [工程档案]) would be written with an empty name and the project's total.
      {"a unit archive without its [工程档案]",
       [](const auto& p) { IniEraseSection((p.unit_dir("51") / "000.GC").string(), "工程档案"); },
       "单位工程 51 的档案文件", false},
      {"a project summary lacking a column",
       [](const auto& p) {
         Sql(p.project_dir() / "汇总库.DB", "ALTER TABLE 项目_工程汇总 DROP COLUMN 工程造价");
       },
       "：表 项目_工程汇总 缺少列 工程造价", false},
      // A 工程号 is never made into a path outside the project: the unit copied there is not read, and
      // the export writes that unit with its attributes only, as one whose databases cannot be opened.
      {"a unit number leaving the project",
       [](const auto& p) {
         fs::copy(p.unit_dir("51"), p.project_dir().parent_path() / "外面", fs::copy_options::recursive);
         Sql(p.project_dir() / "汇总库.DB", "UPDATE 项目_工程汇总 SET 工程号='..\\外面' WHERE 工程号='51'");
       },
       "单位工程库打开失败，请尝试重新计算！（单位工程 ..\\外面：", true},
      // A fee table's name is an identifier, never SQL: a name the unit's database lacks is a fee table
      // that is missing, and every table stays (the listing is unchanged).
      {"a fee-table name made of SQL",
       [](const auto& p) {
         IniWriteString((p.unit_dir("51") / "000.GC").string(), "专业工程取费表", "建筑装饰装修工程",
                        "\"; DROP TABLE 工料机; --");
       },
       "建筑装饰装修工程 ...没有取费 ，请检查！", false},
      {"a project number leaving the projects folder", [](const auto&) {},
       "a project number is one folder name", false, 2, ".."},
      {"a unit summary without its fee summary",
       [](const auto& p) { Sql(p.unit_dir("51") / "汇总库.DB", "DROP TABLE 费用_专业汇总表"); },
       "单位工程 51：汇总库.DB 缺少表“费用_专业汇总表”", false},
      // An unreadable features sheet is a finding of the features refresh: a filing export stops on it;
      // any other export passes it over and writes the unit's overview and features as they were.
      {"a unit's features sheet in a foreign format, filing",
       [](const auto& p) {
         Sql(p.unit_dir("51") / "工程库.DB", "UPDATE 编制表 SET 文件 = x'D0CF11E0A1B11AE1'");
       },
       "工程特征表无法读取", false, 1, "CP1", true},
      {"a unit's features sheet in a foreign format",
       [](const auto& p) {
         Sql(p.unit_dir("51") / "工程库.DB", "UPDATE 编制表 SET 文件 = x'D0CF11E0A1B11AE1'");
       },
       "转换完毕!", true, 0},
      // The total of 0 is a notice, unknown to the host, shown as a plain message: the file is written
      // and the export ends well.
      {"a unit whose total is 0",
       [](const auto& p) {
         Sql(p.project_dir() / "汇总库.DB", "UPDATE 项目_工程汇总 SET 工程造价 = 0 WHERE 工程号 = '51'");
       },
       "51：该工程总造价为0，请检查工程号是否和招标文件一致！", true, 0},
      {"the notes sheet in a foreign format",
       [](const auto& p) {
         Sql(p.project_dir() / "工程库.DB", "UPDATE 编制表 SET 文件 = x'D0CF11E0A1B11AE1' WHERE 名称 = '编制说明'");
       },
       "编制说明无法读取！", false},
      {"an indicator mapping line naming a missing column",
       [](const auto& p) {
         const std::string rule = IniReadString((p.unit_dir("51") / "000.GC").string(), "工程档案", "定额规则", "");
         const indicators::IndicatorFamily* family = indicators::FamilyOfQuotaRule(rule);
         ASSERT_NE(family, nullptr) << rule;
         IniWriteString((p.root() / "集成工具" / "GxZb.QnSys").string(), family->cost_section, "外来指标",
                        "工程总造价:不存在的列");
       },
       "缺少列 不存在的列（映射节[", false},
  };
}

class ADamagedProject : public testing::TestWithParam<BadExport> {};

TEST_P(ADamagedProject, EndsWithAMessageNamingTheProblem) { ExpectExportEnds(GetParam()); }

INSTANTIATE_TEST_SUITE_P(ExportBadInput, ADamagedProject, testing::ValuesIn(DamagedProjects()), CaseName);

// A database or a table the export reads that is missing or cannot be opened is passed over as its
// reader passes it over (an empty section, a unit with its attributes only): the file is written and
// handed to the converter, and the export exits 1 with a message naming the unit, the file and the
// table after the system's own text. Only a unit summary without 费用_专业汇总表 and a unit folder
// without its archive (above) end the export.
std::vector<BadExport> DatabasesAndTablesThatCannotBeOpened() {
  const auto drop = [](const char* database, const char* table) {
    return [database, table](const fixtures::RecalculatedProject& p) {
      Sql(p.unit_dir("51") / database, std::string("DROP TABLE ") + table);
    };
  };
  const auto garbage = [](const char* database) {
    return [database](const fixtures::RecalculatedProject& p) {
      fixtures::WriteFile(p.unit_dir("51") / database, std::string(4096, 'x'));
    };
  };
  const auto damaged_page = [](const char* database, const char* table) {
    return [database, table](const fixtures::RecalculatedProject& p) {
      dbtest::DamageTablePage((p.unit_dir("51") / database).string(), table);
    };
  };
  const auto empty = [](const char* database) {
    return [database](const fixtures::RecalculatedProject& p) {
      fixtures::WriteFile(p.unit_dir("51") / database, "");
    };
  };
  // A bid names its bidder, period and project manager in the project's archive.
  const auto bid = [](std::function<void(const fixtures::RecalculatedProject&)> damage) {
    return [damage](const fixtures::RecalculatedProject& p) {
      const std::string archive = (p.project_dir() / "000.GC").string();
      IniWriteString(archive, "工程档案", "施工单位", "某建设公司");
      IniWriteString(archive, "工程档案", "工期要求", "100天");
      IniWriteString(archive, "工程档案", "项目经理", "张三");
      damage(p);
    };
  };
  const auto drop_project = [](const char* table) {
    return [table](const fixtures::RecalculatedProject& p) {
      Sql(p.project_dir() / "汇总库.DB", std::string("DROP TABLE ") + table);
    };
  };
  return {
      {"a unit summary without its bill table", drop("汇总库.DB", "预算_分部和措施表"),
       "打开库出错（单位工程 51：", true, 1, "CP1", false, "control-price",
       "/CP1/51/汇总库.DB，表“预算_分部和措施表”）"},
      {"a unit summary without its pre-tax table", drop("汇总库.DB", "预算_税前表"),
       "打开库出错（单位工程 51：", true, 1, "CP1", false, "control-price",
       "/CP1/51/汇总库.DB，表“预算_税前表”）"},
      {"a unit summary without its lump-sum measures", drop("汇总库.DB", "费用_总价措施表"),
       "打开库出错（单位工程 51：", true, 1, "CP1", false, "control-price",
       "/CP1/51/汇总库.DB，表“费用_总价措施表”）"},
      {"a unit without its resources", drop("工程库.DB", "工料机"), "打开库出错（单位工程 51：", true, 1,
       "CP1", false, "control-price", "/CP1/51/工程库.DB，表“工料机”）"},
      {"a unit without its day work", drop("工程库.DB", "其他_计日工"), "打开库出错（单位工程 51：", true, 1,
       "CP1", false, "control-price", "/CP1/51/工程库.DB，表“其他_计日工”）"},
      // The material checks pass the table over as the writers do, and the file is written.
      {"a tender of a unit whose resources have a damaged page", damaged_page("工程库.DB", "工料机"),
       "打开库出错（单位工程 51：", true, 1, "CP1", false, "tender",
       "/CP1/51/工程库.DB，表“工料机”）：数据库文件已损坏"},
      {"a tender of a unit without its employer's materials", drop("工程库.DB", "发包人材料"),
       "打开库出错（单位工程 51：", true, 1, "CP1", false, "tender", "/CP1/51/工程库.DB，表“发包人材料”）"},
      {"a tender of a unit without its lump-sum measure fees", drop("汇总库.DB", "费用_总价措施表专业"),
       "打开库出错（单位工程 51：", true, 1, "CP1", false, "tender", "表“费用_总价措施表专业”）"},
      {"a damaged unit summary", garbage("汇总库.DB"),
       "单位工程汇总库打开失败，请尝试重新计算！（单位工程 51：", true, 1, "CP1", false, "control-price",
       "/CP1/51/汇总库.DB）"},
      // The fee-format check of a tender finds no fee table of the unit and stops the export.
      {"a damaged unit database", garbage("工程库.DB"), "打开库出错（单位工程 51：", false, 1, "CP1", false,
       "tender", "/CP1/51/工程库.DB，表“编制表”）：不是数据库文件", "没有取费 ，请检查！"},
      // A bid or control price passes the unit over in its tender materials and fee values: the bid
      // asks on the fee tables the unit lacks and writes the unit with its attributes only; the control
      // price stops on them, as a tender does.
      {"a bid of a damaged unit database", bid(garbage("工程库.DB")), "打开库出错（单位工程 51：", true, 1,
       "CP1", false, "bid", "/CP1/51/工程库.DB）：不是数据库文件",
       "单位工程库打开失败，请尝试重新计算！（单位工程 51："},
      {"a control price of a damaged unit database", garbage("工程库.DB"), "打开库出错（单位工程 51：", false,
       1, "CP1", false, "control-price", "/CP1/51/工程库.DB）：不是数据库文件",
       "按以上提示请返回工程修改，导出中断!"},
      {"a bid of an empty unit database", bid(empty("工程库.DB")), "打开库出错（单位工程 51：", true, 1,
       "CP1", false, "bid", "/CP1/51/工程库.DB，表“"},
      // The item-code check of a tender cannot open either bill of the project: it ends with an empty
      // report and the export goes on.
      {"a tender of a project summary without its pre-tax bill", drop_project("预算_税前表"), "打开库出错（",
       true, 1, "CP1", false, "tender", "/CP1/汇总库.DB，表“预算_税前表”）"},
      {"a tender of a project summary without its division bill", drop_project("预算_分部和措施表"),
       "打开库出错（", true, 1, "CP1", false, "tender", "/CP1/汇总库.DB，表“预算_分部和措施表”）"},
      // Nothing but a file is opened as one: the export is refused naming it before its first change.
      {"a FIFO in place of a unit summary",
       [](const auto& p) {
         fs::remove(p.unit_dir("51") / "汇总库.DB");
         ASSERT_EQ(::mkfifo((p.unit_dir("51") / "汇总库.DB").c_str(), 0600), 0);
       },
       "/CP1/51/汇总库.DB is a FIFO of user ", false, 1, "CP1", false, "control-price",
       "not a file: it is never opened as one; nothing was changed"},
      // The project tree's test is passed over: the units are written from 项目_工程汇总.
      {"a project summary without its tree",
       [](const auto& p) { Sql(p.project_dir() / "汇总库.DB", "DROP TABLE 项目_工程项目"); }, "打开库出错（",
       true, 1, "CP1", false, "tender", "/CP1/汇总库.DB，表“项目_工程项目”）"},
      // The notes sheet is read from the project's database first: without it the notes are empty,
      // which stops every export.
      {"a garbage project database",
       [](const auto& p) { fixtures::WriteFile(p.project_dir() / "工程库.DB", std::string(4096, 'x')); },
       "/CP1/工程库.DB，表“编制表”）", false},
  };
}

class ADatabaseOrTableThatCannotBeOpened : public testing::TestWithParam<BadExport> {};

TEST_P(ADatabaseOrTableThatCannotBeOpened, IsPassedOverAndNamed) { ExpectExportEnds(GetParam()); }

INSTANTIATE_TEST_SUITE_P(ExportBadInput, ADatabaseOrTableThatCannotBeOpened,
                         testing::ValuesIn(DatabasesAndTablesThatCannotBeOpened()), CaseName);

// A recalculated project that lacks one table the host's recalculation writes is read as each reader
// reads a missing table: a check or a section passed over after "打开库出错" naming the file and the
// table, the tender written and handed over, exit status 1; nothing says the project was never
// recalculated. Only what a reader cannot do without ends the export (the unit's fee summary, the
// indicator tables its mapping names). Every table of the recalculation has its row here.
TEST(ExportBadInput, ARecalculatedProjectWithoutOneTableKeepsItsReadersHandling) {
  struct Outcome {
    bool written;
    int status;
    const char* said;   // a part of what the user is told; "" for nothing but the written file
    const char* place = "";  // and the file and table it names
  };
  const std::map<std::string, Outcome> outcomes = {
      // The project checks of a tender and the project writer.
      {"汇总库.DB 项目_工程项目", {true, 1, "打开库出错（", "/CP1/汇总库.DB，表“项目_工程项目”）"}},
      {"汇总库.DB 预算_分部和措施表", {true, 1, "打开库出错（", "/CP1/汇总库.DB，表“预算_分部和措施表”）"}},
      {"汇总库.DB 预算_税前表", {true, 1, "打开库出错（", "/CP1/汇总库.DB，表“预算_税前表”）"}},
      {"汇总库.DB 项目_工程汇总", {true, 1, "打开库出错（", "/CP1/汇总库.DB，表“项目_工程汇总”）"}},
      {"汇总库.DB 费用_工程总价表", {true, 1, "打开库出错（", "/CP1/汇总库.DB，表“费用_工程总价表”）"}},
      // The section writers of unit 51.
      {"51/汇总库.DB 费用_专业汇总表", {false, 1, "单位工程 51：汇总库.DB 缺少表“费用_专业汇总表”"}},
      {"51/汇总库.DB 费用_总价措施表", {true, 1, "打开库出错（单位工程 51：", "/CP1/51/汇总库.DB，表“费用_总价措施表”）"}},
      {"51/汇总库.DB 费用_总价措施表专业",
       {true, 1, "打开库出错（单位工程 51：", "/CP1/51/汇总库.DB，表“费用_总价措施表专业”）"}},
      {"51/汇总库.DB 费用_其他项目表", {true, 1, "打开库出错（单位工程 51：", "/CP1/51/汇总库.DB，表“费用_其他项目表”）"}},
      {"51/汇总库.DB 费用_其他项目表专业",
       {true, 1, "打开库出错（单位工程 51：", "/CP1/51/汇总库.DB，表“费用_其他项目表专业”）"}},
      // A tender export reads neither: its file is written whole.
      {"51/汇总库.DB 预算_配比机械分析", {true, 0, ""}},
      {"51/汇总库.DB 预算_系统值", {true, 0, ""}},
      {"51/汇总库.DB 指标_造价表", {false, 1, "：缺少表 指标_造价表（映射节["}},
      {"51/汇总库.DB 指标_工料表", {false, 1, "：缺少表 指标_工料表（映射节["}},
      {"51/工程库.DB 发包人材料", {true, 1, "打开库出错（单位工程 51：", "/CP1/51/工程库.DB，表“发包人材料”）"}},
      {"51/工程库.DB 工料机", {true, 1, "打开库出错（单位工程 51：", "/CP1/51/工程库.DB，表“工料机”）"}},
  };
  for (const hostgen::RecalcDatabaseTables& database : hostgen::HostRecalcTables()) {
    std::string file = database.file;
    if (file.starts_with("<unit>/")) file = "51/" + file.substr(std::string_view("<unit>/").size());
    for (const hostgen::TableSpec& table : database.tables) {
      const std::string name = file + " " + table.name;
      const auto outcome = outcomes.find(name);
      if (outcome == outcomes.end()) {
        ADD_FAILURE() << name << ": no outcome for a project without it";
        continue;
      }
      const std::string said = outcome->second.said;
      ExpectExportEnds({name.c_str(),
                        [&](const fixtures::RecalculatedProject& p) {
                          Sql(p.project_dir() / file, "DROP TABLE \"" + table.name + "\"");
                        },
                        said.empty() ? "\"written\":true" : said.c_str(), outcome->second.written,
                        outcome->second.status, "CP1", false, "tender", outcome->second.place, ""});
    }
  }
}

// A summary without any table only the host's recalculation writes (项目_工程汇总, which the import of a
// control price writes too, is all it holds) is that of a project the host never recalculated: check and
// export say so first, and run nothing on it.
TEST(ExportBadInput, AProjectTheHostNeverRecalculatedIsToldSoFirst) {
  const auto never_recalculated = [](const fixtures::RecalculatedProject& p) {
    for (const char* table : {"项目_工程项目", "预算_分部和措施表", "预算_税前表", "费用_工程总价表"})
      Sql(p.project_dir() / "汇总库.DB", std::string("DROP TABLE ") + table);
  };
  ExpectExportEnds({"export", never_recalculated, "kdxml: project CP1 has not been recalculated by the host: run `",
                    false, 1, "CP1", false, "tender", "host-recalc CP1` first"});
  const fixtures::RecalculatedProject project;
  never_recalculated(project);
  std::string output;
  EXPECT_EQ(fixtures::RunKdxml({"--root", project.root().string(), "check", "CP1"}, output), 1) << output;
  EXPECT_TRUE(output.starts_with("kdxml: project CP1 has not been recalculated by the host: run `")) << output;
  EXPECT_EQ(output.find("打开库出错"), std::string::npos) << output;
}

// `check` reads the project's summary: a unit summary without a bill table is no concern of it; a
// project summary without either bill leaves the item-code check empty after "打开库出错" naming it; a
// unit's resources that cannot be read are passed over by the material checks after "打开库出错" naming
// the unit, the file and the table. The checks run all the same, and the command fails.
TEST(ExportBadInput, TheProjectChecksPassOverWhatTheyDoNotNeed) {
  struct Case {
    const char* name;
    fs::path (*database)(const fixtures::RecalculatedProject&);
    const char* table;
    int status;
    const char* message;  // "" for none
    bool damaged_page = false;  // the table's page damaged rather than the table dropped
  };
  const auto unit_summary = [](const fixtures::RecalculatedProject& p) {
    return p.unit_dir("51") / "汇总库.DB";
  };
  const auto project_summary = [](const fixtures::RecalculatedProject& p) {
    return p.project_dir() / "汇总库.DB";
  };
  const auto unit_work = [](const fixtures::RecalculatedProject& p) { return p.unit_dir("51") / "工程库.DB"; };
  const Case cases[] = {
      {"a unit summary without its bill table", unit_summary, "预算_分部和措施表", 0, ""},
      {"a project summary without its pre-tax table", project_summary, "预算_税前表", 1,
       "/CP1/汇总库.DB，表“预算_税前表”）"},
      {"a project summary without its division table", project_summary, "预算_分部和措施表", 1,
       "/CP1/汇总库.DB，表“预算_分部和措施表”）"},
      {"a unit's resources with a damaged page", unit_work, "工料机", 1,
       "打开库出错（单位工程 51：", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fixtures::RecalculatedProject project;
    if (c.damaged_page) {
      dbtest::DamageTablePage(c.database(project).string(), c.table);
    } else {
      Sql(c.database(project), std::string("DROP TABLE ") + c.table);
    }
    std::string output;
    const std::vector<std::string> check = {"--root", project.root().string(), "check", "CP1", "--json"};
    EXPECT_EQ(fixtures::RunKdxml(check, output), c.status) << output;
    EXPECT_NE(output.find("\"outcome\":\"passed\""), std::string::npos) << output;
    if (*c.message == '\0') {
      EXPECT_EQ(output.find("打开库出错"), std::string::npos) << output;
    } else {
      EXPECT_NE(output.find("打开库出错（"), std::string::npos) << output;
      EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
    if (c.damaged_page) {
      // Named once, in the form of the other readers; the project's summary is whole.
      EXPECT_NE(output.find("/CP1/51/工程库.DB，表“工料机”）：数据库文件已损坏"), std::string::npos) << output;
      EXPECT_EQ(output.find("数据库出错"), std::string::npos) << output;
    }
    // The project was recalculated: nothing sends the user back to the recalculation.
    EXPECT_EQ(output.find("has not been recalculated"), std::string::npos) << output;
  }
}

// The other commands that read a unit name it, its file and the reason in words where they cannot read
// it, never a statement of the data layer, and exit 1.
TEST(ExportBadInput, EveryCommandNamesTheUnitAndTheFileItCannotOpen) {
  struct Case {
    std::vector<std::string> command;
    const char* database;  // of unit 51
    std::string content;
    const char* message;  // what the user is told before the unit, its file and the reason
    const char* reason;
  };
  const std::string garbage(4096, 'x');
  const Case cases[] = {
      {{"indicators", "CP1"},
       "工程库.DB",
       garbage,
       "单位工程库打开失败，请尝试重新计算！（单位工程 51：",
       "不是数据库文件"},
      {{"export-unit", "CP1", "51"},
       "工程库.DB",
       garbage,
       "单位工程库打开失败，请尝试重新计算！（单位工程 51：",
       "不是数据库文件"},
      {{"indicators", "CP1"},
       "汇总库.DB",
       garbage,
       "单位工程汇总库打开失败，请尝试重新计算！（单位工程 51：",
       "不是数据库文件"},
      {{"export-unit", "CP1", "51"},
       "汇总库.DB",
       garbage,
       "单位工程汇总库打开失败，请尝试重新计算！（单位工程 51：",
       "不是数据库文件"},
      {{"host-recalc", "CP1"}, "工程库.DB", garbage, "数据库出错（单位工程 51：", "不是数据库文件"},
      {{"host-recalc", "CP1"}, "汇总库.DB", garbage, "数据库出错（单位工程 51：", "不是数据库文件"},
      {{"host-recalc", "CP1"}, "工程库.DB", "", "数据库出错（单位工程 51：", "缺少表 工料机"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.front() + " " + c.database + (c.content.empty() ? " empty" : " garbage"));
    const fixtures::RecalculatedProject project;
    fixtures::WriteFile(project.unit_dir("51") / c.database, c.content);
    std::vector<std::string> arguments = {"--root", project.root().string()};
    arguments.insert(arguments.end(), c.command.begin(), c.command.end());
    std::string output;
    EXPECT_EQ(fixtures::RunKdxml(arguments, output), 1) << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    EXPECT_NE(output.find("/CP1/51/" + std::string(c.database) + "）：" + c.reason), std::string::npos)
        << output;
    EXPECT_FALSE(HoldsStatement(output)) << output;
  }
}

constexpr const char* kNoMount =
    "needs root with CAP_SYS_ADMIN to mount a small tmpfs on the target folder (as root a folder's "
    "permissions do not make it read-only)";

// A target folder that cannot take the file: read-only, or too small for it. The export tells the user
// and leaves an earlier file at the target as it was.
TEST(ExportBadInput, ATargetThatCannotBeWrittenLeavesTheEarlierFile) {
  const fixtures::RecalculatedProject project;
  const std::string root = project.root().string();
  for (const bool read_only : {true, false}) {
    SCOPED_TRACE(read_only ? "read-only" : "full");
    const fixtures::ScratchFolder scratch;
    const fs::path folder = scratch.path() / "目标";
    const e2e::TmpfsMount mount(folder, 64 << 10, false);
    if (!mount.mounted()) {
      GTEST_SKIP() << kNoMount;
    }
    const std::string out = (folder / "out.xml").string();
    fixtures::WriteFile(out, "earlier");
    if (read_only) {
      ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    }
    const e2e::Listing before = ProgramFolderBefore(project);
    std::string output;
    EXPECT_EQ(fixtures::RunKdxml({"--root", root, "export", "CP1", out, "--kind", "control-price",
                                  "--continue", "--overwrite", "--json"},
                                 output),
              1);
    // A read-only disk is told before the export's first change; a full one when the file cannot be saved.
    const std::string told = read_only ? "kdxml: cannot write " + out + " into " + folder.string() + ": " +
                                             platform::SystemReasonText(EROFS)
                                       : "文件保存失败：" + out + ": " + platform::SystemReasonText(ENOSPC);
    EXPECT_NE(output.find(told), std::string::npos) << output;
    EXPECT_EQ(fixtures::ReadFile(out), "earlier");
    EXPECT_EQ(e2e::ListingOf(folder), (e2e::Listing{{"out.xml", "earlier"}}));
    EXPECT_EQ(e2e::ChangedEntries(before, ProgramFolderAfter(before, project)), std::vector<std::string>{});
  }
}

}  // namespace
