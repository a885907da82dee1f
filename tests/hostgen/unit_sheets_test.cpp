// The units' overview-and-features sheets of the host stand-in: one sheet per unit of a kind that has
// one, every cell the mapping names filled, the unit's kind in the project tree, and a change of kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/ini_snapshot.h"
#include "export/project_features.h"
#include "export/sheet_table.h"
#include "fixtures/db_test_support.h"
#include "fixtures/recalculated_project.h"
#include "fixtures/scripted_ui.h"
#include "hostgen/host_recalc.h"
#include "platform/cell.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

struct UnitKind {
  const char* folder;
  const char* kind;
};
const UnitKind kUnits[] = {{"51", "建筑2013"}, {"52", "安装2015"}, {"61", "市政2014"}, {"62", "园林2013"}};

// The names of the unit's 编制表 rows, joined by "|".
std::string SheetNames(const fixtures::RecalculatedProject& project, const std::string& folder) {
  return dbtest::Sql((project.unit_dir(folder) / "工程库.DB").string(), "SELECT 名称 FROM 编制表 ORDER BY Sort");
}

TEST(HostUnitSheets, EachUnitHasOneSheetOfItsKindWithEveryMappedCellFilled) {
  fixtures::RecalculatedProject project;
  std::vector<std::string> rules;
  for (const UnitKind& unit : kUnits) rules.push_back(unit.kind);
  hostgen::WriteHostRecalculation(project.project_dir(), {rules});
  const IniSnapshot mapping((project.root() / "集成工具" / "GxZb.QnSys").string());
  for (const UnitKind& unit : kUnits) {
    SCOPED_TRACE(unit.kind);
    const xml_export::FeatureSheetKind* kind = xml_export::FeatureSheetKindOf(unit.kind);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(dbtest::Sql((project.project_dir() / "汇总库.DB").string(),
                          std::string("SELECT 工程类型 FROM 项目_工程项目 WHERE 工程号='") + unit.folder + "'"),
              unit.kind);
    ASSERT_EQ(SheetNames(project, unit.folder), kind->row_name);

    std::vector<xml_export::SheetRow> rows;
    fixtures::ScriptedUi ui;
    ASSERT_EQ(xml_export::ReadSheetTable(platform::PathText(project.unit_dir(unit.folder) / "工程库.DB"), rows),
              xml_export::SheetTableRead::kRead);
    platform::cell::SheetDocument sheet;
    ASSERT_TRUE(xml_export::OpenSheet(rows.at(0), sheet));
    const std::string sheet_name(kind->sheet_name);
    int placeholders = 0;
    for (const std::string& section : {sheet_name + "_概况", sheet_name}) {
      const auto lines = mapping.Entries(section);
      EXPECT_FALSE(lines.empty()) << section;
      for (const auto& [key, position] : lines) {
        const auto cell = xml_export::ParseLenientCellPosition(position);
        ASSERT_TRUE(cell) << section << " " << key << "=" << position;
        const std::string text = sheet.GetCellString(cell->first, cell->second, 0);
        EXPECT_FALSE(text.empty()) << section << " " << key;
        EXPECT_EQ(sheet.GetCellString(1, cell->second, 0), key);  // the label beside it
        if (text.front() == '%') ++placeholders;
      }
    }
    EXPECT_GT(placeholders, 0);
  }
}

TEST(HostUnitSheets, AUnitWhoseKindChangesShowsOnlyTheSheetOfItsNewKind) {
  fixtures::RecalculatedProject project;
  EXPECT_EQ(SheetNames(project, "51"), "土建工程概况和特征表");
  hostgen::WriteHostRecalculation(project.project_dir(), {{"安装2008", "拆除2011"}});
  EXPECT_EQ(SheetNames(project, "51"), "安装工程概况和特征表");
  EXPECT_EQ(SheetNames(project, "52"), "土建工程概况和特征表");  // a kind without a sheet: left as it was
}

}  // namespace
