#include "conversion/private_folder.h"

#include <stdlib.h>

#include "conversion/archive.h"
#include "platform/file_replace.h"
#include "platform/paths.h"

namespace conversion {

PrivateFolder::PrivateFolder(std::string_view prefix, const std::filesystem::path& parent) {
  std::error_code ec;
  std::filesystem::path folder = parent.empty() ? std::filesystem::temp_directory_path(ec) : parent;
  if (ec) return;
  platform::RemoveStoppedProcessEntries(folder, prefix);
  std::string pattern = (folder / (platform::ProcessTag(prefix) + "-XXXXXX")).string();
  // No stop between the folder's making and the registration of its removal.
  const platform::StopsHeld held;
  if (!mkdtemp(pattern.data())) return;
  path_ = pattern;
  remove_on_stop_.emplace([path = path_.string()] { DeleteFolder(path, true); });
}

PrivateFolder::~PrivateFolder() {
  // Unregistered first: while a stop is removing the folder this waits (and the process ends), so two
  // removals never walk the folder at once and leave it behind. A stop after this leaves the folder
  // to the next run, which removes what a process that ended left (the process id in its name).
  remove_on_stop_.reset();
  if (!path_.empty()) DeleteFolder(path_.string(), true);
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
