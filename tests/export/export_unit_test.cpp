// A unit of an imported control-price sample exported as each kind of file: the sections compared with
// their goldens, and the kdxml command's outcome.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "exports/exports.h"
#include "export/export_context.h"
#include "export/unit_sections.h"
#include "export/xml_elements.h"
#include "fixtures/host_installation.h"
#include "fixtures/project_digest.h"
#include "fixtures/sample_file.h"
#include "fixtures/scratch_folder.h"
#include "fixtures/scripted_ui.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

// A host installation with the control-price sample imported as project CP1, made once per test
// program and only read by the tests.
class ImportedProject : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new fixtures::ScratchFolder;
    fixtures::MakeHostInstallation(root_->path());
    hostgen::SampleOptions options;
    options.kind = hostgen::SampleKind::kControlPrice;
    options.units = 1;
    const auto file = fixtures::WriteSample(root_->path() / "控制价.gxtb", options);
    fixtures::ScriptedUi ui;
    const std::string root_text = platform::Utf8ToCp936(root_->text() + "/");
    const std::string file_text = platform::Utf8ToCp936(file.string());
    const std::string project_text = platform::Utf8ToCp936((root_->path() / "用户文件" / "CP1").string());
    ASSERT_EQ(Zj_XmlTb(0, root_text.c_str(), file_text.c_str(), project_text.c_str()), 1);
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }

  static std::string RootFolder() { return root_->text() + "/"; }
  // The sample's one unit folder.
  static std::string UnitName() {
    for (const auto& entry : fs::directory_iterator(root_->path() / "用户文件" / "CP1")) {
      if (entry.is_directory()) return entry.path().filename().string();
    }
    return {};
  }
  static std::string UnitDir() { return root_->text() + "/用户文件/CP1/" + UnitName(); }

  static platform::xml::Document Export(BidFormMode mode) {
    const auto job = xml_export::MakeExportContext(RootFolder(), mode);
    platform::xml::Document document;
    EXPECT_TRUE(xml_export::ExportUnitDocument(job, UnitDir(), document));
    return document;
  }

  static inline fixtures::ScratchFolder* root_ = nullptr;
};

TEST_F(ImportedProject, EachKindWritesTheElevenSectionsAsTheirGoldensHoldThem) {
  struct Case {
    BidFormMode mode;
    const char* folder;
  };
  for (const Case c : {Case{BidFormMode::Bid, "bid"}, Case{BidFormMode::Tender, "tender"},
                       Case{BidFormMode::ControlPrice, "control_price"}}) {
    fixtures::ScriptedUi ui;
    const platform::xml::Document document = Export(c.mode);
    const auto sections = document.Root().Children();
    ASSERT_EQ(sections.size(), xml_export::UnitSectionNames().size()) << c.folder;
    for (std::size_t i = 0; i < sections.size(); ++i) {
      EXPECT_EQ(sections[i].Name(), xml_export::UnitSectionNames()[i]);
      const std::string golden = std::string("export_unit/") + c.folder + "/" + (i < 9 ? "0" : "") +
                                 std::to_string(i + 1) + "_" + std::string(sections[i].Name()) + ".txt";
      EXPECT_EQ(fixtures::CompareWithGolden(golden, xml_export::CanonicalDump(sections[i])), "");
    }
    EXPECT_TRUE(ui.Messages().empty()) << c.folder << ": " << ui.Messages().front();
  }
}

TEST_F(ImportedProject, BidAndControlPriceListTheUnitsFeeStandards) {
  for (BidFormMode mode : {BidFormMode::Bid, BidFormMode::ControlPrice}) {
    fixtures::ScriptedUi ui;
    const platform::xml::Document document = Export(mode);
    const auto fee_standards = document.Root().Child("取费标准").Children();
    ASSERT_FALSE(fee_standards.empty());
    for (const auto& fee_standard : fee_standards) {
      EXPECT_NE(fee_standard.AttributeValue("取费标准ID"), "0");
      EXPECT_FALSE(fee_standard.AttributeValue("取费标准名称").empty());
      EXPECT_FALSE(fee_standard.AttributeValue("定额库号").empty());
    }
  }
}

TEST_F(ImportedProject, TheCommandPrintsTheUnitAndRefusesWhatIsNotThere) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  const Case cases[] = {
      {{"export-unit", "CP1", UnitName(), "--kind", "control-price"}, 0},
      {{"export-unit", "CP1", UnitName(), "--new-standard", "--skip-zero-measures"}, 0},
      {{"export-unit", "CP1", "99"}, 1},                      // no such unit: its databases cannot be opened
      {{"export-unit", "CP1", UnitName(), "--kind", "x"}, 2},  // usage errors
      {{"export-unit", "CP1", "../CP1"}, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"--root", root_->text()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(fixtures::RunKdxml(arguments), c.status) << c.arguments.back();
  }
}

}  // namespace
