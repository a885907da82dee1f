#include "common/settings.h"

#include <sys/auxv.h>

#include <filesystem>
#include <system_error>

#include "common/files.h"
#include "common/host_entry_roles.h"
#include "common/ini.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"

std::string BaseDir;
std::string UserFilesDir;
std::string TempDir;
std::string CurrentProjectName;
std::uintptr_t ApplicationHandle = 0;

namespace {

std::string& DeclaredHostExeFolder() {
  static std::string folder;
  return folder;
}

// The folders DeleteTree may delete in: the program folder, the projects folder, the temporary folder
// and the staging folders of the browse windows (TMP of the host's executable folder).
void RegisterProgramFolders() {
  std::vector<std::string> roots;
  for (const std::string& folder : {BaseDir, UserFilesDir, TempDir}) {
    if (!folder.empty()) roots.push_back(folder);
  }
  const std::string host = HostExeFolder();
  if (!host.empty()) roots.push_back(host + "\\TMP");
  SetDeleteTreeRoots(std::move(roots));
}

}  // namespace

std::string HostExeFolder() {
  if (!DeclaredHostExeFolder().empty()) return DeclaredHostExeFolder();
  std::filesystem::path exe = platform::LinkTargetOf("/proc/self/exe");
  if (exe.empty()) {
    // No /proc: the name the program was started by, as the kernel passed it, walked by the opener from
    // the current folder when relative.
    const auto* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    if (started == nullptr || *started == '\0') return {};
    std::optional<platform::RefusedLink> refused;
    const std::optional<std::filesystem::path> walked = platform::WalkedPath(started, refused);
    if (!walked) return {};
    exe = *walked;
  }
  return platform::PathText(exe.parent_path());
}

void SetHostExeFolder(std::string folder) { DeclaredHostExeFolder() = std::move(folder); }

void LoadSettings(std::string_view base_folder) {
  BaseDir = base_folder.empty() ? HostExeFolder() : std::string(base_folder);
  // The program folder's owner: the links it made are followed as this user's own are.
  platform::SetProgramFolder(platform::ResolvePath(BaseDir));
  KnowHostEntryRoles(platform::ResolvePath(BaseDir));
  UserFilesDir = IniReadString(BaseDir + "\\INIT.INI", "软件设置", "工程目录", "");
  if (UserFilesDir.empty()) UserFilesDir = BaseDir + "\\用户文件";
  TempDir = BaseDir + "\\Tmp";
  for (const std::string& folder :
       {std::string("C:\\Temp"), BaseDir + "\\TMP", BaseDir + "\\用户文件", BaseDir + "\\备份文件"}) {
    platform::MakeDirectories(folder);
  }
  RegisterProgramFolders();
}

void RefreshSettings(std::string_view user_files_dir, std::string_view project_name) {
  UserFilesDir = user_files_dir;
  CurrentProjectName = project_name;
  if (!TempDir.empty()) platform::MakeDirectories(TempDir);
  RegisterProgramFolders();
}
