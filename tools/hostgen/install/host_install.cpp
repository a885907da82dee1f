#include "hostgen/install/host_install.h"

#include <stdexcept>

#include "common/ini.h"
#include "hostgen/common/file_output.h"
#include "hostgen/common/hostgen_error.h"
#include "hostgen/install/converter_stand_in.h"
#include "hostgen/install/mapping_file.h"
#include "hostgen/install/quota_library.h"
#include "hostgen/install/solutions_ini.h"
#include "hostgen/install/staging_template.h"
#include "hostgen/install/template_work_db.h"
#include "platform/paths.h"

namespace hostgen {

std::vector<IniSection> InitIniSections(const std::filesystem::path& root) {
  return {{"软件设置",
           {{"软件名称", "造价演示软件"},
            {"工程目录", platform::PathText(root / "用户文件")},
            {"备份目录", platform::PathText(root / "备份文件")},
            {"工程后缀", "V17"},
            {"工程版本", "V17"},
            {"自动备份", "1"}}}};
}

namespace {

// The generator's keys written into the settings file, which keeps the lines the user added.
void WriteInitIni(const std::filesystem::path& root) {
  const std::filesystem::path file = platform::ResolvePath(platform::PathText(root / kInitIniFile));
  if (!std::filesystem::is_regular_file(file)) return WriteIniFile(root / kInitIniFile, InitIniSections(root));
  try {
    for (const IniSection& section : InitIniSections(root))
      for (const IniEntry& entry : section.entries)
        IniWriteString(platform::PathText(file), section.name, entry.key, entry.value);
  } catch (const std::exception& error) {
    throw HostgenError("cannot write " + platform::PathText(file) + ": " + error.what());
  }
}

}  // namespace

bool IsHostInstallation(const std::filesystem::path& root) {
  return platform::FileExists(platform::PathText(root / kInitIniFile));
}

void WriteHostInstallation(const std::filesystem::path& given_root) {
  // The paths recorded in INIT.INI are read from any current folder: they are written absolute.
  const std::filesystem::path root = std::filesystem::absolute(given_root).lexically_normal();
  MakeFolder(root);
  MakeFolder(root / "用户文件");
  MakeFolder(root / "备份文件");
  WriteInitIni(root);
  WriteMappingFile(root / kMappingFile);
  MakeFolder((root / kTemplateWorkDbFile).parent_path());
  WriteTemplateWorkDb(root / kTemplateWorkDbFile);
  WriteQuotaLibrary(root);
  WriteSolutionsIni(root);
  WriteStagingTemplate(root / kStagingTemplateFile);
  WriteConverterStandIn(root);
  WriteValidatorStandIn(root);
}

}  // namespace hostgen
