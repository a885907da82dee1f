#include "conversion/private_folder.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "conversion/archive.h"
#include "platform/entry_changes.h"
#include "platform/file_replace.h"
#include "platform/paths.h"

namespace conversion {

namespace {

// Removes the folder whoever else is at work in it. It is first renamed (its name keeps the process id,
// so a run after a kill still finds it): the work still running meets no folder under the old name,
// so nothing new is made in it while it goes. A walk that met entries another walker (the scope's own
// end beside a stop) removed meanwhile is walked again.
void RemoveWhileInUse(const std::filesystem::path& folder) {
  std::filesystem::path removed = folder;
  removed += "-removed";
  const int renamed = platform::RenameEntry(folder, removed);
  const auto there = [](const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
  };
  // Not renamed (another walker did, or the rename was refused): removed where it is.
  const std::filesystem::path& going = renamed != 0 && there(folder) ? folder : removed;
  for (int walk = 0; walk < 8 && there(going); ++walk) DeleteFolder(going.string(), true);
}

}  // namespace

PrivateFolder::PrivateFolder(std::string_view prefix, const std::filesystem::path& parent) {
  std::error_code ec;
  std::filesystem::path folder = parent.empty() ? std::filesystem::temp_directory_path(ec) : parent;
  if (ec) return;
  platform::RemoveStoppedProcessEntries(folder, prefix);
  // No stop between the folder's making and the registration of its removal.
  const platform::StopsHeld held;
  path_ = platform::MakePrivateFolder(folder, platform::ProcessTag(prefix));
  if (path_.empty()) return;
  remove_on_stop_.emplace([path = path_] { RemoveWhileInUse(path); });
}

PrivateFolder::~PrivateFolder() {
  // Still registered while the folder goes: a stop meanwhile removes what is left of it before the
  // process ends.
  if (!path_.empty()) RemoveWhileInUse(path_);
  remove_on_stop_.reset();
}

std::string TellAsOriginal(std::string message, const std::filesystem::path& copy,
                           const std::filesystem::path& original) {
  // Messages show a path as ShownPath gives it.
  const std::string shown_copy = platform::ShownPath(platform::PathText(copy)),
                    shown_original = platform::ShownPath(platform::PathText(original));
  if (shown_copy.empty()) return message;
  for (std::size_t at = message.find(shown_copy); at != std::string::npos;
       at = message.find(shown_copy, at + shown_original.size()))
    message.replace(at, shown_copy.size(), shown_original);
  return message;
}

}  // namespace conversion
