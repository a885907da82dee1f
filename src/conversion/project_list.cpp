// The conversion's list of a folder: its projects and the archives of the host's version.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

#include "common/files.h"
#include "common/ini.h"
#include "common/project_rights.h"
#include "conversion/conversion_job.h"
#include "conversion/private_folder.h"
#include "platform/file_lock.h"
#include "platform/paths.h"

namespace {

bool LastWrite(std::string_view path, std::time_t& when) {
  struct stat st;
  if (stat(platform::PathText(platform::ResolvePath(path)).c_str(), &st) != 0) return false;
  when = st.st_mtime;
  return true;
}

// The unpacked folder's date: its 工程库.DB's, else its 000.gc's.
std::string ProjectDate(const std::string& folder, const std::string& ini) {
  if (platform::FileExists(folder + "\\工程库.DB")) return FileDateText(folder + "\\工程库.DB");
  return FileDateText(ini);
}

// Writes the folder's name into its 000.gc as its 工程号. The 000.gc is replaced through a new file
// renamed into place, which dates the folder anew: its own date is put back, or every listing would
// stamp the project anew and move it to the top of the list.
void RecordProjectNumber(const std::string& entry, const std::string& ini, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path folder = platform::ResolvePath(entry);
  std::error_code error;
  const fs::file_time_type dated = fs::last_write_time(folder, error);
  IniWriteString(ini, "工程档案", "工程号", name);
  if (!error) fs::last_write_time(folder, dated, error);
}

// Whether this user may write the project's 000.gc: the file is not read-only and the user may write
// it and its folder, where it is replaced through a new file.
bool MayRecordProjectNumber(const std::string& entry, const std::string& ini) {
  namespace fs = std::filesystem;
  const fs::path file = platform::ResolvePath(ini);
  std::error_code error;
  constexpr fs::perms kWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  if ((fs::status(file, error).permissions() & kWrite) == fs::perms::none || error) return false;
  return faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0 &&
         faccessat(AT_FDCWD, platform::ResolvePath(entry).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace

std::string FileDateText(std::string_view file) {
  std::time_t when = 0;
  std::tm utc{};
  if (!LastWrite(file, when) || !gmtime_r(&when, &utc)) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%d-%02d-%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
  return text;
}

int PackedLocalDate(std::string_view path) {
  std::time_t when = 0;
  std::tm local{};
  if (!LastWrite(path, when) || !localtime_r(&when, &local)) return 0;
  return (local.tm_year + 1900 - 1980) * 512 + (local.tm_mon + 1) * 32 + local.tm_mday;
}

namespace conversion {

std::vector<ListedProject> ListProjects(const ConversionRequest& request) {
  std::vector<ListedProject> rows;
  auto append = [&](const std::string& number, const std::string& ini, const std::string& stamp) {
    rows.push_back({number, ini.empty() ? "" : IniReadString(ini, "工程档案", "工程名称", ""),
                    ini.empty() ? "" : IniReadString(ini, "工程档案", "定额规则", ""), stamp,
                    number == request.current_project});
  };

  // Archives are unpacked to be read in a scratch folder of their own, never inside the listed folder,
  // where a project may bear the scratch folder's name.
  std::unique_ptr<PrivateFolder> scratch;
  const std::string& folder = request.projects_folder;
  std::vector<std::string> names;
  ListNames(folder + "\\*.*", names);
  for (const std::string& name : names) {
    // A project being unpacked or put in place by another command is no project of the list.
    if (name.starts_with(".kdxml-")) continue;
    const std::string entry = folder + "\\" + name;
    const std::string packed = std::to_string(PackedLocalDate(entry));
    const std::string ini = entry + "\\000.gc";
    if (platform::FileExists(ini)) {
      const std::string date = ProjectDate(entry, ini);
      // Written only into a project no other command is at work on (its lock free now) and that this
      // user may write: one in use is listed as it stands, and written at a later listing; another
      // user's that this user may not write is listed as it stands too, and left to its own users.
      if (MayRecordProjectNumber(entry, ini))
        if (const auto free =
                platform::FileLock::IfFree(platform::ResolvePath(entry), platform::LockMode::kExclusive))
          RecordProjectNumber(entry, ini, name);
      append(name, ini, packed + " " + date);
    }
    const bool own_version = request.host_is_v17 ? name.find(".V17") != std::string::npos
                                                 : name.find(".V16") != std::string::npos;
    if (own_version && platform::FileExists(entry)) {
      if (!scratch) scratch = std::make_unique<PrivateFolder>("kdxml-list-");
      const std::string unpacked = scratch->text() + "/" + name;
      std::string date, unpacked_ini;
      if (!scratch->path().empty() && ExtractArchive(entry, unpacked, request.archives)) {
        unpacked_ini = unpacked + "\\000.gc";
        date = ProjectDate(unpacked, unpacked_ini);
      }
      append(name, unpacked_ini, packed + " " + date);
    }
  }
  // Newest first; rows of one stamp in the order found.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const ListedProject& a, const ListedProject& b) { return a.stamp > b.stamp; });
  return rows;
}

std::vector<std::string> UnreadableProjectFolders(const std::string& folder) {
  std::vector<std::string> names;
  ListNames(folder + "\\*.*", names);
  std::sort(names.begin(), names.end());
  std::vector<std::string> unreadable;
  for (const std::string& name : names) {
    if (name == "." || name == ".." || name.starts_with(".kdxml-")) continue;
    const std::filesystem::path entry = platform::ResolvePath(folder + "\\" + name);
    if (IsUnreadableFolder(entry)) unreadable.push_back(WithOwner(name, entry));
  }
  return unreadable;
}

bool IsUnreadableFolder(const std::filesystem::path& entry) {
  std::error_code error;
  return std::filesystem::is_directory(std::filesystem::symlink_status(entry, error)) &&
         ::faccessat(AT_FDCWD, entry.c_str(), R_OK | X_OK, AT_EACCESS) != 0;
}

}  // namespace conversion
