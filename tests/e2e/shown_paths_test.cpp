// A message that names a file or a folder shows its path as this machine spells it, in one form: the
// folders the system joins with "\" and the folders it is given with "/" never meet in one path.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "common/import_marker.h"
#include "common/ini.h"
#include "fixtures/ended_process.h"
#include "fixtures/host_installation.h"
#include "fixtures/recalculated_project.h"
#include "fixtures/sample_file.h"
#include "fixtures/scratch_folder.h"
#include "platform/db/connection.h"
#include "platform/shared_folders/readable_file.h"

namespace {

namespace fs = std::filesystem;

// The line of the text that holds `part`; empty when none does.
std::string LineWith(const std::string& text, const std::string& part) {
  const std::size_t at = text.find(part);
  if (at == std::string::npos) return {};
  const std::size_t begin = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
  return text.substr(begin, text.find('\n', at) - begin);
}

// A run that ends with a message naming a path: what it printed or was told.
struct PathMessage {
  const char* name;
  std::function<std::string(const fs::path& scratch)> run;
  const char* part;  // a part of the message, beside the path
};

std::string ExportOf(const fixtures::RecalculatedProject& project, const fs::path& scratch) {
  std::string output;
  fixtures::RunKdxml({"--root", project.root().string(), "export", "CP1", (scratch / "out.xml").string(), "--kind",
                      "control-price", "--continue"},
                     output);
  return output;
}

TEST(ShownPaths, EveryMessageNamingAPathShowsItWithOneKindOfSeparator) {
  const PathMessage cases[] = {
      {"an export of a unit whose archive lacks [工程档案]",
       [](const fs::path& scratch) {
         const fixtures::RecalculatedProject project;
         IniEraseSection((project.unit_dir("51") / "000.GC").string(), "工程档案");
         return ExportOf(project, scratch);
       },
       "的档案文件 "},
      {"an export of a half-built project",
       [](const fs::path& scratch) {
         const fixtures::RecalculatedProject project;
         fixtures::InEndedProcess([&] { return MarkImportStarted(project.project_dir().string()); });
         return ExportOf(project, scratch);
       },
       "的导入没有完成"},
      {"an import whose template work database has no project tree",
       [](const fs::path& scratch) {
         const fs::path root = scratch / "程序";
         fixtures::MakeHostInstallation(root);
         platform::db::Connection connection;
         connection.open((root / "工作库" / "工程库.DB").string());
         connection.exec("DROP TABLE 工程项目");
         connection.close();
         hostgen::SampleOptions options;
         options.units = 1;
         options.items_per_unit = 1;
         const fs::path file = fixtures::WriteSample(scratch / "招标.gxzb", options);
         std::string output;
         fixtures::RunKdxml({"--root", root.string(), "import", file.string()}, output);
         return output;
       },
       "没有表 工程项目"},
      {"a file named with the system's separator",
       [](const fs::path& scratch) {
         return platform::CheckReadableFile((scratch / "交换文件").string() + "\\没有.gxzb").message;
       },
       "无法读取文件"},
  };
  for (const PathMessage& c : cases) {
    SCOPED_TRACE(c.name);
    const fixtures::ScratchFolder scratch;
    const std::string output = c.run(scratch.path());
    const std::string line = LineWith(output, c.part);
    ASSERT_FALSE(line.empty()) << output;
    EXPECT_NE(line.find('/'), std::string::npos) << line;
    EXPECT_EQ(line.find('\\'), std::string::npos) << line;
  }
}

}  // namespace
