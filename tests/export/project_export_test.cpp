// The document and project level of an exported file on hand-built projects: value forms, party
// headers, the project tree, the unit element's attributes, and the save.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ini.h"
#include "export/party_headers.h"
#include "export/project_export.h"
#include "export/project_fixture.h"
#include "export/unit_project.h"
#include "fixtures/ended_process.h"
#include "fixtures/scripted_ui.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/text.h"

namespace {

using export_test::Group;
using export_test::ProjectFixture;
using export_test::Unit;

// Files of this process hold no more than `bytes` while it lasts: a longer write is refused (EFBIG),
// as a disk that takes no more.
class FileSizeLimit {
 public:
  // Only the soft limit is lowered. Keeping rlim_max as it was lets the destructor raise the limit
  // again without privileges.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // By default SIGXFSZ ends the process. Ignored, it leaves the write to fail with EFBIG, which
    // the code under test can report.
    old_signal_ = ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, old_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit goes back before the signal handler, so there is no moment when a long write meets
  // both the low limit and the default action.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_signal_);
  }

 private:
  rlimit old_{};
  sighandler_t old_signal_ = SIG_DFL;
};

// The export's files "<target>.part..." left beside the target.
int PartsBeside(const std::string& target) {
  const std::filesystem::path path = platform::ResolvePath(target);
  int parts = 0;
  // starts_with gives a bool, which adds 1 for a matching name and 0 for others. The target itself
  // does not count, as its name lacks ".part".
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
    parts += entry.path().filename().string().starts_with(path.filename().string() + ".part");
  return parts;
}

// Text with 万 keeps what stands before the first 万 unchanged, so "5万3万元" gives "5" and "20 万元"
// keeps its blank. An amount in 元 is evaluated and divided by 10000 with eight decimals: 500000
// gives "50.00000000", and 100+200 = 300 gives "0.03000000". A number with no unit stays as typed.
TEST(ExportValueForms, BidSecurityIsWrittenInTenThousands) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"50万元", "50"},     {"50万", "50"},        {"50", "50"},
      {"500000元", "50.00000000"},                  {"元", "0"},
      {"", "0"},            {"5万3万元", "5"},      {"20 万元", "20 "},
      {"100+200元", "0.03000000"},                  // the whole text is one amount
      {"12.5", "12.5"},
  };
  fixtures::ScriptedUi ui;
  std::vector<std::string> faults;
  // The same faults list goes through all the cases, so the checks after the loop catch a fault
  // raised by any of them.
  for (const Case& c : cases) EXPECT_EQ(xml_export::BidSecurityTenThousands(c.text, faults), c.expected) << c.text;
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_TRUE(faults.empty());
}

// "5..0元" cannot be evaluated. The user sees one message, the same text is added to the faults,
// and the value becomes "0", so the caller still has something to write.
TEST(ExportValueForms, ABidSecurityTheEvaluatorRefusesShowsItsMessageAndIsAFaultAndZero) {
  fixtures::ScriptedUi ui;
  std::vector<std::string> faults;
  EXPECT_EQ(xml_export::BidSecurityTenThousands("5..0元", faults), "0");
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(faults, std::vector<std::string>{ui.Messages()[0]});
}

// Leading blanks and a sign are accepted, and reading stops at the first character that is no
// digit: "  +7日" gives 7. Text before the number, as in "约365天", leaves no leading number and
// gives 0.
TEST(ExportValueForms, BidPeriodIsTheLeadingWholeNumber) {
  struct Case {
    const char* text;
    std::int64_t expected;
  };
  for (const Case& c : {Case{"365天", 365}, Case{"365 天", 365}, Case{"", 0}, Case{"约365天", 0},
                        Case{"-5", -5}, Case{"  +7日", 7}}) {
    EXPECT_EQ(xml_export::BidPeriodDays(c.text), c.expected) << c.text;
  }
}

// The result is text and need not be a number: "约1200㎡" keeps its first character and "12.5 m" its
// blank. A whole mark alone, "m2" or "㎡", gives "0", while a bare "m" and "㎡1200" give "1".
TEST(ExportValueForms, FloorAreaKeepsTheNumberBeforeItsUnitMark) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"1200m2", "1200"}, {"1200㎡", "1200"}, {"m2", "0"},   {"㎡", "0"},
      {"", "0"},          {"m", "1"},         {"1200", "1200"},
      {"\xEE\x80\x80", "0"},                  // the host's private area mark alone
      {"1200\xEE\x80\x80m2", "1200"},         // cut at the private mark first
      {"约1200㎡", "约1200"},                 // nothing but the mark is removed
      {"㎡1200", "1"},                        // nothing before the mark
      {"12.5 m", "12.5 "},
  };
  for (const Case& c : cases) EXPECT_EQ(xml_export::FloorAreaText(c.text), c.expected) << c.text;
}

// Keys match whole and without regard to case, so "KEY" finds "key=upper" but not " Key=blank",
// whose name starts with a blank. Sections are ignored and the first match wins: 乙, not 丙. An
// empty value, an absent key and a missing file each give the caller's default.
TEST(ExportValueForms, ReadNameValueTakesTheFirstMatchingLineOfAnySection) {
  fixtures::ScratchFolder scratch;
  const std::string file = scratch.text() + "/000.gc";
  // The descriptor is written in code page 936, so the lookup has to match Chinese keys given in
  // UTF-8 against a file in another encoding.
  ASSERT_TRUE(platform::WriteFileBytes(
      file, platform::Utf8ToCp936("[工程档案]\r\n工程名称=甲\r\n Key=blank\r\nEMPTY=\r\n[其他]\r\n工程名称_招标=乙\r\n"
                                  "key=upper\r\n工程名称_招标=丙\r\n")));
  struct Case {
    const char* key;
    const char* expected;
  };
  for (const Case& c : {Case{"工程名称_招标", "乙"}, Case{"KEY", "upper"}, Case{"empty", "默认"},
                        Case{"无此键", "默认"}}) {
    EXPECT_EQ(xml_export::ReadNameValue(file, c.key, "默认"), c.expected) << c.key;
  }
  EXPECT_EQ(xml_export::ReadNameValue(scratch.text() + "/missing.gc", "工程名称_招标", "默认"), "默认");
}

// The written file's element and attribute names, the attributes of the root and the headers.
std::vector<std::string> ChildNames(platform::xml::Node element) {
  // Names are kept in document order with repeats, so comparing the list checks the order of the
  // elements as well as their presence.
  std::vector<std::string> names;
  for (const auto& child : element.Children()) names.emplace_back(child.Name());
  return names;
}

std::vector<std::string> AttributeNames(platform::xml::Node element) {
  std::vector<std::string> names;
  for (const auto& [name, value] : element.Attributes()) names.emplace_back(name);
  return names;
}

// Each test gets its own ProjectFixture and so its own project to build. The usual order is to
// fill the descriptors and SummaryRows, make a ProjectExport with fixture.Export, adjust its job,
// and then call Write, which exports and loads the result.
class ProjectXml : public ::testing::Test {
 protected:
  // The file as written.
  platform::xml::Document Write(xml_export::ProjectExport& project) {
    // The load below is checked with EXPECT because ASSERT returns without a value and cannot be
    // used in a function that returns a document.
    xml_export::WriteProjectXml(project, Target());
    platform::xml::Document document;
    EXPECT_TRUE(document.LoadFile(Target()));
    return document;
  }
  // root_folder() is joined without a separator, here and in the tests below, so it has to end
  // with one.
  std::string Target() const { return fixture.root_folder() + "out.gxtb"; }

  ProjectFixture fixture;
};

TEST_F(ProjectXml, EachKindWritesItsHeadersAndTheRootItsAttributes) {
  struct Case {
    BidFormMode mode;
    bool new_standard;
    bool host_is_v17;
    std::vector<std::string> children;
    std::vector<std::string> root_attributes;
    // Empty for the old standard, whose root lacks the attribute. With the new standard and no
    // entry in the descriptor, the host decides: 一般计税 for v17, 简易计税 otherwise.
    const char* tax_method;
  };
  const std::vector<std::string> four = {"数据标准", "文件类型", "项目编号", "项目名称"};
  const std::vector<std::string> six = {"数据标准", "文件类型", "项目编号", "项目名称", "计税方式", "版本号"};
  const Case cases[] = {
      {BidFormMode::Tender, false, true, {"招标信息", "项目其他信息", "项目其他费用"}, four, ""},
      {BidFormMode::Bid, false, true, {"招标信息", "投标信息", "项目其他信息", "项目其他费用"}, four, ""},
      {BidFormMode::ControlPrice, false, true, {"招标信息", "招标控制价信息", "项目其他信息", "项目其他费用"}, four, ""},
      {BidFormMode::Tender, true, true, {"招标信息", "项目其他信息", "项目其他费用"}, six, "一般计税"},
      {BidFormMode::Bid, true, false, {"招标信息", "投标信息", "项目其他信息", "项目其他费用"}, six, "简易计税"},
  };
  fixture.ProjectIni("工程编号", "GX-01");
  fixture.ProjectIni("工程名称", "某工程");
  // Makes a summary table without rows. That differs from having no table, which brings a database
  // message.
  fixture.SummaryRows({});
  for (const Case& c : cases) {
    fixtures::ScriptedUi ui;
    auto project = fixture.Export(c.mode, c.new_standard);
    // Set after Export and before Write, since the exporter reads the job while writing.
    project->job.host_is_v17 = c.host_is_v17;
    const platform::xml::Document document = Write(*project);
    const platform::xml::Node root = document.Root();
    // 文件类型 is the number of the BidFormMode value, so renumbering that enum changes the written
    // files.
    const std::string kind = std::to_string(static_cast<int>(c.mode));
    EXPECT_EQ(ChildNames(root), c.children) << kind;
    EXPECT_EQ(AttributeNames(root), c.root_attributes) << kind;
    EXPECT_EQ(root.AttributeValue("文件类型"), kind);
    EXPECT_EQ(root.AttributeValue("项目编号"), "GX-01");
    EXPECT_EQ(root.AttributeValue("项目名称"), "某工程");
    EXPECT_EQ(root.AttributeValue("数据标准"), "广西造价软件数据交换标准");
    EXPECT_EQ(root.AttributeValue("计税方式"), c.tax_method) << kind;
    EXPECT_EQ(root.Child("项目其他费用").ChildCount(), 0u);
  }
  // A value in the descriptor is written as it stands and takes the place of the one derived from
  // the host, hence 简易计税法 with its last character.
  fixture.ProjectIni("计税方式", "简易计税法");
  auto project = fixture.Export(BidFormMode::Bid, true);
  EXPECT_EQ(Write(*project).Root().AttributeValue("计税方式"), "简易计税法");
}

// One set of descriptor entries and one project row feed both a bid and a control-price export, so
// the headers can be compared on the same data.
TEST_F(ProjectXml, HeadersTakeTheDescriptorAndTheProjectRowsAmounts) {
  fixture.ProjectIni("建设单位", "业主");
  fixture.ProjectIni("编制单位", "咨询");
  fixture.ProjectIni("施工单位", "承包人");
  fixture.ProjectIni("施工单位法人", "法人");
  fixture.ProjectIni("项目经理", "经理");
  fixture.ProjectIni("编制人", "张");
  fixture.ProjectIni("审核人", "李");
  fixture.ProjectIni("编制日期", "2018.5.6");
  fixture.ProjectIni("工期要求", "365 天");
  fixture.ProjectIni("投标保证金", "500000元");
  export_test::SummaryRow project_row = Group("项目", 1234567.8, "工程项目", "1");
  // The bid price is the total less both amounts: 1234567.8 - 100 - 200 = 1234267.8.
  project_row.fees_and_taxes = 100;
  project_row.safety_fee = 200;
  fixture.SummaryRows({project_row});

  fixtures::ScriptedUi ui;
  auto bid = fixture.Export(BidFormMode::Bid);
  // The document is kept in a variable because the nodes taken from it are handles into its tree
  // and must not outlive it.
  const platform::xml::Document bid_file = Write(*bid);
  const platform::xml::Node bid_info = bid_file.Root().Child("投标信息");
  // The list is spelled out here, so a change in the order of the bid attributes fails even if the
  // exporter's own list changes with it.
  EXPECT_EQ(AttributeNames(bid_info),
            (std::vector<std::string>{"投标人", "投标总价", "投标工期", "投标保证金", "质量承诺", "项目经理",
                                      "总造价", "投标报价", "法定代表人或其授权人", "编制人", "编制时间"}));
  EXPECT_EQ(bid_info.AttributeValue("投标人"), "承包人");
  EXPECT_EQ(bid_info.AttributeValue("投标总价"), "1234567.8");
  EXPECT_EQ(bid_info.AttributeValue("总造价"), "1234567.8");
  EXPECT_EQ(bid_info.AttributeValue("投标报价"), "1234267.8");
  EXPECT_EQ(bid_info.AttributeValue("投标工期"), "365");
  EXPECT_EQ(bid_info.AttributeValue("投标保证金"), "50.00000000");
  // The descriptor entries above set no quality promise, so this is the text the header uses by
  // itself.
  EXPECT_EQ(bid_info.AttributeValue("质量承诺"), "合格");
  EXPECT_EQ(bid_info.AttributeValue("法定代表人或其授权人"), "法人");
  // The descriptor's 2018.5.6 is written with dashes and two-digit month and day.
  EXPECT_EQ(bid_info.AttributeValue("编制时间"), "2018-05-06");

  // An empty 审核日期: the control-price header falls back to 编制日期, the tender header takes today.
  auto control_price = fixture.Export(BidFormMode::ControlPrice);
  const platform::xml::Document control_file = Write(*control_price);
  const platform::xml::Node tender_info = control_file.Root().Child("招标信息");
  const platform::xml::Node control_info = control_file.Root().Child("招标控制价信息");
  EXPECT_EQ(AttributeNames(tender_info), xml_export::kTenderInfoAttributes);
  EXPECT_EQ(AttributeNames(control_info), xml_export::kControlPriceInfoAttributes);
  EXPECT_EQ(tender_info.AttributeValue("招标人"), "业主");
  EXPECT_EQ(tender_info.AttributeValue("工程造价咨询人"), "咨询");
  EXPECT_EQ(tender_info.AttributeValue("复核人"), "李");
  EXPECT_EQ(tender_info.AttributeValue("编制时间"), "2018-05-06");
  EXPECT_EQ(tender_info.AttributeValue("复核时间"), "2020-01-02");
  EXPECT_EQ(control_info.AttributeValue("复核时间"), "2018-05-06");
  EXPECT_EQ(control_info.AttributeValue("招标控制价"), "1234567.8");
  EXPECT_EQ(control_info.AttributeValue("招标人"), "业主");
  EXPECT_TRUE(ui.Messages().empty());
}

// The control price shows which row was picked: each candidate has its own cost, and "0" means
// that no row qualified. Blanks around the remark and mark are dropped, but "工程项目1" is a different
// remark and mark 2 a different mark.
TEST_F(ProjectXml, TheProjectRowIsTheFirstWhoseTrimmedRemarkAndMarkAreExact) {
  struct Case {
    const char* name;
    std::vector<export_test::SummaryRow> rows;
    const char* control_price;
  };
  const Case cases[] = {
      {"blank after the remark", {Group("P", 5, "工程项目 ", " 1")}, "5"},
      {"remark within a longer text", {Group("P", 5, "工程项目1", "1")}, "0"},
      {"mark 2", {Group("P", 5, "工程项目", "2")}, "0"},
      {"first by Sort", {Group("P", 7, "工程项目", "1"), Group("Q", 9, "工程项目", "1")}, "7"},
      {"no rows", {}, "0"},
  };
  for (const Case& c : cases) {
    fixtures::ScriptedUi ui;
    // Each call replaces the rows of the case before, which the last case relies on when it
    // expects "0" from an empty table.
    fixture.SummaryRows(c.rows);
    auto project = fixture.Export(BidFormMode::ControlPrice);
    const platform::xml::Document document = Write(*project);
    EXPECT_EQ(document.Root().Child("招标控制价信息").AttributeValue("招标控制价"), c.control_price) << c.name;
  }
}

// A missing table does not stop the export: the message is shown, the headers are still written
// with a total of "0", and the file is saved without a project tree.
TEST_F(ProjectXml, AMissingSummaryTableGivesHeadersOnlyAfterTheDatabaseMessage) {
  fixtures::ScriptedUi ui;
  auto project = fixture.Export(BidFormMode::Bid);  // the project database holds no table
  const platform::xml::Document document = Write(*project);
  EXPECT_EQ(ChildNames(document.Root()),
            (std::vector<std::string>{"招标信息", "投标信息", "项目其他信息", "项目其他费用"}));
  EXPECT_EQ(document.Root().Child("投标信息").AttributeValue("投标总价"), "0");
  EXPECT_FALSE(ui.Messages().empty());
  // Only the first message is pinned, so further messages after the database one do not fail the
  // test.
  EXPECT_EQ(ui.Messages().front(), "打开库出错");
  EXPECT_TRUE(platform::FileExists(Target()));
}

// The tree as nested names: 单项工程 with its 工程名称 and 总造价, 单位工程 with its 工程号 (from the
// summary, as the units have no folders here).
std::string TreeShape(platform::xml::Node element) {
  // Elements other than groups and units are skipped, which keeps the root's headers out of the
  // shape. Groups are entered recursively, while a unit is a plain "U". Group A with cost 1
  // holding one unit reads "G(A=1)[U]".
  std::string shape;
  for (const auto& child : element.Children()) {
    if (child.Name() == "单项工程") {
      shape += "G(" + std::string(child.AttributeValue("工程名称")) + "=" +
               std::string(child.AttributeValue("总造价")) + ")[" + TreeShape(child) + "]";
    } else if (child.Name() == "单位工程") {
      shape += "U";
    }
  }
  return shape;
}

// The rows are a flat list and the nesting follows from their order. A group right after a group
// goes inside it, a unit goes into the group open at that point, and a group after a unit starts
// again at the root. So A, 11, B, 12 gives two groups side by side, while A, B, 11 gives B within
// A.
TEST_F(ProjectXml, SummaryRowsBuildTheTreeOfSingleAndUnitProjects) {
  struct Case {
    const char* name;
    BidFormMode mode;
    std::vector<export_test::SummaryRow> rows;
    const char* shape;
  };
  // Rows that are neither group nor unit leave no trace: the project row with mark 1 and the row
  // with remark 其他 are passed over, and unit 11 after them stands at the root. A tender writes 0
  // for the group's cost even though the row holds 12.5.
  const Case cases[] = {
      {"group, group, unit nests", BidFormMode::Bid, {Group("A", 1), Group("B", 2), Unit("11", 3)},
       "G(A=1)[G(B=2)[U]]"},
      {"unit, group, unit", BidFormMode::Bid, {Unit("11", 3), Group("A", 4), Unit("12", 5)}, "UG(A=4)[U]"},
      {"a unit ends a group", BidFormMode::Bid, {Group("A", 1), Unit("11", 1), Group("B", 2), Unit("12", 2)},
       "G(A=1)[U]G(B=2)[U]"},
      {"remark holding 工程项目 within a text", BidFormMode::Bid,
       {Group("A", 1, "单项工程项目汇总", "3"), Unit("11", 1)}, "G(A=1)[U]"},
      {"project row passed over", BidFormMode::Bid,
       {Group("P", 9, "单项工程项目汇总", "1"), Group("X", 1, "其他", "2"), Unit("11", 1)}, "U"},
      {"tender writes 0", BidFormMode::Tender, {Group("A", 12.5), Unit("11")}, "G(A=0)[U]"},
      {"no cost gives 0", BidFormMode::ControlPrice, {Group("A"), Unit("11", 1)}, "G(A=0)[U]"},
      {"cost as rendered", BidFormMode::ControlPrice, {Group("A", 1234.5), Unit("11", 1)}, "G(A=1234.5)[U]"},
      {"no rows", BidFormMode::Bid, {}, ""},
  };
  for (const Case& c : cases) {
    fixtures::ScriptedUi ui;
    fixture.SummaryRows(c.rows);
    auto project = fixture.Export(c.mode);
    EXPECT_EQ(TreeShape(Write(*project).Root()), c.shape) << c.name;
  }
}

// Each attribute comes from a different source: 招标名 from the descriptor's other section ahead of
// 工程名称, 1200 from "1200m2", the amounts from the summary row, and 450101 from the mapping of the
// quota rule.
TEST_F(ProjectXml, AUnitWithoutDatabasesKeepsItsAttributesAndNoFileIsMade) {
  fixture.UnitIni("工程档案", "工程名称", "甲");
  fixture.UnitIni("工程档案", "工程号", "11");
  fixture.UnitIni("工程档案", "建筑面积", "1200m2");
  fixture.UnitIni("工程档案", "定额规则", "建筑2013");
  fixture.UnitIni("其他", "工程名称_招标", "招标名");
  fixture.Mapping("消耗量标准名称与编号对照表", "建筑2013", "450101");
  export_test::SummaryRow unit = Unit("11", 1000);
  unit.safety_fee = 70;
  unit.provisional = 30;
  fixture.SummaryRows({Group("A", 1000), unit});

  fixtures::ScriptedUi ui;
  auto project = fixture.Export(BidFormMode::Bid);
  const platform::xml::Document document = Write(*project);
  const platform::xml::Node element = document.Root().Child("单项工程").Child("单位工程");
  EXPECT_EQ(element.ChildCount(), 0u);
  const std::vector<std::pair<std::string_view, std::string_view>> expected = {
      {"工程名称", "招标名"},  {"建筑面积", "1200"},   {"总造价", "1000"},    {"安全文明施工费", "70"},
      {"建安劳保费", "0"},     {"暂估合价", "30"},     {"定额库编号", "450101"}, {"清单规范", "2016一般"}};
  // The pairs are compared as an ordered list, so the sequence of the attributes and the absence
  // of extra ones are checked too.
  EXPECT_EQ(element.Attributes(), expected);
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"单位工程库打开失败，请尝试重新计算！"}));
  // Opening a database must not create it. An empty file left here would make a unit that was
  // never calculated look as if it had databases.
  EXPECT_FALSE(platform::FileExists(fixture.UnitDir("11") + "/工程库.DB"));
  EXPECT_FALSE(platform::FileExists(fixture.UnitDir("11") + "/汇总库.DB"));
}

TEST_F(ProjectXml, UnitAmountsRulesAndLibraryByKindAndHost) {
  struct Case {
    const char* name;
    BidFormMode mode;
    bool host_is_v17;
    const char* quota_rule;
    const char* library_in_archive;
    // False gives the unit the number 99, which has no summary row. The summary still leads to
    // folder 11, so the descriptor is found but the amounts become 0.
    bool summary_row;
    std::vector<std::string> amounts;  // 总造价 安全文明施工费 建安劳保费 暂估合价
    const char* library;
    // 2016一般 needs both a v17 host and a rule other than demolition: 拆除2011 on v17 and 建筑2013 on
    // an older host both give 2016简易.
    const char* rules;
    // The message about a zero total is expected for the bid whose row is missing. The tender
    // without a row writes the same zeros but stays silent.
    bool total_message;
  };
  const Case cases[] = {
      {"bid", BidFormMode::Bid, true, "建筑2013", "", true, {"1000", "70", "0", "30"}, "11010105", "2016一般", false},
      {"tender writes 0 but the provisional sum", BidFormMode::Tender, true, "建筑2013", "", true,
       {"0", "0", "0", "30"}, "11010105", "2016一般", false},
      {"no summary row", BidFormMode::Bid, true, "建筑2013", "", false, {"0", "0", "0", "0"}, "11010105",
       "2016一般", true},
      {"no summary row in a tender", BidFormMode::Tender, true, "建筑2013", "", false, {"0", "0", "0", "0"},
       "11010105", "2016一般", false},
      {"demolition rule", BidFormMode::ControlPrice, true, "拆除2011", "", true, {"1000", "70", "0", "30"},
       "11010105", "2016简易", false},
      {"older host", BidFormMode::ControlPrice, false, "建筑2013", "", true, {"1000", "70", "0", "30"},
       "11010105", "2016简易", false},
      {"library of the archive", BidFormMode::Bid, true, "建筑2013", "777", true, {"1000", "70", "0", "30"},
       "777", "2016一般", false},
  };
  export_test::SummaryRow unit = Unit("11", 1000);
  unit.safety_fee = 70;
  unit.provisional = 30;
  fixture.SummaryRows({unit});
  for (const Case& c : cases) {
    fixtures::ScriptedUi ui;
    // The unit's own 工程号 picks its summary row; 99 has none.
    fixture.UnitIni("工程档案", "工程号", c.summary_row ? "11" : "99");
    // These descriptor keys are written again on every pass, even when empty, because the fixture
    // is shared by the cases. Otherwise the 777 of one case could remain for one added after it.
    fixture.UnitIni("工程档案", "定额规则", c.quota_rule);
    fixture.UnitIni("工程档案", "定额库编号", c.library_in_archive);
    auto project = fixture.Export(c.mode);
    project->job.host_is_v17 = c.host_is_v17;
    const platform::xml::Document document = Write(*project);
    const platform::xml::Node element = document.Root().Child("单位工程");
    std::vector<std::string> amounts;
    for (const char* name : {"总造价", "安全文明施工费", "建安劳保费", "暂估合价"}) {
      amounts.emplace_back(element.AttributeValue(name));
    }
    EXPECT_EQ(amounts, c.amounts) << c.name;
    EXPECT_EQ(element.AttributeValue("定额库编号"), c.library) << c.name;
    EXPECT_EQ(element.AttributeValue("清单规范"), c.rules) << c.name;
    const std::vector<std::string> messages = ui.Messages();
    ASSERT_FALSE(messages.empty()) << c.name;  // the unit has no databases
    // Both sides are bool, so this checks that the zero-total message comes first when expected
    // and is not first in the other cases, where the databases' message is at the front.
    EXPECT_EQ(messages.front() == "99：该工程总造价为0，请检查工程号是否和招标文件一致！", c.total_message)
        << c.name << ": " << messages.front();
  }
}

// The number "../x" would lead out of the project's folder. The unit still gets its element, but
// with the values used when no descriptor is read: an empty name, area 0 and library 11010105.
TEST_F(ProjectXml, AUnitNumberThatIsNoPlainFolderNameIsNeverRead) {
  std::filesystem::create_directories(fixture.root_folder() + "用户文件/x");
  // A readable descriptor with telling values is placed outside the project, so following the
  // number would show in the name or the area.
  IniWriteString(fixture.root_folder() + "用户文件/x/000.gc", "工程档案", "工程名称", "不应读到");
  IniWriteString(fixture.root_folder() + "用户文件/x/000.gc", "工程档案", "建筑面积", "99");
  fixture.SummaryRows({Unit("../x", 5)});
  fixtures::ScriptedUi ui;
  auto project = fixture.Export(BidFormMode::Tender);
  const platform::xml::Document document = Write(*project);
  const platform::xml::Node element = document.Root().Child("单位工程");
  EXPECT_EQ(element.AttributeValue("工程名称"), "");
  EXPECT_EQ(element.AttributeValue("建筑面积"), "0");
  EXPECT_EQ(element.AttributeValue("定额库编号"), "11010105");
  EXPECT_EQ(element.ChildCount(), 0u);
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"单位工程库打开失败，请尝试重新计算！"}));
}

// Two exports of one ProjectExport: the first fails to save and must leave the old bytes and no
// part file, and the second must succeed, which shows that the failure did not spoil the object
// for a retry.
TEST_F(ProjectXml, AFailedSaveLeavesTheEarlierFileAsItWas) {
  fixture.SummaryRows({});
  ASSERT_TRUE(platform::WriteFileBytes(Target(), "earlier"));
  fixtures::ScriptedUi ui;
  auto project = fixture.Export(BidFormMode::Tender);
  {
    // The disk takes no more than a few bytes of any file of this process.
    const FileSizeLimit limit(16);
    // The exception is caught by hand instead of with EXPECT_THROW because its text is checked:
    // the target's path and the system's reason for EFBIG. The limit ends with the enclosing
    // block, before the file is read and the export repeated.
    try {
      xml_export::WriteProjectXml(*project, Target());
      ADD_FAILURE() << "saved";
    } catch (const xml_export::ExportSaveError& error) {
      EXPECT_EQ(std::string(error.what()),
                "文件保存失败：" + Target() + ": " + platform::SystemReasonText(EFBIG));
    }
  }
  std::string bytes;
  ASSERT_TRUE(platform::ReadFileBytes(Target(), bytes));
  EXPECT_EQ(bytes, "earlier");
  // The part file of the failed save has to be gone as well, not just the target kept.
  EXPECT_EQ(PartsBeside(Target()), 0);

  xml_export::WriteProjectXml(*project, Target());
  ASSERT_TRUE(platform::ReadFileBytes(Target(), bytes));
  EXPECT_NE(bytes.find("<建设项目"), std::string::npos);
  EXPECT_EQ(PartsBeside(Target()), 0);
}

// A target missing when it was chosen and written by someone else meanwhile is kept: the export's file
// takes no place but its own.
TEST_F(ProjectXml, ATargetThatAppearedWhileWritingIsKept) {
  fixture.SummaryRows({});
  fixtures::ScriptedUi ui;
  auto project = fixture.Export(BidFormMode::Tender);
  // With replacing switched off, a target that exists when the file is saved is a failure instead
  // of something to overwrite. Creating the file just before the export stands for one that
  // appeared in between.
  project->replace_target = false;
  ASSERT_TRUE(platform::WriteFileBytes(Target(), "written meanwhile"));
  EXPECT_THROW(xml_export::WriteProjectXml(*project, Target()), xml_export::ExportSaveError);
  std::string bytes;
  ASSERT_TRUE(platform::ReadFileBytes(Target(), bytes));
  EXPECT_EQ(bytes, "written meanwhile");
  // A refused save cleans up like a failed one, so the finished but unplaced export does not stay
  // in the folder.
  EXPECT_EQ(PartsBeside(Target()), 0);
}

// The file an export killed before its end left beside the target goes with the next export to that
// target; the file of an export still running stays.
TEST_F(ProjectXml, TheNextExportRemovesWhatAStoppedExportLeft) {
  fixture.SummaryRows({});
  // The part file's name ends in a process id, which tells whether its export is still running.
  // The id of a process that has already ended makes the file a leftover.
  const pid_t stopped = fixtures::EndedProcessId();
  ASSERT_GT(stopped, 0);
  const std::string left = Target() + ".part" + std::to_string(stopped);
  // The parent process is alive during the test, so its id stands for an export still at work. The
  // test's own id would not do, as this export may use that name itself.
  const std::string running = Target() + ".part" + std::to_string(getppid());
  ASSERT_TRUE(platform::WriteFileBytes(left, "<建设项目"));
  ASSERT_TRUE(platform::WriteFileBytes(running, "<建设项目"));
  fixtures::ScriptedUi ui;
  auto project = fixture.Export(BidFormMode::Tender);
  // One export has to do both: remove the ended process's file and write the target. The checks
  // below also see that the cleanup does not take every ".part" file beside the target.
  xml_export::WriteProjectXml(*project, Target());
  EXPECT_TRUE(platform::FileExists(Target()));
  EXPECT_FALSE(platform::PathExists(left));
  EXPECT_TRUE(platform::FileExists(running));
}

}  // namespace
