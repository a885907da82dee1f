/*
 * Builds a program folder with the project P1 inside a scratch folder and runs one section writer
 * on one of its units. The setup calls share no state but the files: each puts INI keys or SQL
 * rows into a unit's folder and closes its connection on return. Job and Write then work from that
 * folder, so a test does its setup before it calls them.
 */
#include "export/unit_fixture.h"

#include <filesystem>

#include "common/ini.h"
#include "export/fee_standards.h"
#include "export/unit_sections.h"
#include "export/xml_elements.h"
#include "platform/db/connection.h"

namespace export_test {

// scratch_ is declared before root_folder_ in the class, so its path is ready here. The closing
// slash lets the other methods append relative names directly.
UnitFixture::UnitFixture() : root_folder_(scratch_.text() + "/") {
  std::filesystem::create_directories(scratch_.path() / "集成工具");
  std::filesystem::create_directories(scratch_.path() / "用户文件" / "P1");
}

// Makes the folder on each call if it is missing, so a caller can open a file in it at once. That
// holds for Write too, although it is const.
std::string UnitFixture::UnitDir(std::string_view unit) const {
  const std::string dir = root_folder_ + "用户文件/P1/" + std::string(unit);
  std::filesystem::create_directories(dir);
  return dir;
}

void UnitFixture::Mapping(std::string_view section, std::string_view key, std::string_view value) {
  IniWriteString(root_folder_ + "集成工具/GxZb.QnSys", section, key, value);
}

void UnitFixture::UnitIni(std::string_view section, std::string_view key, std::string_view value,
                          std::string_view unit) {
  IniWriteString(UnitDir(unit) + "/000.gc", section, key, value);
}

void UnitFixture::FeeList(std::string_view id, std::string_view value, std::string_view unit) {
  IniWriteString(UnitDir(unit) + "/GxZb.Gf", "取费标准", id, value);
}

// The INI line leads from the key to the table's name, and the table holds the total in its one
// row 合计. CREATE TABLE has no IF NOT EXISTS here, so a table name serves once per unit.
void UnitFixture::FeeTable(std::string_view key, std::string_view table, double total, std::string_view unit) {
  UnitIni("专业工程取费表", key, table, unit);
  platform::db::Connection connection;
  connection.open(UnitDir(unit) + "/工程库.DB");
  // An identifier can't be a bound parameter, so the name is quoted into the SQL text; the total
  // is bound.
  const std::string name = platform::db::QuoteIdentifier(table);
  connection.exec("CREATE TABLE " + name + "(Sort REAL, 项目输出 TEXT, 费用 REAL)");
  connection.execute("INSERT INTO " + name + " VALUES (1, '合计', ?)", {total});
}

// What FeeTable takes as its INI key is the value here, under the fixed key 专业工程取费表.
void UnitFixture::DefaultFeeTable(std::string_view key, std::string_view unit) {
  UnitIni("默认取费表", "专业工程取费表", key, unit);
}

void UnitFixture::Work(std::string_view sql, std::string_view unit) {
  platform::db::Connection connection;
  connection.open(UnitDir(unit) + "/工程库.DB");
  connection.exec(sql);
}

void UnitFixture::Summary(std::string_view sql, std::string_view unit) {
  platform::db::Connection connection;
  connection.open(UnitDir(unit) + "/汇总库.DB");
  connection.exec(sql);
}

// IF NOT EXISTS leaves a table that the test made itself through Summary, with its rows, as it is.
void UnitFixture::FeeSummary(std::string_view unit) {
  Summary("CREATE TABLE IF NOT EXISTS 费用_专业汇总表(Sort REAL, 项目输出 TEXT)", unit);
}

xml_export::ExportContext UnitFixture::Job(BidFormMode mode) const {
  return xml_export::MakeExportContext(root_folder_, mode);
}

std::string UnitFixture::Write(const xml_export::ExportContext& job, std::string_view section, SectionWriter writer,
                               std::string_view unit) const {
  auto context = xml_export::PrepareExportUnit(job, UnitDir(unit));
  if (!xml_export::OpenExportUnit(job, *context)) return {};
  auto document = platform::xml::Document::New();
  platform::xml::Node root = document.SetRoot("单位工程");
  // Runs before the writer because both share the context, which this call fills. Its output goes
  // into a sibling element, so the dump of the section does not show it.
  xml_export::WriteFeeStandards(job, *context, root.AddChild("取费标准"));
  platform::xml::Node element = root.AddChild(section);
  writer(job, *context, element);
  return xml_export::CanonicalDump(element);
}

}  // namespace export_test
