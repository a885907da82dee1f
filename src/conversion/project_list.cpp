// The conversion's list of a folder: its projects and the archives of the host's version.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>

#include "common/files.h"
#include "common/ini.h"
#include "common/project_rights.h"
#include "conversion/conversion_job.h"
#include "conversion/private_folder.h"
#include "platform/shared_folders/change_rights.h"
#include "platform/shared_folders/entry_changes.h"
#include "platform/shared_folders/file_lock.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"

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
  // A project kept through a link: the folder it leads to is dated.
  const std::filesystem::path folder = platform::WalkToName(platform::ResolvePath(entry)).shown;
  struct stat dated {};
  const bool known = ::stat(folder.c_str(), &dated) == 0;
  IniWriteString(ini, "工程档案", "工程号", name);
  const struct timespec times[2] = {{0, UTIME_OMIT}, dated.st_mtim};
  if (known) platform::SetEntryTimes(folder, times);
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

namespace {

// Adds a row: the number, the 000.gc its name and rule are read from (none: empty), the stamp.
using RowAppender = std::function<void(const std::string&, const std::string&, const std::string&)>;

// The rows of the folder's entry `name` at `entry`: its project, and its archive of the host's version.
void ListEntry(const ConversionRequest& request, const std::string& name, const std::string& entry,
               std::unique_ptr<PrivateFolder>& scratch, const RowAppender& append) {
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
  const bool own_version =
      request.host_is_v17 ? name.find(".V17") != std::string::npos : name.find(".V16") != std::string::npos;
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

}  // namespace

std::vector<ListedProject> ListProjects(const ConversionRequest& request, std::vector<std::string>* refused) {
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
    // What this user may not read is no row: UnreadableProjectFolders names it.
    if (UnreadableEntryReason(platform::ResolvePath(entry))) continue;
    try {
      ListEntry(request, name, entry, scratch, append);
    } catch (const platform::OpenRefused& refusal) {
      // Another user's name inside the project (a link, a FIFO) keeps it from the list, not the rest.
      if (refused) refused->push_back(name + " (" + refusal.what() + ")");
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
    if (const std::optional<std::string> why = UnreadableEntryReason(entry))
      unreadable.push_back(name + " (" + *why + ")");
  }
  return unreadable;
}

std::optional<std::string> UnreadableEntryReason(const std::filesystem::path& entry) {
  struct stat own {};
  if (::lstat(entry.c_str(), &own) != 0) return std::nullopt;
  if (S_ISLNK(own.st_mode) && !platform::FollowsLinkOf(own.st_uid)) {
    const std::string target = platform::PathText(platform::LinkTargetOf(entry));
    return "a link of user " + platform::UserName(own.st_uid) + " (to " + target +
           "), which this user never follows";
  }
  struct stat led_to {};
  if (S_ISLNK(own.st_mode) && ::stat(entry.c_str(), &led_to) != 0) {
    // A link into a folder this user may not enter: what it leads to cannot be looked at.
    if (errno != EACCES) return std::nullopt;
    return "a link of user " + platform::UserName(own.st_uid) + " into a folder this user may not enter";
  }
  const struct stat& folder = S_ISLNK(own.st_mode) ? led_to : own;
  if (!S_ISDIR(folder.st_mode) || ::faccessat(AT_FDCWD, entry.c_str(), R_OK | X_OK, AT_EACCESS) == 0)
    return std::nullopt;
  return "owner " + platform::UserName(folder.st_uid);
}

bool IsUnreadableFolder(const std::filesystem::path& entry) {
  return UnreadableEntryReason(entry).has_value();
}

}  // namespace conversion
