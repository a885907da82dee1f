#include "conversion/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "platform/shared_folders/entry_changes.h"
#include "platform/shared_folders/file_replace.h"
#include "platform/shared_folders/paths.h"

namespace conversion {

namespace {

// Removes the folder `name` of the open folder `parent` whoever else is at work in it. It is first renamed
// (its name keeps the process id, so a run after a kill still finds it): the work still running meets no
// folder under the old name, so nothing new is made in it while it goes. A walk that met entries another
// walker (the scope's own end beside a stop) removed meanwhile is walked again, a few times.
void RemoveWhileInUse(int parent, const std::string& name) {
  const std::string removed = name + "-removed";
  const int renamed = platform::RenameEntryAt(parent, name, parent, removed);
  const auto there = [parent](const std::string& entry) {
    struct stat status {};
    return ::fstatat(parent, entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  };
  // Not renamed (another walker did, or the rename was refused): removed where it is.
  const std::string& going = renamed != 0 && there(name) ? name : removed;
  for (int walk = 0; walk < 8 && there(going); ++walk) platform::RemoveEntryAt(parent, going);
}

}  // namespace

PrivateFolder::PrivateFolder(std::string_view prefix, const std::filesystem::path& parent) {
  std::error_code ec;
  std::filesystem::path folder = parent.empty() ? std::filesystem::temp_directory_path(ec) : parent;
  if (ec) return;
  platform::Descriptor holder = platform::OpenFolder(folder);
  if (!holder) return;
  platform::RemoveStoppedProcessEntriesAt(holder.get(), prefix);
  // No stop between the folder's making and the registration of its removal.
  const platform::StopsHeld held;
  std::string name;
  if (const int error = platform::MakePrivateFolderAt(holder.get(), platform::ProcessTag(prefix), name); error != 0) {
    errno = error;
    return;
  }
  parent_ = std::move(holder);
  name_ = std::move(name);
  path_ = folder / name_;
  remove_on_stop_.emplace([parent = parent_.get(), name = name_] { RemoveWhileInUse(parent, name); });
}

PrivateFolder::~PrivateFolder() {
  // Still registered while the folder goes: a stop meanwhile removes what is left of it before the
  // process ends.
  if (!path_.empty()) RemoveWhileInUse(parent_.get(), name_);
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
