#include "unitdata/listed_units.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <functional>

#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/shared_folders/change_rights.h"
#include "platform/shared_folders/name_in_any_case.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"

namespace xml_export {

namespace fs = std::filesystem;

namespace {

std::string UnitText(const ListedUnit& unit) { return "单位工程 " + unit.folder + " (" + unit.name + ")"; }

constexpr std::string_view kWayOn = "put the unit's files back, or import the project's exchange file over it again";

// Whether a folder of `folder`'s owner and group may stand in the project `project`: this user's, the
// administrator's, the project folder owner's, or of the group the project folder lets write it (any
// member could have written the unit anyway).
bool OwnedAsTheProject(const struct stat& folder, const struct stat& project) {
  const uid_t user = ::geteuid();
  return folder.st_uid == user || folder.st_uid == 0 || folder.st_uid == project.st_uid ||
         (folder.st_gid == project.st_gid && (project.st_mode & S_IWGRP) != 0);
}

// The fault of the listed unit's folder `shown` (of status `status`, a folder) when it is another user's,
// put in the place of the unit's own; nullopt when it may stand in the project.
std::optional<std::string> ForeignFolderFault(const fs::path& project_dir, const ListedUnit& unit,
                                              const fs::path& folder, const struct stat& status) {
  struct stat project {};
  if (::stat(platform::PathText(project_dir).c_str(), &project) != 0 || OwnedAsTheProject(status, project))
    return std::nullopt;
  return UnitText(unit) + ": " + platform::PathText(folder) + " is a folder of user " +
         platform::UserName(status.st_uid) + ", put in the place of the unit's own: it is never taken for the unit's" +
         platform::WhoMayRemove(folder, status.st_uid);
}

}  // namespace

std::vector<ListedUnit> ListedUnitsOf(const fs::path& project_dir) { return UnitsOfTree(project_dir); }

std::optional<std::string> UnitFolderNameFault(const ListedUnit& unit) {
  if (platform::IsPlainName(unit.folder)) return std::nullopt;
  return UnitText(unit) + ": unit folder name " + unit.folder +
         " is not a plain name: it names no folder of the project, and nothing outside the project is read "
         "for it; correct its 工程号 in the project tree, or import the project's exchange file over it again";
}

std::optional<std::string> UnitFolderFault(const fs::path& project_dir, const ListedUnit& unit) {
  if (std::optional<std::string> fault = UnitFolderNameFault(unit)) return fault;
  const fs::path folder = platform::ResolvePath(platform::PathText(project_dir / unit.folder));
  const std::string shown = platform::PathText(folder);
  const platform::WalkedName walked = platform::WalkToName(folder);
  if (walked.refused) return UnitText(unit) + ": " + walked.refused->Refusal();
  struct stat status {};
  if (!walked || ::fstatat(walked.folder.get(), walked.name.c_str(), &status, 0) != 0)
    return UnitText(unit) + " has no folder " + shown + ": it was removed or moved away; " + std::string(kWayOn);
  if (!S_ISDIR(status.st_mode))
    return UnitText(unit) + ": " + shown + " is " + platform::KindOfEntry(status.st_mode) + " of user " +
           platform::UserName(status.st_uid) + ", not a folder; " + std::string(kWayOn);
  if (std::optional<std::string> foreign = ForeignFolderFault(project_dir, unit, folder, status)) return foreign;
  const fs::path archive = folder / "000.GC";
  if (!platform::FileExists(platform::PathText(archive)))
    return UnitText(unit) + ": 单位工程档案文件不存在：" + platform::PathText(archive) +
           ": its folder was emptied or moved away; " + std::string(kWayOn);
  return std::nullopt;
}

namespace {

// The first of the project's listed units that `judge` faults, in tree order; nullopt when none, or when
// the tree cannot be read (told by the reader that needs it).
std::optional<std::string> FirstFault(const fs::path& project_dir,
                                      const std::function<std::optional<std::string>(const ListedUnit&)>& judge) {
  std::vector<ListedUnit> units;
  try {
    units = ListedUnitsOf(project_dir);
  } catch (const platform::db::DbError& error) {
    if (error.disk_full()) throw;
    return std::nullopt;
  }
  for (const ListedUnit& unit : units)
    if (std::optional<std::string> fault = judge(unit)) return fault;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FirstUnitFolderFault(const fs::path& project_dir) {
  return FirstFault(project_dir, [&](const ListedUnit& unit) { return UnitFolderFault(project_dir, unit); });
}

std::optional<std::string> FirstUnitFolderNameFault(const fs::path& project_dir) {
  return FirstFault(project_dir, UnitFolderNameFault);
}

std::optional<std::string> FirstForeignUnitFolder(const fs::path& project_dir) {
  const auto foreign = [&](const ListedUnit& unit) -> std::optional<std::string> {
    if (UnitFolderNameFault(unit)) return std::nullopt;  // told by the readers, before anything is read for it
    const fs::path folder = platform::ResolvePath(platform::PathText(project_dir / unit.folder));
    const platform::WalkedName walked = platform::WalkToName(folder);
    struct stat status {};
    if (!walked || walked.refused || ::fstatat(walked.folder.get(), walked.name.c_str(), &status, 0) != 0 ||
        !S_ISDIR(status.st_mode))
      return std::nullopt;
    return ForeignFolderFault(project_dir, unit, folder, status);
  };
  try {
    return FirstFault(project_dir, foreign);
  } catch (const std::exception&) {
    // A tree that cannot be read is told by the reader that needs it.
    return std::nullopt;
  }
}

}  // namespace xml_export
