#include "hostgen/install/host_install.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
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
#include "platform/shared_folders/entry_changes.h"
#include "platform/shared_folders/file_replace.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/new_files.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/stop_cleanup.h"
#include "platform/shared_folders/system_reason.h"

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

// The generator's keys written into the settings file of folder, which keeps the lines the user added;
// its paths name root.
void WriteInitIni(const std::filesystem::path& folder, const std::filesystem::path& root) {
  const std::filesystem::path file = platform::ResolvePath(platform::PathText(folder / kInitIniFile));
  if (!std::filesystem::is_regular_file(file)) return WriteIniFile(folder / kInitIniFile, InitIniSections(root));
  try {
    for (const IniSection& section : InitIniSections(root))
      for (const IniEntry& entry : section.entries)
        IniWriteString(platform::PathText(file), section.name, entry.key, entry.value);
  } catch (const std::exception& error) {
    throw HostgenError("cannot write " + platform::PathText(file) + ": " + error.what());
  }
}

// The empty hand-off file, made where nothing is at its name (no link followed).
void MakeHandOffFile(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / kHandOffFile;
  const platform::NewFile made = platform::MakeNewFile(file);
  if (made.descriptor >= 0) {
    ::close(made.descriptor);
    return;
  }
  if (made.error != EEXIST)
    throw HostgenError("cannot create " + platform::PathText(file) + ": " +
                       platform::SystemReasonText(made.error));
}

// Writes the installation's files into folder; the settings name root.
void WriteInstallationFiles(const std::filesystem::path& folder, const std::filesystem::path& root) {
  MakeFolder(folder);
  for (const char* made : kInstallationFolders) MakeFolder(folder / made);
  WriteInitIni(folder, root);
  WriteMappingFile(folder / kMappingFile);
  MakeHandOffFile(folder);
  MakeFolder((folder / kTemplateWorkDbFile).parent_path());
  WriteTemplateWorkDb(folder / kTemplateWorkDbFile);
  WriteQuotaLibrary(folder);
  WriteSolutionsIni(folder);
  WriteStagingTemplate(folder / kStagingTemplateFile);
  WriteConverterStandIn(folder);
  WriteValidatorStandIn(folder);
}

void RemoveFolder(const std::filesystem::path& folder) {
  try {
    platform::RemoveEntry(folder);
  } catch (const platform::OpenRefused&) {
    // A link of another user put on the way since: nothing is removed through it.
  }
}

}  // namespace

bool IsHostInstallation(const std::filesystem::path& root) {
  return platform::FileExists(platform::PathText(root / kInitIniFile));
}

void WriteHostInstallation(const std::filesystem::path& given_root) {
  // The paths recorded in INIT.INI are read from any current folder: they are written absolute.
  const std::filesystem::path root = std::filesystem::absolute(given_root).lexically_normal();
  WriteInstallationFiles(root, root);
}

void InstallHost(const std::filesystem::path& given_root) {
  const std::filesystem::path root = std::filesystem::absolute(given_root).lexically_normal();
  const std::filesystem::path parent = root.parent_path();
  MakeFolder(parent);
  const std::string prefix = "." + root.filename().string() + ".kdxml-init";
  platform::RemoveStoppedProcessEntries(parent, prefix);
  std::filesystem::path staging;
  std::optional<platform::StopCleanup> remove_on_stop;
  {
    // No stop between the folder's making and the registration of its removal.
    const platform::StopsHeld held;
    // Made in the parent as the opener walked to it, the owner's only until it is in place.
    try {
      staging = platform::MakePrivateFolder(parent, platform::ProcessTag(prefix));
    } catch (const platform::OpenRefused& refused) {
      throw HostgenError("cannot create a folder in " + platform::PathText(parent) + ": " + refused.what());
    }
    if (staging.empty()) {
      const int error = errno;
      throw HostgenError("cannot create a folder in " + platform::PathText(parent) + ": " +
                         platform::SystemReasonText(error));
    }
    remove_on_stop.emplace([staging] { RemoveFolder(staging); });
  }
  try {
    WriteInstallationFiles(staging, root);
    // The folder takes the mode a folder made here would have (it was made the owner's only).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (const int error = platform::SetEntryMode(staging, 0777 & ~mask); error != 0)
      throw HostgenError("cannot give " + platform::PathText(staging) +
                         " its mode: " + platform::SystemReasonText(error));
    const platform::StopsHeld held;
    int error = 0;
    try {
      error = platform::RenameEntry(staging, root);
    } catch (const platform::OpenRefused& refused) {
      throw HostgenError("cannot put the installation in place at " + platform::PathText(root) + ": " + refused.what());
    }
    if (error != 0) {
      throw HostgenError("cannot put the installation in place at " + platform::PathText(root) + ": " +
                         platform::SystemReasonText(error));
    }
    remove_on_stop.reset();
  } catch (...) {
    remove_on_stop.reset();
    RemoveFolder(staging);
    throw;
  }
}

}  // namespace hostgen
