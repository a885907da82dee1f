// The notes sheet of a project: the notes check, 项目其他信息 with the joined notes and the
// certificate numbers of the units' kinds, and the notes cell of the mapping file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "export/preparation_notes.h"
#include "export/project_fixture.h"
#include "export/project_other_info.h"
#include "export/sheet_rows.h"
#include "export/sheet_table.h"
#include "fixtures/scripted_ui.h"
#include "platform/xml.h"

namespace {

using export_test::AddSheetRow;
using export_test::SheetBlob;
using export_test::SheetCell;

// A project with a mapping file naming the notes cell 2:3 and an empty project summary.
class NotesProject {
 public:
  // The position 2:3 has to agree with the cell that NotesRow fills; with another position the
  // notes would not be found there.
  NotesProject() {
    fixture.Mapping("编制说明", "编制说明", "2:3");
    fixture.SummaryRows({});
  }

  // Only the path: the file comes into being with the first sheet row, and one test relies on its
  // absence until then.
  std::string WorkDb() const { return fixture.ProjectDir() + "/工程库.DB"; }
  // A notes row whose sheets have these labels and notes cells (2:3).
  void NotesRow(const std::vector<std::pair<std::string, std::string>>& sheets, std::string name = " 编制说明 ") {
    std::vector<std::string> labels;
    std::vector<SheetCell> cells;
    for (const auto& [label, text] : sheets) {
      // The number of labels so far is the index of this sheet, 0 for the first, so the label may
      // only be added after both cells. The title in cell 1:1 would show up in the text if more
      // than the notes cell were read.
      cells.push_back({static_cast<int>(labels.size()), 2, 3, text});
      cells.push_back({static_cast<int>(labels.size()), 1, 1, "标题"});
      labels.push_back(label);
    }
    // The default name has blanks around it, so the tests that use it also need the row's name to
    // be trimmed before it is compared.
    AddSheetRow(WorkDb(), name, SheetBlob(labels, cells));
  }
  // Rows of 项目_工程项目 with these kinds, in Sort order.
  void UnitKinds(const std::vector<std::string>& kinds) {
    std::vector<export_test::TreeRow> rows;
    for (const std::string& kind : kinds) rows.push_back({"", "", kind});
    fixture.TreeRows(rows);
  }
  // A false ran means the check could not be carried out and the export stops; a text in report
  // means it ran and found something.
  xml_export::CheckResult Check() const { return xml_export::CheckPreparationNotes(*fixture.Export(BidFormMode::Bid)); }
  // The 项目其他信息 rows as "name=value" lines.
  std::vector<std::string> OtherInfo() const {
    // Writes the rows into an element of a new document and reads them back in order. The notes
    // come first, which is why the tests look at front().
    auto project = fixture.Export(BidFormMode::Bid);
    auto document = platform::xml::Document::New();
    platform::xml::Node element = document.SetRoot("项目其他信息");
    xml_export::WriteProjectOtherInfo(*project, element);
    std::vector<std::string> rows;
    for (const platform::xml::Node& row : element.Children()) {
      const auto attributes = row.Attributes();
      EXPECT_EQ(attributes.size(), 2u);
      EXPECT_EQ(attributes[0].first, "属性名称");
      rows.push_back(std::string(row.AttributeValue("属性名称")) + "=" + std::string(row.AttributeValue("属性值")));
    }
    return rows;
  }

  export_test::ProjectFixture fixture;
};

TEST(PreparationNotes, TheCheckReadsSheetZeroAndTheTextJoinsEverySheetButTheVariables) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::pair<std::string, std::string>>> rows;  // notes rows, their sheets
    const char* report;
    const char* text;
  };
  // The separator \n\r is added once there is text, even before an empty cell: A, an empty cell
  // and C give "A\n\r\n\rC", while an empty first sheet leaves just "B". In the last case the
  // check reads X from the variables sheet, as that is sheet 0, and passes, though X never gets
  // into the text.
  const Case cases[] = {
      {"cover, variables, notes", {{{"封面", "A"}, {"变量页", "X"}, {"说明", "B"}}}, "", "A\n\rB"},
      {"empty first sheet", {{{"封面", ""}, {"变量页", "X"}, {"说明", "B"}}}, "编制说明为空！", "B"},
      {"blanks and line breaks only", {{{"封面", " \r\n "}}}, "编制说明为空！", " \r\n "},
      {"an empty cell after the first text", {{{"封面", "A"}, {"说明", ""}}}, "", "A\n\r"},
      {"two notes rows: the last one's sheet 0 counts",
       {{{"封面", "A"}}, {{"封面", ""}, {"说明", "C"}}}, "编制说明为空！", "A\n\r\n\rC"},
      {"a variables sheet first", {{{"变量页", "X"}, {"封面", "A"}}}, "", "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NotesProject test;
    for (const auto& sheets : c.rows) test.NotesRow(sheets);
    fixtures::ScriptedUi ui;
    const xml_export::CheckResult result = test.Check();
    EXPECT_TRUE(result.ran);
    EXPECT_EQ(result.report, c.report);
    EXPECT_EQ(test.OtherInfo().front(), std::string("编制说明=") + c.text);
  }
}

TEST(PreparationNotes, NoNotesRowOrNoSheetTableIsMissingNotes) {
  NotesProject project;
  fixtures::ScriptedUi ui;
  EXPECT_EQ(project.Check().report, "编制说明为空！");  // no 工程库.DB: none is created
  EXPECT_FALSE(std::filesystem::exists(project.WorkDb()));
  // Now the database and its sheet table exist, but the only row has another name, so the notes
  // are still missing.
  AddSheetRow(project.WorkDb(), "封面", SheetBlob({"封面"}, {{0, 2, 3, "A"}}));
  EXPECT_EQ(project.Check().report, "编制说明为空！");
  EXPECT_EQ(project.OtherInfo().front(), "编制说明=");
}

TEST(PreparationNotes, AnUnreadableSheetIsShownAndStopsTheExport) {
  NotesProject project;
  // No sheet table can be read from these bytes. Unlike empty notes, which give a report with ran
  // true, this ends with ran false and a message.
  AddSheetRow(project.WorkDb(), "编制说明", std::string("\xD0\xCF\x11\xE0 not ours"));
  fixtures::ScriptedUi ui;
  const xml_export::CheckResult result = project.Check();
  EXPECT_FALSE(result.ran);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"编制说明无法读取！"});
}

TEST(PreparationNotes, ANotesCellThatNamesNoCellIsAMappingError) {
  NotesProject project;
  project.NotesRow({{"封面", "A"}});
  // No colon, nothing before or after it, an empty text, a row 0 and a column that is no number:
  // each must be refused, and the 0 shows that counting starts at 1.
  for (const char* position : {"4", ":4", "4:", "", "0:3", "2:x"}) {
    SCOPED_TRACE(position);
    project.fixture.Mapping("编制说明", "编制说明", position);
    // A new script per position, so that the count of one message below starts from zero.
    fixtures::ScriptedUi ui;
    EXPECT_FALSE(project.Check().ran);
    ASSERT_EQ(ui.Messages().size(), 1u);
    // The blank after the position is part of the search, so that "4" isn't also found in a
    // message about "4:".
    EXPECT_NE(ui.Messages()[0].find("[编制说明] 编制说明=" + std::string(position) + " "), std::string::npos)
        << ui.Messages()[0];
    // The same bad position is shown as a message by the check but thrown as an error by the
    // writer.
    EXPECT_THROW(project.OtherInfo(), xml_export::MappingCellError);
  }
}

TEST(PreparationNotes, TheNotesTextSurvivesTheSavedFileByteForByte) {
  NotesProject notes;
  notes.NotesRow({{"封面", "A"}, {"说明", "B"}});
  auto project = notes.fixture.Export(BidFormMode::Bid);
  auto document = platform::xml::Document::New();
  // An XML parser turns a plain line break inside an attribute value into a blank. The \n\r of the
  // joined notes only comes back if it was saved as character references, which the reading below
  // proves.
  xml_export::WriteProjectOtherInfo(*project, document.SetRoot("建设项目").AddChild("项目其他信息"));
  const std::string file = notes.fixture.root_folder() + "notes.xml";
  ASSERT_TRUE(document.SaveFile(file));
  platform::xml::Document read;
  ASSERT_TRUE(read.LoadFile(file));
  EXPECT_EQ(read.Root().Child("项目其他信息").Child(0).AttributeValue("属性值"), "A\n\rB");
}

TEST(PreparationNotes, CertificateNumbersFollowTheUnitKinds) {
  struct Case {
    const char* configured;
    std::vector<std::string> kinds;
    const char* expected;
  };
  // In the first case 建筑2013 gives A and 安装2008 gives B, the second 建筑2013 adds nothing as A is
  // already in the text, and 市政2014 has no entry and takes the default C. Without a default it
  // adds an empty number, so only the separator is left: "A*B*".
  const Case cases[] = {
      {"建筑2013=A|安装2008=B|默认=C", {"建筑2013", "安装2008", "建筑2013", "市政2014"}, "A*B*C"},
      {"建筑2013=A|安装2008=B", {"建筑2013", "安装2008", "建筑2013", "市政2014"}, "A*B*"},
      {"建筑2013=A|默认=C", {"建筑"}, "C"},  // a kind inside another entry's name takes the default
      {"建筑2013=12|安装2008=1", {"建筑2013", "安装2008"}, "12"},  // 1 is inside 12
      {"建筑2013=A", {" 建筑2013 ", "", "  "}, "A"},             // trimmed; rows without a kind skipped
      {"建筑2013=A", {"建筑2013", "市政2014", "园林2013"}, "A**"},  // an empty number is never found
      {"默认=", {"市政2014", "园林2013"}, ""},                     // ... nor added to an empty text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configured);
    NotesProject test;
    test.UnitKinds(c.kinds);
    auto project = test.fixture.Export(BidFormMode::Bid);
    EXPECT_EQ(xml_export::CertificateNumbers(project->project_db, c.configured), c.expected);
  }
  // Without the table of units there are no kinds, so not even the default number is written.
  NotesProject bare;  // no 项目_工程项目
  auto project = bare.fixture.Export(BidFormMode::Bid);
  EXPECT_EQ(xml_export::CertificateNumbers(project->project_db, "默认=C"), "");
}

TEST(PreparationNotes, SoftwareLinesFollowTheNotesInFileOrder) {
  NotesProject project;
  // The order of these entries is the order of the rows in the result. The name and the version
  // are copied as configured, while 软件测评合格编号 is worked out from the kinds of the units.
  project.fixture.Mapping("软件版本信息", "软件名称", "X");
  project.fixture.Mapping("软件版本信息", "软件测评合格编号", "建筑2013=A|安装2008=B|默认=C");
  project.fixture.Mapping("软件版本信息", "软件版本号", "1.0");
  project.UnitKinds({"建筑2013", "安装2008", "建筑2013", "市政2014"});
  project.NotesRow({{"封面", "N"}});
  fixtures::ScriptedUi ui;
  EXPECT_EQ(project.OtherInfo(), (std::vector<std::string>{"编制说明=N", "软件名称=X", "软件测评合格编号=A*B*C",
                                                   "软件版本号=1.0"}));
}

}  // namespace
