// The project level of a whole file written from the imported and recalculated control-price sample:
// the unit elements with their sections and indicator block, and the root, headers, tree and unit
// attributes of each kind against their goldens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/project_export.h"
#include "export/unit_sections.h"
#include "common/ini_snapshot.h"
#include "export/xml_elements.h"
#include "fixtures/db_test_support.h"
#include "fixtures/project_digest.h"
#include "fixtures/recalculated_project.h"
#include "fixtures/scripted_ui.h"
#include "platform/shared_folders/paths.h"

namespace {

// Shares one recalculated project across the tests of the suite, while each test makes its own
// ProjectExport through Export, writes it to Target and loads the file back to inspect it. Target
// is a single path for the whole suite, so a test has to load a written file before it exports
// again.
class RecalculatedProjectXml : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { project_ = new fixtures::RecalculatedProject; }
  static void TearDownTestSuite() {
    delete project_;
    project_ = nullptr;
  }

  // The project database is opened read-only because the sample behind project_ is shared with the
  // other tests. The fixed day keeps the goldens and the date expectations independent of the day
  // the tests run.
  static std::unique_ptr<xml_export::ProjectExport> Export(BidFormMode mode, bool new_standard = false) {
    auto project = std::make_unique<xml_export::ProjectExport>();
    project->job = xml_export::MakeExportContext(project_->root().string() + "/", mode);
    project->job.new_standard = new_standard;
    project->project_dir = project_->project_dir().string();
    project->project_db.open(project->project_dir + "/汇总库.DB", platform::db::OpenMode::kReadOnly);
    project->today = "2020-01-02";
    return project;
  }

 public:
  // Public because RecordIndicators, a free function outside the fixture, needs the path too.
  static std::string Target() { return project_->root().string() + "/out.xml"; }

 protected:
  static inline fixtures::RecalculatedProject* project_ = nullptr;
};

// What the indicator writer was given for one unit.
struct IndicatorCall {
  std::string unit_no;
  std::string quota_rule_name;
  std::string quota_library_no;
  std::string tax_method_suffix;
  bool unit_has_gf = false;
  std::string container;
  // Whether both the work and the summary database of the unit were open at the moment the writer
  // was called.
  bool databases_open = false;
  bool operator==(const IndicatorCall&) const = default;
};

// Puts a recorder in place of the indicator writer, exports, and returns the calls in the order
// they came. The recorder stays in the project's seams after this function returns, so it holds
// the list through a shared_ptr rather than a reference to a local.
std::vector<IndicatorCall> RecordIndicators(xml_export::ProjectExport& project) {
  auto calls = std::make_shared<std::vector<IndicatorCall>>();
  project.seams.write_indicators = [calls](const xml_export::ExportContext&, xml_export::UnitContext& unit,
                                           platform::xml::Node container, std::string_view) {
    // The container's name and the unit's values are copied during the call, so the record does
    // not depend on the unit context afterwards.
    calls->push_back({unit.unit_no, unit.quota_rule_name, unit.quota_library_no, unit.tax_method_suffix,
                      unit.unit_has_gf, std::string(container.Name()),
                      unit.work_db.is_open() && unit.summary_db.is_open()});
  };
  xml_export::WriteProjectXml(project, RecalculatedProjectXml::Target());
  return *calls;
}

// Expected values are rebuilt from the unit's own descriptor and the mapping, so a value carried
// over from the previous unit shows up as a difference.
TEST_F(RecalculatedProjectXml, EveryUnitGetsItsSectionsThenItsIndicatorBlockWithItsOwnValues) {
  struct Case {
    BidFormMode mode;
    bool filing;
    const char* container;
    // True only for the bid. Even there the flag is expected just for units whose folder holds
    // GxZb.Gf.
    bool unit_has_gf;
  };
  for (const Case c : {Case{BidFormMode::Bid, false, "指标分析2013", true},
                       Case{BidFormMode::ControlPrice, true, "指标分析", false},
                       Case{BidFormMode::Tender, false, "指标分析2013", false}}) {
    fixtures::ScriptedUi ui;
    auto project = Export(c.mode);
    project->filing = c.filing;
    const std::vector<IndicatorCall> calls = RecordIndicators(*project);

    platform::xml::Document written;
    ASSERT_TRUE(written.LoadFile(Target()));
    // The section names come first and the container last. Comparing whole lists makes a missing,
    // extra or misplaced element fail.
    std::vector<std::string> expected_children(xml_export::UnitSectionNames().begin(),
                                               xml_export::UnitSectionNames().end());
    expected_children.emplace_back(c.container);
    std::vector<platform::xml::Node> units;
    for (const auto& group : written.Root().Children("单项工程")) {
      for (const auto& unit : group.Children("单位工程")) units.push_back(unit);
    }
    // Both sizes are asserted before the loop, which indexes the two lists with the same i.
    ASSERT_EQ(units.size(), 4u);
    ASSERT_EQ(calls.size(), units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
      std::vector<std::string> children;
      for (const auto& child : units[i].Children()) children.emplace_back(child.Name());
      EXPECT_EQ(children, expected_children) << i;
      const std::string unit_dir = (project_->project_dir() / calls[i].unit_no).string();
      const IniSnapshot unit_ini(unit_dir + "/000.gc");
      const std::string rule = unit_ini.Read("工程档案", "定额规则");
      // The unit number is taken from the call itself, so this field cannot differ here; the other
      // fields are checked against the folder of that number. A rule without a mapping entry
      // expects the default 11010105.
      const IndicatorCall expected{calls[i].unit_no,
                                   rule,
                                   project->job.mapping.Read("消耗量标准名称与编号对照表", rule, "11010105"),
                                   "_一般计税法",
                                   c.unit_has_gf && platform::FileExists(unit_dir + "/GxZb.Gf"),
                                   c.container,
                                   true};
      EXPECT_EQ(calls[i], expected) << calls[i].unit_no;
      // With an empty rule on both sides the comparison above would pass without showing that a
      // rule was read.
      EXPECT_FALSE(rule.empty());
    }
    EXPECT_EQ(calls[0].unit_no, "51");
    // Reads as "if the case expects the flag, the first unit has it". Without this the bid case
    // would also pass if no unit folder held GxZb.Gf.
    EXPECT_TRUE(calls[0].unit_has_gf || !c.unit_has_gf);
    // front() is evaluated only when the check fails, that is, when there is a message to show.
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
  }
}

// The system's own indicator writer fills each unit's block with its family's elements, dated by the
// export's date when the descriptors leave a date empty.
TEST_F(RecalculatedProjectXml, TheDefaultIndicatorWriterFillsEachUnitsBlock) {
  fixtures::ScriptedUi ui;
  auto project = Export(BidFormMode::ControlPrice);
  xml_export::WriteProjectXml(*project, Target());
  platform::xml::Document written;
  ASSERT_TRUE(written.LoadFile(Target()));
  int units = 0;
  for (const auto& group : written.Root().Children("单项工程")) {
    for (const auto& unit : group.Children("单位工程")) {
      ++units;
      const auto block = unit.Child(std::string_view("指标分析2013"));
      ASSERT_FALSE(block.IsNull()) << units;
      ASSERT_GT(block.ChildCount(), 0u) << units;
      // The date is searched in the dump of the whole block, so it does not matter which element
      // or attribute carries it.
      EXPECT_NE(xml_export::CanonicalDump(block).find("2020-01-02"), std::string::npos) << units;
    }
  }
  EXPECT_EQ(units, 4);
  EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
}

// The written file without the units' children: root, headers, tree and unit attributes.
std::string ProjectLevelDump(const platform::xml::Document& document) {
  // The raw node is a handle into the same tree, so the removals below change the caller's
  // document although it is passed as const. Read anything needed from the units' children before
  // calling this.
  pugi::xml_node root = document.Root().raw();
  for (pugi::xml_node group : root.children("单项工程")) {
    for (pugi::xml_node unit : group.children("单位工程")) {
      while (unit.first_child()) unit.remove_child(unit.first_child());
    }
  }
  return xml_export::CanonicalDump(document.Root());
}

// The six cases pair each mode with the old and the new standard. CompareWithGolden is expected to
// give an empty text, so otherwise its result appears in the failure.
TEST_F(RecalculatedProjectXml, TheProjectLevelOfEachKindEqualsItsGolden) {
  struct Case {
    BidFormMode mode;
    bool new_standard;
    const char* golden;
  };
  for (const Case c : {Case{BidFormMode::Tender, false, "tender"}, Case{BidFormMode::Tender, true, "tender_new"},
                       Case{BidFormMode::Bid, false, "bid"}, Case{BidFormMode::Bid, true, "bid_new"},
                       Case{BidFormMode::ControlPrice, false, "control_price"},
                       Case{BidFormMode::ControlPrice, true, "control_price_new"}}) {
    fixtures::ScriptedUi ui;
    auto project = Export(c.mode, c.new_standard);
    xml_export::WriteProjectXml(*project, Target());
    platform::xml::Document document;
    ASSERT_TRUE(document.LoadFile(Target()));
    EXPECT_EQ(fixtures::CompareWithGolden(std::string("export_project/") + c.golden + ".txt",
                                          ProjectLevelDump(document)),
              "")
        << c.golden;
  }
}

// The bid price leaves out the safety fee and the statutory fees and taxes of the recalculated units.
TEST_F(RecalculatedProjectXml, TheBidPriceIsTheTotalLessSafetyAndStatutoryFees) {
  fixtures::ScriptedUi ui;
  auto project = Export(BidFormMode::Bid);
  xml_export::WriteProjectXml(*project, Target());
  platform::xml::Document document;
  ASSERT_TRUE(document.LoadFile(Target()));
  const platform::xml::Node bid = document.Root().Child("投标信息");
  ASSERT_FALSE(bid.IsNull());
  const std::string summary = (project_->project_dir() / "汇总库.DB").string();
  // The column name is quoted because one of them contains the mark "、". total() gives 0.0 rather
  // than NULL when no row matches, so std::stod still gets a number.
  auto units_total = [&](const char* column) {
    return std::stod(dbtest::Sql(summary, std::string("SELECT total(\"") + column + "\") FROM 项目_工程汇总 WHERE Mark='定额'"));
  };
  const double total = std::stod(std::string(bid.AttributeValue("投标总价")));
  const double safety = units_total("安全文明施工费");
  const double statutory_and_tax = units_total("规费、税金计价合计");
  EXPECT_NEAR(total, units_total("工程造价"), 0.005);
  // With both deductions above zero, a bid price that merely repeated the total would fail the
  // last check.
  EXPECT_GT(safety, 0);
  EXPECT_GT(statutory_and_tax, 0);
  EXPECT_NEAR(std::stod(std::string(bid.AttributeValue("投标报价"))), total - safety - statutory_and_tax, 0.005);
}

}  // namespace
