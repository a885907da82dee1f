/*
 * Checks the text format of cell sheets from memory to disk and back. The first test fills a
 * document, saves it, opens the file in a second document and compares labels, cells and the whole
 * blob. The others cover what must be refused: positions or sheets outside the document, writes
 * after closing, files that cannot be parsed, and malformed position texts. Sheets count from 0,
 * cell positions from 1.
 */
#include "platform/cell.h"

#include <gtest/gtest.h>

#include "fixtures/scratch_folder.h"

namespace cell = platform::cell;

namespace {

TEST(SheetTest, WrittenReopenedAndReadBack) {
  fixtures::ScratchFolder folder;
  cell::SheetDocument document = cell::SheetDocument::New({"编制说明", "特征\\表"});
  // A real line break and a typed backslash followed by n must stay distinct after saving, so the
  // format has to escape both.
  ASSERT_TRUE(document.SetCellString(3, 5, 0, "第一行\r\n第二行 \\n 不是换行"));
  ASSERT_TRUE(document.SetCellString(1, 1, 1, "甲"));
  ASSERT_TRUE(document.SetCellString(1, 1, 1, ""));  // emptied
  ASSERT_TRUE(document.SetCellString(12, 300, 1, " 乙 "));
  ASSERT_TRUE(document.SaveFile(folder / "sw.cll"));

  cell::SheetDocument reopened;
  std::string reason;
  ASSERT_TRUE(reopened.OpenFile(folder / "sw.cll", &reason)) << reason;
  EXPECT_EQ(reopened.SheetCount(), 2);
  EXPECT_EQ(reopened.SheetLabel(1), "特征\\表");
  EXPECT_EQ(reopened.GetCellString(3, 5, 0), "第一行\r\n第二行 \\n 不是换行");
  // The swapped position must be empty, which catches an exchange of the two coordinates.
  EXPECT_EQ(reopened.GetCellString(5, 3, 0), "");
  EXPECT_EQ(reopened.GetCellString(1, 1, 1), "");
  EXPECT_EQ(reopened.GetCellString(12, 300, 1), " 乙 ");
  EXPECT_EQ(reopened.ToBlob(), document.ToBlob());
}

TEST(SheetTest, OutsideTheDocumentReadsEmptyAndRefusesWrites) {
  cell::SheetDocument document = cell::SheetDocument::New();
  EXPECT_EQ(document.SheetLabel(1), "");
  EXPECT_EQ(document.GetCellString(1, 1, 7), "");
  EXPECT_FALSE(document.SetCellString(0, 1, 0, "x"));
  EXPECT_FALSE(document.SetCellString(1, 1, 1, "x"));
  document.Close();
  EXPECT_FALSE(document.SetCellString(1, 1, 0, "x"));
  EXPECT_EQ(document.SheetCount(), 0);
}

TEST(SheetTest, ForeignBlobIsRefusedAndNeverOverwritten) {
  fixtures::ScratchFolder folder;
  const std::string foreign("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 binary sheet\n", 22);
  const std::string broken = std::string(cell::kMagicLine) + "\nsheet a\ncell x:1 t\n";
  // B1 cannot begin a UTF-8 sequence, so this fails on its encoding although its position 1:1 is
  // well formed.
  const std::string not_utf8 = std::string(cell::kMagicLine) + "\nsheet a\ncell 1:1 \xB1\xE0\xD6\xC6\n";
  for (const std::string& bytes :
       {foreign, broken, not_utf8, std::string(), std::string(cell::kMagicLine) + "\n"}) {
    fixtures::WriteFile(folder.path() / "sw.cll", bytes);
    // Opening into a new document, not a default one, shows that a failed open also leaves nothing
    // writable behind.
    cell::SheetDocument document = cell::SheetDocument::New();
    std::string reason;
    EXPECT_FALSE(document.OpenFile(folder / "sw.cll", &reason));
    EXPECT_FALSE(reason.empty());
    // A caller that goes on regardless cannot write over the file.
    EXPECT_FALSE(document.SetCellString(1, 1, 0, "x"));
    EXPECT_FALSE(document.SaveFile(folder / "sw.cll"));
    EXPECT_EQ(fixtures::ReadFile(folder.path() / "sw.cll"), bytes);
  }
}

TEST(SheetTest, CellPositions) {
  struct Case {
    const char* text;
    std::optional<std::pair<int, int>> expected;
  };
  // The whole text must match: 12:300 gives 12 and 300, but a leading blank, a zero or a missing
  // half gives no value.
  const Case cases[] = {
      {"3:5", std::pair{3, 5}}, {"12:300", std::pair{12, 300}}, {"0:1", std::nullopt}, {"3", std::nullopt},
      {"3:", std::nullopt},     {" 3:5", std::nullopt},         {"a:1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(cell::ParseCellPosition(c.text), c.expected) << c.text;
}

}  // namespace
