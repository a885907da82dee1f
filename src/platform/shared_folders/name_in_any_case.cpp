/*
 * Finds the entry a name stands for by opening the folder, testing the exact name with one stat,
 * and listing and comparing all names only when that fails.
 */
#include "platform/shared_folders/name_in_any_case.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "platform/shared_folders/entry_changes.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/text.h"

namespace platform {

std::string EntryNameAmong(const std::vector<std::string>& names, std::string_view name) {
  const std::string* chosen = nullptr;
  for (const std::string& entry : names) {
    if (entry == name) return entry;
    // A match in another case is only remembered, because the exact name may still come later in
    // the list.
    if (EqualsIgnoreAsciiCase(entry, name) && (chosen == nullptr || entry < *chosen)) chosen = &entry;
  }
  return chosen != nullptr ? *chosen : std::string(name);
}

std::string EntryNameIn(int folder, std::string_view name) {
  const std::string given(name);
  struct stat status {};
  // Without following links, a dangling link of exactly this name still counts as the entry.
  if (given.empty() || given == "." || given == ".." ||
      ::fstatat(folder, given.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
    return given;
  std::vector<std::string> names;
  if (!FolderEntryNames(folder, names)) return given;
  return EntryNameAmong(names, given);
}

std::filesystem::path EntryInAnyCase(const std::filesystem::path& folder, std::string_view name) {
  try {
    if (const Descriptor opened = OpenFolder(folder)) return folder / EntryNameIn(opened.get(), name);
  } catch (const OpenRefused&) {
  }
  return folder / std::string(name);
}

}  // namespace platform
