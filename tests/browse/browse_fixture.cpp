/*
 * Builds a host installation under root before each test, declares that folder as the host's and
 * loads the settings from it, then empties the declaration when the test ends. Around that it
 * gives tests small helpers that write exchange files, locate staging folders, flatten query
 * results into text and wrap XML fragments in elements. The installation is made first, so the
 * folder exists by the time its path is handed on.
 */
#include "browse/browse_fixture.h"

#include "common/settings.h"
#include "fixtures/host_installation.h"
#include "fixtures/query_rows.h"
#include "platform/shared_folders/paths.h"

namespace browsetest {

void BrowseTest::SetUp() {
  fixtures::MakeHostInstallation(root);
  SetHostExeFolder(root.string());
  LoadSettings(root.string());
}

void BrowseTest::TearDown() { SetHostExeFolder(""); }

std::string BrowseTest::WriteXml(const std::string& name, const std::string& text) const {
  const std::filesystem::path file = scratch.path() / name;
  fixtures::WriteFile(file, text);
  return file.string();
}

std::filesystem::path BrowseTest::StagingFolder(const std::string& name) const {
  return platform::ResolvePath((root / "tmp" / name).string());
}

std::vector<std::string> BrowseTest::Rows(const std::filesystem::path& database, const std::string& sql) {
  std::vector<std::string> rows;
  for (const std::vector<std::string>& row : fixtures::QueryRows(database.string(), sql)) {
    std::string line;
    // The separator goes in front of each column but the first, so {"a", "", "c"} becomes "a||c"
    // and an empty column keeps its place.
    for (std::size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + row[i];
    rows.push_back(line);
  }
  return rows;
}

std::string RegionalXml(const std::string& children, const std::string& project_name) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<建设项目 项目编号=\"P-1\" 项目名称=\"" + project_name +
         "\" 数据标准=\"标准\" 文件类型=\"1\">" + children + "</建设项目>";
}

std::string UnitXml(const std::string& name, const std::string& sections) {
  return "<单位工程 工程名称=\"" + name +
         "\" 建筑面积=\"100\" 总造价=\"1000.50\" 安全文明施工费=\"10\" 建安劳保费=\"5\" 暂估合价=\"0\" "
         "定额库编号=\"Q1\" 清单规范=\"规范\">" +
         sections + "</单位工程>";
}

}  // namespace browsetest
