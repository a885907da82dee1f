/*
 * Runs bidform::ImportResourceSummary on small 工料机汇总 sections built as text and compares the rows
 * it appends to the 工料机 table. Before each test the fixture writes a quota library to disk and
 * names its rule on the import form, because the import finds the library through that name. A
 * test then builds rows from defaults plus changes, imports them in one call and reads chosen
 * columns back as text. Results are matched to cases by position, so append order matters. The
 * last test swaps the hand-written library and rows for the demo library and the generated sample.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/progress_window.h"
#include "fixtures/sample_file.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/unit_import.h"
#include "platform/db/connection.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;
// Attribute changes of one row: a text replaces or adds the attribute, nullopt leaves it out.
using Changes = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Expected text of a column holding NULL. It must differ from "", which these tests expect where
// an empty text was stored.
constexpr const char* kNull = "<null>";

// One 工料机子目 carrying every attribute the import always reads, changed as asked.
std::string ResourceRow(const Changes& changes, const std::string& children = "") {
  // The defaults carry no 基价, and neither R1 nor 资源 occurs in kLibrary, so an unchanged row takes
  // nothing from the library. A case has to add 基价 or a library code itself.
  std::vector<std::pair<std::string, std::optional<std::string>>> attributes = {
      {"编码", "R1"},       {"名称", "资源"}, {"单位", "m3"},
      {"工料类型", "2"},    {"单价", "10"},   {"总用量", "1"},
      {"供应方", "0"},      {"合价", "10"},   {"对应甲方指定评标材料编码", ""},
      {"主要材料", "false"}};
  for (const auto& [name, value] : changes) {
    bool replaced = false;
    for (auto& attribute : attributes) {
      if (attribute.first != name) continue;
      attribute.second = value;
      replaced = true;
    }
    // An attribute outside the defaults goes to the end: {"基价", "10"} follows 主要材料. With nullopt
    // the added entry is simply skipped when the text is written.
    if (!replaced) attributes.emplace_back(name, value);
  }
  std::string xml = "<工料机子目";
  // Values go in unescaped, so a case must not use quotes, & or < in them.
  for (const auto& [name, value] : attributes)
    if (value) xml += " " + name + "=\"" + *value + "\"";
  return children.empty() ? xml + "/>" : xml + ">" + children + "</工料机子目>";
}

// Serves both 配比明细 and 机械组成明细, which use the same two attributes; the element name alone tells the
// import which kind of parent it has.
std::string Component(const std::string& element, const std::string& code, const std::string& quantity) {
  return "<" + element + " 工料机编码=\"" + code + "\" 消耗量=\"" + quantity + "\"/>";
}

// The fields stand in the column order of 资源库, which the insert relies on. vat_rate is ignored
// when the table is made without its column.
struct LibraryRow {
  double sort;
  const char* code;
  const char* name;
  const char* mark;
  double base_price;
  double vat_rate;
  const char* three_materials;
  const char* components;
};

// A quota library whose 资源库 shows each lookup: kinds by code and by name, the first of two rows
// with one code in Sort order (written out of order), a mix with its components.
const std::vector<LibraryRow> kLibrary = {
    {1, "A01", "库配比", "配比", 100, 9, "商品砼", "X1=1\r\nX2=2"},
    {2, "B02", "库物料", "物料", 20, 13, "钢材", ""},
    {4, "DUP", "重复二", "后行", 0, 0, "", ""},
    {3, "DUP", "重复一", "先行", 0, 0, "", ""},
};

// Fixture with a fresh form and library for each test. Tests may rewrite the library or change the
// rule name before importing, since nothing is looked up until Import runs.
class ResourceSummary : public ::testing::Test {
 protected:
  void SetUp() override {
    unit_.import().QuotaRuleName = "测试2013";
    WriteLibrary(kLibrary, /*with_vat_rate=*/true);
  }

  // The rule name appears twice, in the folder 定额_测试2013 and in the file name. It must agree with
  // QuotaRuleName in SetUp and with the folder made in WriteLibrary.
  std::string LibraryFile() const { return unit_.root_folder() + "定额_测试2013/测试2013.DB"; }

  void WriteLibrary(const std::vector<LibraryRow>& rows, bool with_vat_rate) {
    std::filesystem::create_directories(std::filesystem::path(unit_.root_folder()) / "定额_测试2013");
    platform::db::Connection library;
    library.open(LibraryFile());
    // SetUp has already created the table when a test calls WriteLibrary again, so without the
    // drop the CREATE below would fail.
    library.exec(R"(DROP TABLE IF EXISTS "资源库")");
    // The columns must match the values below in number and order: eight with 增值税率, seven without
    // it.
    library.exec(std::string(R"(CREATE TABLE "资源库" ("Sort" REAL, "编号" TEXT(20), "名称" TEXT(60), )") +
                 R"("Mark" TEXT(8), "基价" REAL, )" + (with_vat_rate ? R"("增值税率" REAL, )" : "") +
                 R"("三材" TEXT(20), "材料" TEXT))");
    for (const auto& row : rows) {
      // Rows are inserted in vector order, not by sort, so DUP with Sort 4 is stored ahead of DUP
      // with Sort 3 and only a lookup that orders by Sort finds the right one.
      std::vector<platform::db::Value> values = {row.sort, row.code, row.name, row.mark, row.base_price};
      if (with_vat_rate) values.emplace_back(row.vat_rate);
      values.emplace_back(row.three_materials);
      values.emplace_back(row.components);
      library.execute(with_vat_rate ? R"(INSERT INTO "资源库" VALUES (?, ?, ?, ?, ?, ?, ?, ?))"
                                    : R"(INSERT INTO "资源库" VALUES (?, ?, ?, ?, ?, ?, ?))",
                      values);
    }
  }

  void Import(const std::string& rows) {
    bidform::ImportResourceSummary(unit_.import(), unit_.unit_dir(),
                                   unit_.Parse("<工料机汇总>" + rows + "</工料机汇总>"));
  }
  // The rows of 工料机 in the order they were appended (the import writes no Sort).
  Rows Resources(const std::vector<std::string>& columns) const { return unit_.Rows("工料机", columns, ""); }

  // Declared before unit_, so the scripted UI exists before the import form is built and outlives
  // it.
  fixtures::ScriptedUi ui_;
  fixtures::UnitImport unit_;
};

// A library kind replaces file codes 1 and 4 (B02 gives 物料), but 5 and 6 keep 主材 and 设备 even for a
// library code. The code is cut at its first dot, so B02.1.7 finds B02. Matching is exact: b02 and
// the name "库配比 " with a trailing space find nothing. DUP gives 先行, the row with the lower Sort.
TEST_F(ResourceSummary, KindComesFromTheCodeThenTheLibraryByCodeBeforeTheDotOrByName) {
  struct Case {
    const char* kind_code;
    const char* code;
    const char* name;
    const char* mark;
  } cases[] = {
      {"1", "R1", "资源", "人工"},    {"12", "R1", "资源", "人工"},     {"2", "R1", "资源", "材料"},
      {"3", "R1", "资源", "机械"},    {"5", "R1", "资源", "主材"},      {"6", "R1", "资源", "设备"},
      {"4", "R1", "资源", ""},        {"7", "R1", "资源", ""},          {"0", "R1", "资源", ""},
      {"", "R1", "资源", ""},         {"4", "B02", "资源", "物料"},     {"1", "B02", "资源", "物料"},
      {"7", "R9", "库物料", "物料"},  {"5", "B02", "资源", "主材"},     {"6", "A01", "库配比", "设备"},
      {"4", "B02.1", "资源", "物料"}, {"4", "B02.1.7", "资源", "物料"}, {"4", "b02", "资源", ""},
      {"4", "DUP", "资源", "先行"},   {"2", "R9", "库配比 ", "材料"},
  };
  std::string rows;
  for (const auto& c : cases)
    rows += ResourceRow({{"工料类型", c.kind_code}, {"编码", c.code}, {"名称", c.name}});
  Import(rows);
  Rows marks = Resources({"编号", "Mark"});
  // Stops the test on a wrong row count, since the loop uses the row index to reach into cases.
  ASSERT_EQ(marks.size(), std::size(cases));
  for (size_t i = 0; i < marks.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string(c.kind_code) + " " + c.code + " " + c.name);
    EXPECT_EQ(marks[i], (std::vector<std::string>{c.code, c.mark}));
  }
}

// 信息价 takes the unit price when it differs as a number from the base price: 10 against 12 gives
// 12, 10 against 10.00 gives NULL. A missing unit price counts as 0, so base 10 gives 0 and base 0
// gives NULL. "10元" is stored as NULL yet compared as 10. Machines and mixes get no 信息价 even when
// the prices differ.
TEST_F(ResourceSummary, BasePriceFallsBackToTheLibraryThenToTheUnitPriceAndSetsTheInformationPrice) {
  struct Case {
    const char* what;
    Changes changes;
    std::vector<std::string> prices;  // 基价, 预算单价, 信息价
  } cases[] = {
      {"prices differ", {{"基价", "10"}, {"单价", "12"}}, {"10", "12", "12"}},
      {"same number, other text", {{"基价", "10"}, {"单价", "10.00"}}, {"10", "10", kNull}},
      {"no unit price", {{"基价", "10"}, {"单价", std::nullopt}}, {"10", kNull, "0"}},
      {"no unit price, base 0", {{"基价", "0"}, {"单价", std::nullopt}}, {"0", kNull, kNull}},
      {"leading numbers compared", {{"基价", "10元"}, {"单价", "10.0"}}, {kNull, "10", kNull}},
      {"machine", {{"基价", "10"}, {"单价", "12"}, {"工料类型", "3"}}, {"10", "12", kNull}},
      {"library base price", {{"编码", "B02"}, {"单价", "12"}}, {"20", "12", "12"}},
      {"library mix", {{"编码", "A01"}, {"单价", "12"}}, {"100", "12", kNull}},
      {"variant code not in the library", {{"编码", "B02.1"}, {"单价", "12"}}, {"12", "12", kNull}},
      {"no library row", {{"编码", "R1"}, {"单价", "12"}}, {"12", "12", kNull}},
  };
  std::string rows;
  for (const auto& c : cases) rows += ResourceRow(c.changes);
  Import(rows);
  Rows prices = Resources({"基价", "预算单价", "信息价"});
  ASSERT_EQ(prices.size(), std::size(cases));
  for (size_t i = 0; i < prices.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(prices[i], cases[i].prices);
  }
}

// Unlike the kind, these values need the whole code: A01.1 does not reach A01 and gets NULL unless
// its name matches, as 库物料 does with rate 13. A rate in the file wins, so 3 replaces the library's
// 9.
TEST_F(ResourceSummary, VatRateAndThreeMaterialsComeFromTheFileOrTheLibraryByWholeCodeOrName) {
  struct Case {
    Changes changes;
    std::vector<std::string> expected;  // 含税价, 增值税率, 三材
  } cases[] = {
      {{{"编码", "A01"}, {"含税单价", "11.3"}, {"增值税税率", "3"}}, {"11.3", "3", "商品砼"}},
      {{{"编码", "A01"}}, {kNull, "9", "商品砼"}},
      {{{"编码", "R9"}, {"名称", "库物料"}}, {kNull, "13", "钢材"}},
      {{{"编码", "A01.1"}, {"名称", "资源"}}, {kNull, kNull, ""}},
      {{{"编码", "A01.1"}, {"名称", "库物料"}}, {kNull, "13", "钢材"}},
  };
  std::string rows;
  for (const auto& c : cases) rows += ResourceRow(c.changes);
  Import(rows);
  Rows result = Resources({"含税价", "增值税率", "三材"});
  ASSERT_EQ(result.size(), std::size(cases));
  for (size_t i = 0; i < result.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(result[i], cases[i].expected);
  }
}

TEST_F(ResourceSummary, LibraryWithoutAVatColumnGivesNoRate) {
  // Replaces the table SetUp wrote. 三材 must still be read, so the absent column may not spoil the
  // rest of the lookup.
  WriteLibrary(kLibrary, /*with_vat_rate=*/false);
  Import(ResourceRow({{"编码", "A01"}}));
  EXPECT_EQ(Resources({"增值税率", "三材"}), (Rows{{kNull, "商品砼"}}));
}

// Supplier codes 1 and 10 both give 甲供暂估, while 2 and an empty code give an empty text. A single
// space as evaluation code still expects 甲评 1, and TRUE in capitals expects 输出 1.
TEST_F(ResourceSummary, SupplierCodesAndFlags) {
  struct Case {
    const char* supplier;
    const char* evaluation_code;
    const char* main_material;
    std::vector<std::string> expected;  // 供应方, 甲评, 输出
  } cases[] = {
      {"0", "", "false", {"乙供", "0", "0"}},
      {"1", "PB001", "true", {"甲供暂估", "1", "1"}},
      {"10", " ", "TRUE", {"甲供暂估", "1", "1"}},
      {"2", "", "false", {"", "0", "0"}},
      {"", "", "", {"", "0", "0"}},
  };
  std::string rows;
  for (const auto& c : cases)
    rows += ResourceRow({{"供应方", c.supplier},
                         {"对应甲方指定评标材料编码", c.evaluation_code},
                         {"主要材料", c.main_material}});
  Import(rows);
  Rows result = Resources({"供应方", "甲评", "输出"});
  ASSERT_EQ(result.size(), std::size(cases));
  for (size_t i = 0; i < result.size(); ++i) {
    SCOPED_TRACE(cases[i].supplier);
    EXPECT_EQ(result[i], cases[i].expected);
  }
}

TEST_F(ResourceSummary, ComponentsOfMixesAndMachinesGoToTheRemarkAndTheLibraryCompletesAMix) {
  Import(ResourceRow({{"编码", "M1"}, {"工料类型", "2"}}, Component("配比明细", "C1", "290") +
                                                              Component("配比明细", "C2", "0.48") +
                                                              Component("配比明细", "C3", "0.86")) +
         ResourceRow({{"编码", "J1"}, {"工料类型", "2"}},
                     Component("机械组成明细", "000301001", "2") + Component("机械组成明细", "F1", "53")) +
         // A mix the file lists without components: the library's; the file's list wins over it.
         ResourceRow({{"编码", "A01"}}) + ResourceRow({{"编码", "A01"}}, Component("配比明细", "C9", "1")) +
         // A variant of a library mix gets no components from the library.
         ResourceRow({{"编码", "A01.1"}}));
  // Components become code=quantity joined by a line break, with none after the last. J1 carries
  // kind code 2 but turns into 机械 through its 机械组成明细 children. A01.1 gets its kind from A01 by the
  // code before the dot, yet no components, because those need the whole code.
  EXPECT_EQ(Resources({"编号", "Mark", "备注"}), (Rows{{"M1", "材料", "C1=290\r\nC2=0.48\r\nC3=0.86"},
                                                       {"J1", "机械", "000301001=2\r\nF1=53"},
                                                       {"A01", "配比", "X1=1\r\nX2=2"},
                                                       {"A01", "配比", "C9=1"},
                                                       {"A01.1", "配比", ""}}));
}

// The row names a code and a name that kLibrary holds, so any library value showing up would
// reveal a lookup. An empty or uninstalled rule passes silently; a rule name with path steps in it
// leaves a note in the report.
TEST_F(ResourceSummary, WithoutAUsableLibraryOnlyTheFileCounts) {
  struct Case {
    const char* rule;
    bool noted;
  } cases[] = {{"", false}, {"未安装2013", false}, {"..", true}, {"x\\..\\..\\定额_测试2013", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    unit_.import().QuotaRuleName = c.rule;
    // The form is shared by all cases, so a note from an earlier one would otherwise count for the
    // next.
    unit_.import().ImportReport.clear();
    Import(ResourceRow({{"编码", "A01"}, {"名称", "库配比"}, {"工料类型", "4"}, {"单价", "12"}}));
    // Rows of earlier cases stay in the table, and the newest is the last. Kind code 4 without a
    // library gives an empty Mark, and the base price falls back to the unit price 12.
    EXPECT_EQ(Resources({"Mark", "基价", "增值税率", "三材", "备注"}).back(),
              (std::vector<std::string>{"", "12", kNull, "", ""}));
    EXPECT_EQ(unit_.import().ImportReport.Report().find("已不使用定额库") != std::string::npos, c.noted);
  }
}

TEST_F(ResourceSummary, OneTransactionAndProgressWindowPerSectionAndTheLibraryStaysConnected) {
  Import(ResourceRow({}) + ResourceRow({{"编码", "R2"}}));
  EXPECT_EQ(Resources({"编号"}), (Rows{{"R1"}, {"R2"}}));
  EXPECT_FALSE(unit_.import().SqConDw.in_transaction());
  EXPECT_EQ(ui_.statuses().front(), "正在转换工料机,请稍候...");
  // With kProgressExists the call asks about the window instead of showing one; false means the
  // import has closed it.
  EXPECT_FALSE(ShowProgress("", "", 0, 0, 0, kProgressExists));
  EXPECT_TRUE(unit_.import().SqConTmp1.is_open());
  EXPECT_NE(unit_.import().SqConTmp1.file().find("测试2013.DB"), std::string::npos);
}

TEST_F(ResourceSummary, AnEmptySectionOrNoSectionWritesNothing) {
  Import("");
  // A default Node stands for a unit that has no 工料机汇总 at all, as opposed to the empty section
  // above.
  bidform::ImportResourceSummary(unit_.import(), unit_.unit_dir(), platform::xml::Node());
  EXPECT_TRUE(Resources({"编号"}).empty());
  EXPECT_FALSE(unit_.import().SqConDw.in_transaction());
  EXPECT_TRUE(ui_.statuses().empty());
}

TEST_F(ResourceSummary, MissingAttributesReadAsEmptyAndAreReported) {
  // 单价 is required only where it stands in for the base price.
  Import(ResourceRow({{"总用量", std::nullopt}, {"基价", "5"}, {"单价", std::nullopt}}) +
         ResourceRow({{"单价", std::nullopt}, {"主要材料", std::nullopt}}, "<配比明细 工料机编码=\"C1\"/>"));
  // Both rows lack 单价, but the first has 基价 5 and does not need it, so the report counts one row
  // for 单价. The second has no price anywhere and stores NULL. A component without 消耗量 still yields
  // "C1=".
  EXPECT_EQ(Resources({"数量", "基价", "输出", "备注"}),
            (Rows{{kNull, "5", "0", ""}, {"1", kNull, "0", "C1="}}));
  const std::string report = unit_.import().ImportReport.Report();
  EXPECT_NE(report.find("工料机子目 的属性 总用量（1 行）"), std::string::npos) << report;
  EXPECT_NE(report.find("工料机子目 的属性 单价（1 行）"), std::string::npos) << report;
  EXPECT_NE(report.find("工料机子目 的属性 主要材料（1 行）"), std::string::npos) << report;
  EXPECT_NE(report.find("配比明细 的属性 消耗量（1 行）"), std::string::npos) << report;
}

TEST_F(ResourceSummary, TheSampleUnitWithTheDemoLibrary) {
  // Replaces the rule name set by the fixture, so the lookups go to the demo library and not to
  // kLibrary.
  unit_.import().QuotaRuleName = "建筑2013";
  auto root = unit_.Parse(hostgen::SampleText(
      fixtures::OneSection(hostgen::UnitSection::kResources, hostgen::SampleKind::kControlPrice)));
  auto resources = root.Child("单项工程").Child("单位工程").Child("工料机汇总");
  ASSERT_TRUE(resources);
  bidform::ImportResourceSummary(unit_.import(), unit_.unit_dir(), resources);
  Rows rows = Resources({"编号", "Mark", "基价", "信息价", "三材", "备注"});
  // Each child of the section must become one row, whatever its kind.
  ASSERT_EQ(rows.size(), resources.ChildCount());
  // Finds a row by code, because the order of the sample's rows is of no interest here; with
  // repeated codes the first row counts.
  auto row = [&](const std::string& code) {
    for (const auto& r : rows)
      if (r[0] == code) return r;
    return std::vector<std::string>{};
  };
  EXPECT_EQ(row("040501003.1"), (std::vector<std::string>{"040501003.1", "材料", "92", kNull, "", ""}));
  EXPECT_EQ(row("800101002"),
            (std::vector<std::string>{"800101002", "配比", "182.6", kNull, "",
                                      "040101001=220\r\n040301002=1.02\r\n341101001=0.22"}));
  EXPECT_EQ(row("990101015")[1], "机械");
  EXPECT_EQ(row("990101015")[5], "000301001=2\r\n140301001=53");
  EXPECT_EQ(row("000000002")[1], "");
  EXPECT_TRUE(unit_.import().ImportReport.empty()) << unit_.import().ImportReport.Report();
}

}  // namespace
