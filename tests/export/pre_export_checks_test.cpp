// The export's checks of the project before writing, on hand-built projects: one table of cases per
// check with the exact report, the unit folders and table names they refuse, and the error for a
// column a table lacks.
#include "checks/project/pre_export_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "checks/report_capture.h"
#include "export/export_checks.h"
#include "unitdata/unit_data.h"
#include "export/project_fixture.h"
#include "platform/db/connection.h"
#include "platform/shared_folders/paths.h"

namespace {

using platform::db::Connection;
using platform::db::Value;
using xml_export::ProjectExport;

// A row of the project tree 项目_工程项目.
struct TreeUnit {
  // The unit's folder name below the project. An empty number stands for the project itself, and
  // some cases add blanks or a path to see what the checks do with them.
  std::string number;
  std::string name;
  // 拆除2011 makes a demolition unit, which CheckTaxMethod leaves out and CheckTaxRates tests
  // further. The other values used here, the empty one included, are ordinary units.
  std::string type;
};

// Creates a table (Sort REAL, then the columns as TEXT) in the database file and fills it; Sort
// follows the order of the rows.
void Table(const std::string& file, const std::string& table, const std::vector<std::string>& columns,
           const std::vector<std::vector<Value>>& rows) {
  Connection db;
  db.open(file);
  const std::string quoted = platform::db::QuoteIdentifier(table);
  // Definition and marks grow together, one column and one mark per name. Columns Mark and 名称 give
  // Sort, Mark, 名称 and "?, ?, ?", so a row must hold exactly one value per column or its INSERT
  // fails.
  std::string definition = "Sort REAL";
  std::string marks = "?";
  for (const std::string& column : columns) {
    definition += ", " + platform::db::QuoteIdentifier(column) + " TEXT";
    marks += ", ?";
  }
  // A second call for the same table replaces it instead of failing on CREATE.
  db.exec("DROP TABLE IF EXISTS " + quoted);
  db.exec("CREATE TABLE " + quoted + " (" + definition + ")");
  int sort = 0;
  // The row is taken by value because the Sort number goes in at its front while the caller's rows
  // are const.
  for (std::vector<Value> row : rows) {
    row.insert(row.begin(), Value(++sort));
    db.execute("INSERT INTO " + quoted + " VALUES (" + marks + ")", row);
  }
}

// Runs one check on a project put together from single tables. The cases build a new one each
// time, so no table or descriptor entry of one case reaches the next.
class CheckedProject : public export_test::ProjectFixture {
 public:
  std::string ProjectDb() const { return ProjectDir() + "/汇总库.DB"; }
  void Tree(const std::vector<TreeUnit>& units) const {
    std::vector<std::vector<Value>> rows;
    // The order given here becomes the Sort order and not the order of the numbers: a case that
    // lists unit 12 before unit 11 expects its findings in that order.
    for (const TreeUnit& unit : units) rows.push_back({unit.number, unit.name, unit.type});
    Table(ProjectDb(), "项目_工程项目", {"工程号", "工程名称", "工程类型"}, rows);
  }
  // Takes any check of this signature, so every case table shares one way in. An ExportDataError
  // passes through to the test. The mode matters to the CheckTaxRates cases, whose closing hint
  // differs between a tender and a bid.
  std::string Run(std::string (*check)(const checks::project::ProjectUnderCheck&),
                  BidFormMode mode = BidFormMode::ControlPrice) const {
    // The local keeps the export alive until the check has returned, as the check works on what
    // UnderCheck takes from it.
    const auto project = Export(mode);
    return check(xml_export::UnderCheck(*project));
  }
};

// ---- CheckTaxMethod ---------------------------------------------------------------------------------

TEST(CheckTaxMethod, ReportsEveryUnitWhoseFeeSummaryHasABusinessTaxLine) {
  struct Case {
    const char* name;
    std::vector<TreeUnit> tree;
    // 项目 of 费用_专业汇总表 per folder relative to the project ("" the project's own summary).
    std::vector<std::pair<std::string, std::vector<std::string>>> fee_lines;
    std::string report;
  };
  // The part of a finding after the unit's name. The name comes before it trimmed, after two \n\r
  // pairs: " 一号楼 " is reported as "\n\r\n\r一号楼" and this text.
  const std::string finding = " 此工程取费非一般计税法，请重建取费！\r\n";
  // Blanks count differently by field. The unit's number and name are trimmed, so " 11 " still
  // finds folder 11, but 项目 is compared as stored: "营业税 " with a blank and the longer 营业税金 are no
  // business-tax lines.
  const Case cases[] = {
      {"a business-tax line",
       {{"11", " 一号楼 ", "建筑2013"}},
       {{"11", {"增值税", "营业税"}}},
       "\n\r\n\r一号楼" + finding},
      {"a demolition unit is never reported", {{"11", "拆房", "拆除2011"}}, {{"11", {"营业税"}}}, ""},
      {"the whole value only", {{"11", "一号楼", "建筑2013"}}, {{"11", {"营业税 ", "营业税金"}}}, ""},
      {"a unit without summary database", {{"11", "一号楼", "建筑2013"}}, {}, ""},
      {"units in tree order",
       {{"12", "二号楼", ""}, {"11", "一号楼", ""}},
       {{"11", {"营业税"}}, {"12", {"营业税"}}},
       "\n\r\n\r二号楼" + finding + "\n\r\n\r一号楼" + finding},
      {"an empty number reads the project's own summary",
       {{"", "项目", ""}},
       {{"", {"营业税"}}},
       "\n\r\n\r项目" + finding},
      {"the number is trimmed", {{" 11 ", "一号楼", ""}}, {{"11", {"营业税"}}}, "\n\r\n\r一号楼" + finding},
      {"a number that is no folder name is passed over",
       {{"../P2", "外来", ""}},
       {{"../P2", {"营业税"}}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckedProject project;
    project.Tree(c.tree);
    const std::string unit_db = project.UnitDir("11") + "/汇总库.DB";
    for (const auto& [folder, lines] : c.fee_lines) {
      // For "../P2" this leads out of the project to a folder beside it, where a real summary with
      // a business-tax line is then written. The empty report of that case therefore shows that
      // the number was refused, not that nothing was there to find.
      const std::string dir = folder.empty() ? project.ProjectDir() : project.ProjectDir() + "/" + folder;
      std::filesystem::create_directories(dir);
      std::vector<std::vector<Value>> rows;
      for (const std::string& line : lines) rows.push_back({line});
      Table(dir + "/汇总库.DB", "费用_专业汇总表", {"项目"}, rows);
    }
    // Taken before the run, because opening a missing SQLite file for writing would create it. In
    // the case without a summary database the file must still be missing afterwards.
    const bool had_unit_db = std::filesystem::exists(unit_db);
    EXPECT_EQ(project.Run(checks::project::CheckTaxMethod), c.report);
    EXPECT_EQ(std::filesystem::exists(unit_db), had_unit_db);  // no database is ever created
  }
}

TEST(CheckTaxMethod, AFeeSummaryWithoutTheColumnStopsWithTheUnitAndTable) {
  CheckedProject project;
  project.Tree({{"11", "一号楼", ""}});
  // The table is there and even holds 营业税, but under 项目输出. A check that passed over the missing 项目
  // would return a report, empty or not, instead of throwing.
  project.Summary(
      "CREATE TABLE 费用_专业汇总表 (Sort REAL, 项目输出 TEXT); INSERT INTO 费用_专业汇总表 VALUES (1, "
      "'营业税')");
  try {
    project.Run(checks::project::CheckTaxMethod);
    // FAIL records the failure and returns from the test; it throws nothing, so the catch below
    // can't swallow it.
    FAIL() << "no error";
  } catch (const xml_export::ExportDataError& error) {
    EXPECT_EQ(error.what(), "数据库出错（单位工程 11：" + platform::ShownPath(project.UnitDir() + "/汇总库.DB") +
                                "）：表 费用_专业汇总表 缺少列 项目");
  }
}

// ---- CheckUnitPriceMeasures ---------------------------------------------------------------------------

TEST(CheckUnitPriceMeasures, ReportsQuotasDirectlyUnderAUnitPriceMeasureDivisionInItsOwnWindow) {
  struct Case {
    const char* name;
    // The rows are read as a sequence: a 工程 row names the unit, a 类 row the kind of measure, and a
    // 部 row opens a division that is judged by the row right after it.
    std::vector<std::vector<Value>> rows;  // Mark, 名称
    std::string report;
  };
  // In the two-unit case 二号楼 has no 类 row of its own and is still reported, so the kind carries
  // over from the unit before. With 脚手架, 模板, A1 in a row, 脚手架 is followed by a division and
  // passes, then 模板 is followed by a quota and is reported. In the last case "定额 " with its blank
  // is no quota, so 模板 passes.
  const Case cases[] = {
      {"a quota under the division",
       {{"工程", "一号楼"}, {"类", "单价措施项目"}, {"部", "脚手架"}, {"定额", "A1"}},
       "一号楼：脚手架\r\n"},
      {"an item under the division",
       {{"工程", "一号楼"}, {"类", "单价措施"}, {"部", "脚手架"}, {"项", "011701"}},
       ""},
      {"the division is the last row", {{"工程", "一号楼"}, {"类", "单价措施"}, {"部", "脚手架"}}, ""},
      {"the same division in two units",
       {{"工程", "一号楼"},
        {"类", "单价措施"},
        {"部", "脚手架"},
        {"定额", "A1"},
        {"工程", "二号楼"},
        {"部", "脚手架"},
        {"定额", "A1"}},
       "一号楼：脚手架\r\n二号楼：脚手架\r\n"},
      {"the row after a division is examined too",
       {{"工程", "一号楼"}, {"类", "单价措施"}, {"部", "脚手架"}, {"部", "模板"}, {"定额", "A1"}},
       "一号楼：模板\r\n"},
      {"lump-sum measures are never reported",
       {{"工程", "一号楼"}, {"类", "总价措施项目"}, {"部", "安全文明"}, {"定额", "A1"}},
       ""},
      {"names as stored, Mark compared whole",
       {{"工程", " 一号楼"},
        {"类", "单价措施"},
        {"部", "脚手架 "},
        {"定额", "A1"},
        {"部", "模板"},
        {"定额 ", "A2"}},
       " 一号楼：脚手架 \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckedProject project;
    Table(project.ProjectDb(), "预算_分部和措施表", {"Mark", "名称"}, c.rows);
    checks_test::ReportCapture ui;
    // The window opens while the check runs, so its answer has to be queued before Run. Where no
    // report is due nothing is queued, and the captured reports must stay empty.
    if (!c.report.empty()) ui.ExpectForm("TFormChRe", {"SpeedButton1"});
    EXPECT_EQ(project.Run(checks::project::CheckUnitPriceMeasures), c.report);
    // The same text has to reach both the caller and the window.
    EXPECT_EQ(ui.reports, c.report.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.report});
    if (!c.report.empty()) {
      // The heading is the window's caption and no part of the returned report, unlike in
      // CheckListFeeFormat, where it is the report's first line.
      EXPECT_EQ(ui.captions.at(0), "单价措施分部下面不能直接挂定额，请检查以下分部：");
    }
  }
}

// ---- CheckListFeeFormat -------------------------------------------------------------------------------

TEST(CheckListFeeFormat, ReportsEachUnitWhoseTotalFeeTableHasTheResourceMethodLine) {
  struct Case {
    const char* name;
    std::vector<std::vector<Value>> rows;  // Mark, 项目输出
    // Only the lines of the units; the heading is put before them in the comparison below.
    std::string lines;
  };
  const std::string tail = "】：可能存在工料法投标格式，请返回工程检查取费格式！\r\n";
  // A block runs from one 工程 row to the next and gives at most one line. Lines before the first 工程
  // row belong to a unit without a name, hence "【】". The project's own block is recognised with
  // its blanks trimmed, while a reported name keeps them, as "二号楼 " shows.
  const Case cases[] = {
      {"two matching lines in one block give one",
       {{"工程", "一号楼"},
        {"", "项目费用计价合计"},
        {"", "其中:项目费用计价合计"},
        {"工程", "二号楼"},
        {"", "工程总造价"}},
       "【一号楼" + tail},
      {"lines before the first unit", {{"", "项目费用计价合计"}, {"工程", "一号楼"}}, "【" + tail},
      {"the project's own block is passed over",
       {{"工程", " 工程项目汇总 "}, {"", "项目费用计价合计"}, {"工程", "二号楼 "}, {"", "项目费用计价合计"}},
       "【二号楼 " + tail},
      {"list-method fee tables", {{"工程", "一号楼"}, {"", "分部分项工程费"}, {"", "工程总造价"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckedProject project;
    Table(project.ProjectDb(), "费用_工程总价表", {"Mark", "项目输出"}, c.rows);
    const std::string heading = "投标工程取费格式必须是【清单法投标格式】，请检查以下工程：\r\n\r\n";
    // Without a finding the report is wholly empty, heading included, since an empty text is what
    // lets the export go on.
    EXPECT_EQ(project.Run(checks::project::CheckListFeeFormat), c.lines.empty() ? "" : heading + c.lines);
  }
}

// ---- CheckMainItems -----------------------------------------------------------------------------------

TEST(CheckMainItems, CountsTheChosenItemsAndMaterialsAndNamesCodesChosenTwice) {
  struct Case {
    const char* name;
    // In the second case the trimmed note 主要项目 and the signs ★, * and ◆ give four items here, and
    // the pre-tax bill adds a fifth. "项 " with a blank isn't counted, nor is a 部 row that carries
    // both the sign and the note.
    std::vector<std::vector<Value>> measures;  // 预算_分部和措施表: Mark, 编号, 附注信息
    std::vector<std::vector<Value>> pre_tax;   // 预算_税前表: the same
    // 工料机 of unit 11 and of unit 12: Mark, 供应方, 输出, 编号
    std::vector<std::vector<Value>> materials_11, materials_12;
    std::string report;
  };
  // Ends the report only when no code is chosen twice; lines about repeated codes take its place.
  const std::string closing = "\r\n\r\n说明：这只是一个提示，请点关闭，继续导出";
  // In the materials case unit 11 counts C1 and C2 and unit 12 counts its own C1, which makes 3
  // and no repeat, as codes are compared within one unit. In the last case unit 11 has four chosen
  // rows and unit 12 one, so 5. C1 is there three times once trimmed, and each time after the
  // first gives a line, so two lines.
  const Case cases[] = {
      {"nothing chosen",
       {{"项", "010101001001", ""}, {"部", "★", "主要项目"}},
       {},
       {{"材料", "乙供", "0", "C1"}},
       {},
       "已选主要清单项目：0 项\r\n已选主要材料：0 项\r\n\r\n\r\n说明：这只是一个提示，请点关闭，继续导出"},
      {"items by note or sign, in both bills",
       {{"项", "010101001001", " 主要项目 "},
        {"项", "01★", ""},
        {"项", "02*", ""},
        {"项", "◆", ""},
        {"项 ", "★", ""}},
       {{"项", "03★", ""}},
       {},
       {},
       "已选主要清单项目：5 项\r\n已选主要材料：0 项\r\n" + closing},
      {"materials: the employer's, provisional, mixes and labour left out",
       {},
       {},
       {{"材料", "乙供", "1", "C1"},
        {"主材", "", "1", "C2"},
        {"合计", "乙供", "1", "C3"},
        {"配比", "乙供", "1", "C4"},
        {"人工", "乙供", "1", "C5"},
        {"材料", "甲供", "1", "C6"},
        {"材料", "甲供暂估", "1", "C7"},
        {"材料", "乙供暂估", "1", "C8"},
        {"材料", "乙供", "0", "C9"}},
       {{"材料", "乙供", "1", "C1"}},
       "已选主要清单项目：0 项\r\n已选主要材料：3 项\r\n" + closing},
      {"a code chosen three times in one unit",
       {},
       {},
       {{"材料", "乙供", "1", "C1"},
        {"材料", "乙供", "1", " C1 "},
        {"材料", "乙供", "1", "C2"},
        {"材料", "乙供", "1", "C1"}},
       {{"材料", "乙供", "1", "C2"}},
       "已选主要清单项目：0 项\r\n已选主要材料：5 项\r\n一号楼 ：C1 ...主要材料编码重复\r\n一号楼 ：C1 "
       "...主要材料编码重复\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckedProject project;
    // Unit 13 gets no database, so every case also passes a unit whose folder doesn't exist. The
    // blank after 一号楼 shows up again in the lines about repeated codes.
    project.Tree({{"", "项目", ""}, {"11", "一号楼 ", ""}, {"12", "二号楼", ""}, {"13", "三号楼", ""}});
    Table(project.ProjectDb(), "预算_分部和措施表", {"Mark", "编号", "附注信息"}, c.measures);
    Table(project.ProjectDb(), "预算_税前表", {"Mark", "编号", "附注信息"}, c.pre_tax);
    Table(project.UnitDir("11") + "/工程库.DB", "工料机", {"Mark", "供应方", "输出", "编号"}, c.materials_11);
    Table(project.UnitDir("12") + "/工程库.DB", "工料机", {"Mark", "供应方", "输出", "编号"}, c.materials_12);
    EXPECT_EQ(project.Run(checks::project::CheckMainItems), c.report);
    EXPECT_FALSE(std::filesystem::exists(project.ProjectDir() + "/13"));  // no database is ever created
  }
}

// ---- CheckTaxRates ------------------------------------------------------------------------------------

// A row of a fee table: 项目输出, 费率, 费用, 清单, 清单计算式.
using FeeRow = std::vector<Value>;
// With its default rate the row satisfies the fee test; "0%", "0" and an empty rate are each
// reported as 0.
FeeRow Safety(const char* rate = "7.36%") { return {"安全文明施工费", rate, "100", "措施", ""}; }
// The default formula ends in "费率:", which makes the fee rate-based and its rate subject to the
// test. A formula without that part leaves the row out, and a table with no other fee row is then
// reported as 没有取费.
FeeRow Statutory(const char* name, const char* rate, const char* formula = "计算基础:分部分项工程费;费率:") {
  return {name, rate, "10", "规费", formula};
}
// A row marked 打印 counts for the tax test by its name but never as a safety or statutory fee:
// Rate("规费", "0") doesn't save its table from 没有取费.
FeeRow Rate(const char* name, const char* rate) { return {name, rate, "1", "打印", ""}; }

// One entry of the unit's descriptor with the table behind it. A missing table and an empty one
// both end in 没有取费, but only the missing one has no rows value.
struct FeeTable {
  std::string key;                          // the specialty in [专业工程取费表]
  std::string table;                        // the table it names
  std::optional<std::vector<FeeRow>> rows;  // none: the table does not exist
};

const std::string kStop = "\r\n[提示]: 按以上提示请返回工程修改，导出中断!\r\n\r\n";
const std::string kAsk = "\r\n[提示]: 按以上提示请选择是否继续导出或返回工程修改!\r\n\r\n";

TEST(CheckTaxRates, TestsTheTaxRateOfDemolitionUnitsAndTheFeeRatesOfEveryUnit) {
  struct Case {
    const char* name;
    std::string type;  // 工程类型 of unit 11 (拆房)
    std::vector<FeeTable> fee_tables;
    std::string report;
    BidFormMode mode = BidFormMode::Tender;
  };
  // The parts add up to 3 + 0.21 + 0.12 + 0.08 = 3.41. They mix rates with and without a percent
  // sign and one name with a leading blank, so the sum only fits if both are dealt with.
  const std::vector<FeeRow> taxes_of_341 = {Rate("税金", "3.41%"), Rate("营业税", "3"),
                                            Rate(" 城市维护建设税", "0.21"), Rate("教育附加费", "0.12%"),
                                            Rate("地方教育附加费", "0.08")};
  // Adds a safety fee with a rate above 0, so that the fee test has nothing to report and the
  // expected text holds the tax finding alone.
  auto with_safety = [](std::vector<FeeRow> rows) {
    rows.push_back(Safety());
    return rows;
  };
  // The limit cases differ by 0.00000005 (0.1 + 0.20000005 against 0.3), which passes, and by
  // 0.0000002, which is reported. A missing 税金 row counts as 0, but only when parts exist. With a
  // 工程总造价 of 0 the lone 税金 of 3.41 goes unreported. The last case shows two passes over the unit's
  // tables: the tax findings of all tables come first, then the fee findings.
  const Case cases[] = {
      {"tax equal to its parts", "拆除2011", {{"建筑", "专业_建筑", with_safety(taxes_of_341)}}, ""},
      {"tax unequal to its parts, then the stop hint",
       "拆除2011",
       {{"建筑", "专业_建筑",
         with_safety({Rate("税金", "3.41"), Rate("营业税", "3"), Rate("城市维护建设税", "0.21")})}},
       "拆房：建筑 ...【税金】税率=3.41% 不等于子项税率相加=3.21% ，请检查！\r\n" + kStop},
      {"the same in a bid asks",
       "拆除2011",
       {{"建筑", "专业_建筑",
         with_safety({Rate("税金", "3.41"), Rate("营业税", "3"), Rate("城市维护建设税", "0.21")})}},
       "拆房：建筑 ...【税金】税率=3.41% 不等于子项税率相加=3.21% ，请检查！\r\n" + kAsk,
       BidFormMode::Bid},
      {"a difference of 0.0000001 or less",
       "拆除2011",
       {{"建筑", "专业_建筑",
         with_safety({Rate("税金", "0.3"), Rate("增值税", "0.1"), Rate("水利建设基金", "0.20000005")})}},
       ""},
      {"a difference above 0.0000001",
       "拆除2011",
       {{"建筑", "专业_建筑",
         with_safety({Rate("税金", "0.3"), Rate("增值税", "0.1"), Rate("水利建设基金", "0.2000002")})}},
       "拆房：建筑 ...【税金】税率=0.3% 不等于子项税率相加=0.3000002% ，请检查！\r\n" + kStop},
      {"small rates in plain decimals",
       "拆除2011",
       {{"建筑", "专业_建筑", with_safety({Rate("税金", "0.00005"), Rate("增值税", "0.00002")})}},
       "拆房：建筑 ...【税金】税率=0.00005% 不等于子项税率相加=0.00002% ，请检查！\r\n" + kStop},
      {"only demolition units get the tax test",
       "建筑2013",
       {{"建筑", "专业_建筑", with_safety({Rate("税金", "3.41"), Rate("营业税", "3")})}},
       ""},
      {"parts without a tax row",
       "拆除2011",
       {{"建筑", "专业_建筑", with_safety({Rate("增值税", "9%")})}},
       "拆房：建筑 ...【税金】税率=0% 不等于子项税率相加=9% ，请检查！\r\n" + kStop},
      {"no tax rows at all", "拆除2011", {{"建筑", "专业_建筑", with_safety({})}}, ""},
      {"a total of 0 is not tax-tested but fee-tested",
       "拆除2011",
       {{"建筑", "专业_建筑", {{{"工程总造价", "", "0", "打印", ""}, Rate("税金", "3.41"), Safety("0%")}}}},
       "拆房：建筑 ...安全文明施工费费率不能为0 ，请检查！\r\n" + kStop},
      {"safety fee rates 0% and empty",
       "建筑2013",
       {{"建筑", "专业_建筑", {{Safety("0%"), Safety("")}}}},
       "拆房：建筑 ...安全文明施工费费率不能为0 ，请检查！\r\n拆房：建筑 ...安全文明施工费费率不能为0 "
       "，请检查！\r\n" +
           kStop},
      {"rate-based statutory fees",
       "建筑2013",
       {{"建筑", "专业_建筑", {{Statutory(" 社会保险费 ", "2.95%"), Statutory("住房公积金", "%0")}}}},
       "拆房：建筑 ...住房公积金费率不能为0 ，请检查！\r\n" + kStop},
      {"a statutory fee without a rate formula sets nothing",
       "建筑2013",
       {{"建筑",
         "专业_建筑",
         {{Statutory("工程排污费", "0", "计算基础:分部分项工程费"), Rate("规费", "0")}}}},
       "拆房：建筑 ...没有取费 ，请检查！\r\n" + kStop},
      {"an empty fee table",
       "建筑2013",
       {{"建筑", "专业_建筑", std::vector<FeeRow>{}}},
       "拆房：建筑 ...没有取费 ，请检查！\r\n" + kStop},
      {"a table that does not exist gives one finding",
       "拆除2011",
       {{"安装", "专业_安装", std::nullopt}, {"建筑", "专业_建筑", with_safety({})}},
       "拆房：安装 ...没有取费 ，请检查！\r\n" + kStop},
      {"a demolition unit's tax findings come before its fee findings",
       "拆除2011",
       {{"建筑", "专业_建筑", {{Rate("营业税", "3"), Safety("0")}}},
        {"安装", "专业_安装", {{Rate("营业税", "3")}}}},
       "拆房：建筑 ...【税金】税率=0% 不等于子项税率相加=3% ，请检查！\r\n拆房：安装 ...【税金】税率=0% "
       "不等于子项税率相加=3% ，请检查！\r\n"
       "拆房：建筑 ...安全文明施工费费率不能为0 ，请检查！\r\n拆房：安装 ...没有取费 ，请检查！\r\n" +
           kStop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckedProject project;
    // The project's own row is of the demolition type as well, yet no expected report names it,
    // because a row without a number is passed over.
    project.Tree({{"", "项目", "拆除2011"}, {"11", "拆房", c.type}});
    for (const FeeTable& fee_table : c.fee_tables) {
      // The entry is written even when the table isn't, which is how a descriptor comes to name a
      // missing table. Findings follow the order of these entries.
      project.UnitIni("专业工程取费表", fee_table.key, fee_table.table);
      if (fee_table.rows) {
        Table(project.UnitDir() + "/工程库.DB", fee_table.table,
              {"项目输出", "费率", "费用", "清单", "清单计算式"}, *fee_table.rows);
      }
    }
    EXPECT_EQ(project.Run(checks::project::CheckTaxRates, c.mode), c.report);
  }
}

TEST(CheckTaxRates, AFeeTableNameFromTheDescriptorNeverRunsAsSql) {
  CheckedProject project;
  project.Tree({{"11", "拆房", "拆除2011"}});
  // Put into a statement as it is, this name would end the quoted identifier and run the DROP.
  // Quoted as a whole it is just the name of a table that doesn't exist, so the finding is 没有取费.
  const std::string hostile = "\"; DROP TABLE 工料机; --";
  project.UnitIni("专业工程取费表", "建筑", hostile);
  project.Work("CREATE TABLE 工料机 (Sort REAL, 编号 TEXT); INSERT INTO 工料机 VALUES (1, 'C1')");
  EXPECT_EQ(project.Run(checks::project::CheckTaxRates), "拆房：建筑 ...没有取费 ，请检查！\r\n" + kStop);
  Connection work;
  // Read-only, so that looking at the result can't change or create anything itself.
  work.open(project.UnitDir() + "/工程库.DB", platform::db::OpenMode::kReadOnly);
  EXPECT_EQ(work.table_names(), std::vector<std::string>{"工料机"});
  auto rows = work.prepare("SELECT count(*) FROM 工料机");
  ASSERT_TRUE(rows.step());
  EXPECT_EQ(rows.column(0).as_int64(), 1);
}

TEST(CheckTaxRates, PassesOverUnitsWithoutANumberOrWithANumberThatIsNoFolderName) {
  CheckedProject project;
  project.Tree({{"", "项目", ""}, {"../P2", "外来", ""}});
  // The descriptor goes to the folder beside the project that "../P2" points to. If the number
  // were followed, the missing table would give a 没有取费 line.
  project.UnitIni("专业工程取费表", "建筑", "专业_建筑", "../P2");  // a fee table that does not exist
  EXPECT_EQ(project.Run(checks::project::CheckTaxRates), "");
}

TEST(CheckTaxRates, AFeeTableWithoutAColumnItReadsStopsWithTheUnitAndTable) {
  CheckedProject project;
  project.Tree({{"11", "一号楼", ""}});
  project.UnitIni("专业工程取费表", "建筑", "专业_建筑");
  // Both 费用 and 清单计算式 are missing, and the error names 清单计算式. The unit is no demolition unit, so
  // the tax test with its look at the total doesn't apply to it.
  Table(project.UnitDir() + "/工程库.DB", "专业_建筑", {"项目输出", "费率", "清单"},
        {{"安全文明施工费", "1", "措施"}});
  try {
    project.Run(checks::project::CheckTaxRates);
    FAIL() << "no error";
  } catch (const xml_export::ExportDataError& error) {
    EXPECT_EQ(error.what(), "数据库出错（单位工程 11：" + platform::ShownPath(project.UnitDir() + "/工程库.DB") +
                                "）：表 专业_建筑 缺少列 清单计算式");
  }
}

}  // namespace
