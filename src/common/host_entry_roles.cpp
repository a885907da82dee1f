#include "common/host_entry_roles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "common/import_marker.h"
#include "platform/shared_folders/change_rights.h"
#include "platform/shared_folders/paths.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

// How far above an entry its project folder is looked for: a file of a unit is two folders down.
constexpr int kProjectDepth = 3;

fs::path Absolute(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return (error ? path : absolute).lexically_normal();
}

// Whether `folder` is `expected`, by name or as the same folder reached another way.
bool SameFolder(const fs::path& folder, const fs::path& expected) {
  if (folder == expected) return true;
  std::error_code error;
  return fs::equivalent(folder, expected, error);
}

bool Lstat(const fs::path& path, struct stat& status) { return ::lstat(path.c_str(), &status) == 0; }

bool IsProjectFolderAt(const fs::path& folder) {
  struct stat status {};
  // The project's file in any ASCII case, as the commands find it (a look by path: this finder serves the
  // opener's own messages, which must not walk again).
  return (Lstat(platform::ResolvePath(platform::PathText(folder / "000.GC")), status) &&
          S_ISREG(status.st_mode)) ||
         (Lstat(folder / kImportMarkerFile, status) && S_ISREG(status.st_mode));
}

// Whether the folder holds a project's 000.GC or import mark as named, looked up by path alone: for the
// folder a link leads to, which the opener's walk (ResolvePath) would refuse, and tell through this finder.
bool HoldsProjectFile(const fs::path& folder) {
  struct stat status {};
  return (Lstat(folder / "000.GC", status) && S_ISREG(status.st_mode)) ||
         (Lstat(folder / kImportMarkerFile, status) && S_ISREG(status.st_mode));
}

std::string Name(const fs::path& path) { return platform::PathText(path.filename()); }

// A name of a project folder is a unit's when it is a folder's name (no extension, no leading dot) and
// what stands there, if anything, is a folder or a link.
bool IsUnitName(const fs::path& entry) {
  const std::string name = Name(entry);
  if (name.empty() || name.front() == '.' || name.find('.') != std::string::npos) return false;
  struct stat status {};
  return !Lstat(entry, status) || S_ISDIR(status.st_mode) || S_ISLNK(status.st_mode);
}

std::optional<platform::EntryRole> ProjectPartRole(const fs::path& entry) {
  fs::path folder = entry.parent_path();
  for (int depth = 1; depth <= kProjectDepth && folder.has_relative_path(); ++depth, folder = folder.parent_path()) {
    if (!IsProjectFolderAt(folder)) continue;
    struct stat project {};
    if (!Lstat(folder, project)) return std::nullopt;
    const std::string of_project =
        "project " + Name(folder) + " (owner " + platform::UserName(project.st_uid) + ")";
    const fs::path inside = entry.lexically_relative(folder);
    const fs::path unit = folder / *inside.begin();
    std::string text;
    if (depth == 1)
      text = IsUnitName(entry) ? "unit " + Name(entry) + " of " + of_project : "the file " + Name(entry) + " of " + of_project;
    else if (depth == 2)
      text = "the file " + Name(entry) + " of unit " + Name(unit) + " of " + of_project;
    else
      text = "a part of unit " + Name(unit) + " of " + of_project;
    return platform::EntryRole{text, project.st_uid};
  }
  return std::nullopt;
}

}  // namespace

std::optional<platform::EntryRole> HostEntryRole(const fs::path& program_folder, const fs::path& given) {
  const fs::path entry = Absolute(given);
  if (!entry.has_filename()) return std::nullopt;
  if (!program_folder.empty()) {
    const fs::path program = Absolute(program_folder);
    const fs::path parent = entry.parent_path();
    if (SameFolder(parent, program / "集成工具")) {
      const std::string name = Name(entry);
      if (platform::EqualsIgnoreAsciiCase(name, "GxZb.QnSys"))
        return platform::EntryRole{"the program folder's mapping file, which every export reads", std::nullopt};
      if (platform::EqualsIgnoreAsciiCase(name, "PXmlC.exe"))
        return platform::EntryRole{"the program folder's converter PXmlC.exe, which every export starts", std::nullopt};
      if (platform::EqualsIgnoreAsciiCase(name, "ztb.ini"))
        return platform::EntryRole{"the program folder's hand-off file ztb.ini, which every export writes",
                                   std::nullopt};
      return platform::EntryRole{"a file of the program folder's 集成工具, which the exports use", std::nullopt};
    }
    if (SameFolder(parent, program / "用户文件")) {
      struct stat status {};
      if (Lstat(entry, status) && (S_ISDIR(status.st_mode) || S_ISLNK(status.st_mode))) {
        // Another user's link to a project folder of this user's (this user's project moved aside and
        // linked to at its name) stands for this user's project, not for one of the link's owner. Looked
        // at only, for the message: nothing is opened through it.
        if (struct stat led_to {}; S_ISLNK(status.st_mode) && ::stat(entry.c_str(), &led_to) == 0 &&
                                   S_ISDIR(led_to.st_mode) && led_to.st_uid == ::geteuid() &&
                                   HoldsProjectFile(entry))
          status.st_uid = led_to.st_uid;
        return platform::EntryRole{"project " + Name(entry) + " (owner " + platform::UserName(status.st_uid) + ")",
                                   status.st_uid};
      }
    }
  }
  return ProjectPartRole(entry);
}

void KnowHostEntryRoles(const fs::path& program_folder) {
  platform::SetEntryRoleFinder(
      [program_folder](const fs::path& entry) { return HostEntryRole(program_folder, entry); });
}
