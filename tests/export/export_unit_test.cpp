// A unit of an imported and recalculated control-price sample exported as each kind of file: the
// sections compared with their goldens, and the kdxml command's outcome.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unitdata/unit_data.h"
#include "export/unit_sections.h"
#include "export/xml_elements.h"
#include "fixtures/host_installation.h"
#include "fixtures/project_digest.h"
#include "fixtures/recalculated_project.h"
#include "fixtures/scripted_ui.h"

namespace {

// The control-price sample imported as project CP1 and recalculated by the host stand-in, made once per
// test program and only read by the tests. Its unit 61 carries every kind of row the writers read.
class RecalculatedUnit : public ::testing::Test {
 protected:
  // GoogleTest runs this once before the first test of the suite, so one import and recalculation
  // serves them all.
  static void SetUpTestSuite() { project_ = new fixtures::RecalculatedProject; }
  static void TearDownTestSuite() {
    delete project_;
    project_ = nullptr;
  }

  static std::string RootFolder() { return project_->root().string() + "/"; }
  static std::string UnitName() { return "61"; }
  static std::string UnitDir() { return project_->unit_dir(UnitName()).string(); }

  // Each call builds its own context, so two exports differ only in the mode. The result is
  // checked with EXPECT because ASSERT does not compile in a function that returns a value; after
  // a failed export the caller still gets the document as it stands.
  static platform::xml::Document Export(BidFormMode mode) {
    const auto job = xml_export::MakeExportContext(RootFolder(), mode);
    platform::xml::Document document;
    EXPECT_TRUE(xml_export::ExportUnitDocument(job, UnitDir(), document).Succeeded());
    return document;
  }

  static inline fixtures::RecalculatedProject* project_ = nullptr;
};

TEST_F(RecalculatedUnit, EachKindWritesTheElevenSectionsAsTheirGoldensHoldThem) {
  struct Case {
    BidFormMode mode;
    const char* folder;
  };
  for (const Case c : {Case{BidFormMode::Bid, "bid"}, Case{BidFormMode::Tender, "tender"},
                       Case{BidFormMode::ControlPrice, "control_price"}}) {
    // Declared before the export so that it is in place when the writers run, and anew for each
    // kind so that one kind's messages do not count against the next.
    fixtures::ScriptedUi ui;
    const platform::xml::Document document = Export(c.mode);
    const auto sections = document.Root().Children();
    // The loop indexes the list of names by section position, so a surplus section would read past
    // its end. A mismatch also ends the test for the kinds still to come.
    ASSERT_EQ(sections.size(), xml_export::UnitSectionNames().size()) << c.folder;
    for (std::size_t i = 0; i < sections.size(); ++i) {
      EXPECT_EQ(sections[i].Name(), xml_export::UnitSectionNames()[i]);
      // File names count from one in two digits: index 0 gives 01_, index 8 gives 09_ and index 9
      // gives 10_.
      const std::string golden = std::string("export_unit/") + c.folder + "/" + (i < 9 ? "0" : "") +
                                 std::to_string(i + 1) + "_" + std::string(sections[i].Name()) + ".txt";
      EXPECT_EQ(fixtures::CompareWithGolden(golden, xml_export::CanonicalDump(sections[i])), "");
    }
    // The failure text is built only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(ui.Messages().empty()) << c.folder << ": " << ui.Messages().front();
  }
}

TEST_F(RecalculatedUnit, BidAndControlPriceListTheUnitsFeeStandards) {
  for (BidFormMode mode : {BidFormMode::Bid, BidFormMode::ControlPrice}) {
    fixtures::ScriptedUi ui;
    const platform::xml::Document document = Export(mode);
    const auto fee_standards = document.Root().Child("取费标准").Children();
    // Without this, an empty section would pass because the loop would check nothing.
    ASSERT_FALSE(fee_standards.empty());
    for (const auto& fee_standard : fee_standards) {
      EXPECT_NE(fee_standard.AttributeValue("取费标准ID"), "0");
      EXPECT_FALSE(fee_standard.AttributeValue("取费标准名称").empty());
      EXPECT_FALSE(fee_standard.AttributeValue("定额库号").empty());
    }
  }
}

TEST_F(RecalculatedUnit, TheCommandPrintsTheUnitAndRefusesWhatIsNotThere) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  // A well-formed request that fails while running ends in 1; one whose arguments are rejected
  // ends in 2.
  const Case cases[] = {
      {{"export-unit", "CP1", UnitName(), "--kind", "control-price"}, 0},
      {{"export-unit", "CP1", UnitName(), "--new-standard", "--skip-zero-measures"}, 0},
      {{"export-unit", "CP1", "99"}, 1},                      // no such unit: its databases cannot be opened
      {{"export-unit", "CP1", UnitName(), "--kind", "x"}, 2},  // usage errors
      {{"export-unit", "CP1", "../CP1"}, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"--root", project_->root().string()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    // The last argument differs in each row, so it tells which case failed.
    EXPECT_EQ(fixtures::RunKdxml(arguments), c.status) << c.arguments.back();
  }
}

}  // namespace
