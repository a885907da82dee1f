// The units' overview-and-features sheets of the host stand-in: one sheet per unit of a kind that has
// one, every cell the mapping names filled, the unit's kind in the project tree, a change of kind, and
// the typed values of the building, municipal road and landscaping sheets in the indicator block.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/ini_snapshot.h"
#include "export/project_export.h"
#include "export/project_features.h"
#include "export/sheet_table.h"
#include "fixtures/db_test_support.h"
#include "fixtures/host_installation.h"
#include "fixtures/recalculated_project.h"
#include "fixtures/scripted_ui.h"
#include "hostgen/recalc/host_recalc.h"
#include "platform/cell.h"
#include "platform/shared_folders/paths.h"
#include "unitdata/unit_data.h"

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

// The value of an attribute of the first element of that name in XML text; "(missing)" without one.
std::string AttributeOf(const std::string& xml, const std::string& element, const std::string& attribute) {
  const auto start = xml.find("<" + element + " ");
  if (start == std::string::npos) return "(missing)";
  const std::string opening = " " + attribute + "=\"";
  const auto at = xml.find(opening, start);
  if (at == std::string::npos || at > xml.find('>', start)) return "(missing)";
  const auto value = at + opening.size();
  return xml.substr(value, xml.find('"', value) - value);
}

// The indicator blocks of the project's units (`kdxml indicators --filing`) after the refresh before an
// export has read the units' sheets into their 000.GC.
std::string RefreshedIndicatorBlocks(const fixtures::RecalculatedProject& project) {
  {
    xml_export::ProjectExport export_project;
    export_project.job = xml_export::MakeExportContext(platform::PathText(project.root()) + "/", BidFormMode::ControlPrice);
    export_project.project_dir = platform::PathText(project.project_dir());
    export_project.project_db.open(export_project.project_dir + "/汇总库.DB");
    fixtures::ScriptedUi ui;
    EXPECT_EQ(xml_export::RefreshProjectFeatures(export_project).report, "");
  }
  fixtures::KdxmlIo io;
  io.output = project.root() / "indicators.xml";
  EXPECT_EQ(fixtures::RunKdxml({"--root", project.root().string(), "indicators", "CP1", "--filing"}, io), 0);
  return fixtures::ReadFile(io.output);
}

// What a user typed into a municipal road or landscaping sheet reaches the unit's indicator block: the
// refresh before an export reads the sheet into 000.GC, the family writers read the keys with their
// units ("总长(公里)", "享、廊建筑面积(m2)") and the texts no archive key stands for.
TEST(HostUnitSheets, MunicipalAndLandscapingSheetsReachTheIndicatorBlock) {
  fixtures::RecalculatedProject project;
  hostgen::WriteHostRecalculation(project.project_dir(), {{"市政2007", "市政2014", "园林2013"}});
  const std::string xml = RefreshedIndicatorBlocks(project);
  struct Case {
    const char* element;
    const char* attribute;
    const char* value;
  };
  const Case cases[] = {
      {"市政工程特征", "总长", "1.25"},
      {"市政工程特征", "道路结构层", "4cm细粒式沥青砼+6cm中粒式沥青砼+36cm水泥稳定碎石"},
      {"市政工程概况", "联系人", "李建国"},
      {"市政工程概况", "材料价格来源", "《广西建设工程造价信息》南宁市2024年第2期"},
      {"市政工程特征_2014", "路幅宽度", "24"},
      {"市政工程特征_2014", "排水管道", "HDPE双壁波纹管DN400～DN800"},
      {"园林工程特征", "种植面积", "12500"},
      {"园林工程特征", "亭廊建筑面积", "120"},
      {"园林工程特征", "主要乔木品种", "小叶榕、香樟、桂花"},
  };
  for (const Case& c : cases) EXPECT_EQ(AttributeOf(xml, c.element, c.attribute), c.value) << c.element << " " << c.attribute;
}

// A building's sheet shows the features of the sample's school building, its area above ground that of
// the unit (3260.50 in the first unit), and the installation sheet the same building's height.
TEST(HostUnitSheets, BuildingFeaturesAgreeWithTheUnitsArea) {
  fixtures::RecalculatedProject project;
  hostgen::WriteHostRecalculation(project.project_dir(), {{"建筑2013", "安装2015"}});
  const std::string area = "3260.50";
  ASSERT_EQ(IniSnapshot((project.unit_dir("51") / "000.GC").string()).Read("工程档案", "建筑面积"), area + "㎡");
  const std::string xml = RefreshedIndicatorBlocks(project);
  const std::pair<const char*, std::string> building[] = {
      {"地上建筑面积", area}, {"地下建筑面积", "0"}, {"地上层数", "5"},    {"地下层数", "0"},
      {"檐口高度", "19.80"},  {"地下室层高", "0"},   {"首层层高", "4.20"}, {"标准层层高", "3.90"},
  };
  for (const auto& [attribute, value] : building)
    EXPECT_EQ(AttributeOf(xml, "土建工程特征", attribute), value) << attribute;
  EXPECT_EQ(AttributeOf(xml, "安装工程特征", "建筑高度"), "19.80");
}

}  // namespace
