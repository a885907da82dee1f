#include "kdxml/output_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/shared_folders/change_rights.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/folder_room.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/shared_folders/writing_group.h"

namespace kdxml_host {

namespace fs = std::filesystem;

namespace {

// The folder that holds `out` when it is there, else the nearest folder above it that is (the folders
// between are made by the command); with the error of the first look that found no such folder (0 when
// it is one).
struct HoldingFolder {
  fs::path folder;
  int error = 0;
};

HoldingFolder FolderHolding(const fs::path& out) {
  fs::path folder = out.parent_path();
  while (true) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0) return {folder, S_ISDIR(status.st_mode) ? 0 : ENOTDIR};
    if (errno != ENOENT || folder == folder.parent_path()) return {folder, errno};
    folder = folder.parent_path();
  }
}

}  // namespace

std::string OutputFolderWayOn(const fs::path& folder, int error) {
  const std::string other_folder = "OUT may name a file in another folder";
  switch (error) {
    case EACCES:
    case EPERM: {
      return platform::RightGivers(platform::OwnerOf(folder), "write") + ", or " + other_folder;
    }
    case ENOSPC:
    case EDQUOT:
      return "room made on its disk lets it be written, or " + other_folder + " on another disk";
    case EROFS:
      return other_folder + " on a disk that can be written";
    case ELOOP:
      return "the links on its way must be mended, or " + other_folder;
    default:
      return other_folder;
  }
}

std::optional<std::string> UnwritableOutputText(const fs::path& out, std::string_view what,
                                                std::string_view nothing_done) {
  const std::string file = (what.empty() ? std::string() : std::string(what) + " ") + platform::PathText(out);
  if (const std::optional<platform::RefusedLink> link = platform::FirstRefusedLink(out))
    return "cannot write " + file + ": " + link->Refusal() + "; " + std::string(nothing_done);
  const HoldingFolder holding = FolderHolding(out);
  int error = holding.error;
  if (error == 0) {
    // Asked of the system, nothing made: its rights, its mount and its disk decide.
    const platform::WalkedName walked = platform::WalkToFolderOf(holding.folder / out.filename());
    if (walked.refused)
      return "cannot write " + file + ": " + walked.refused->Refusal() + "; " + std::string(nothing_done);
    error = walked ? platform::NewFileRefusal(walked.folder.get()) : walked.error;
    if (error == 0) return std::nullopt;
  }
  return "cannot write " + file + " into " + platform::PathText(holding.folder) + ": " +
         platform::SystemReasonText(error) + "; " + std::string(nothing_done) + "; " +
         OutputFolderWayOn(holding.folder, error);
}

}  // namespace kdxml_host
