#include "common/project_rights.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/process_identity.h"
#include "platform/shared_folders/writing_group.h"

namespace fs = std::filesystem;

namespace {

std::string OwnerText(const std::optional<uid_t>& owner) {
  return owner ? " (owner " + platform::UserName(*owner) + ")" : std::string();
}

// The way on from another user's recalculation folder in the way: the recalculation at work in it, while
// the process its name gives may still be its maker; else only that user may remove it.
std::string LeftoverNote(const platform::ForbiddenChange& forbidden, const fs::path& project) {
  const std::string name = forbidden.path.filename().string();
  if (!forbidden.owner || *forbidden.owner == ::geteuid() || !name.starts_with(kRecalculationScratchPrefix) ||
      name.size() == kRecalculationScratchPrefix.size() ||
      !std::isdigit(static_cast<unsigned char>(name[kRecalculationScratchPrefix.size()])))
    return "";
  const std::string user = platform::UserName(*forbidden.owner);
  const std::string digits = name.substr(kRecalculationScratchPrefix.size(), 9);
  const long pid = std::strtol(digits.c_str(), nullptr, 10);
  if (struct stat status {}; platform::StatName(forbidden.path, &status) == 0 && platform::MayRunSince(pid, status.st_mtime))
    return ": it is the work of a recalculation by user " + user + " that runs now, " + platform::ProcessText(pid) +
           "; try again once it has ended";
  return ": it is what a recalculation by user " + user + " left when it was stopped, and user " + user +
         "'s next host-recalc of project " + platform::PathText(project.filename()) + " removes it";
}

// Who may mend a change this user may not make to another user's file or folder: a group this user is
// not in, where joining it would let the whole of `changes` through, or its owner and the administrator.
std::string RightsWayOn(const platform::ForbiddenChange& forbidden, std::span<const platform::PlannedChange> changes) {
  if (!forbidden.owner || *forbidden.owner == ::geteuid()) return "";
  const std::string owner = platform::UserName(*forbidden.owner);
  // Only the sticky bit keeps this user from replacing it: no group changes that.
  if (forbidden.action == "replace") return ": only its owner " + owner + " or the administrator may replace it";
  const int mode = forbidden.action == "read" ? R_OK | X_OK : W_OK | X_OK;
  if (const std::optional<gid_t> group = platform::GroupThatMay(forbidden.path, mode);
      group && !platform::FirstForbiddenChange(changes, *group))
    return ": " + platform::NotInGroupThatMay(forbidden.path, mode);
  return ": " + platform::RightGivers(forbidden.owner, forbidden.action);
}

// "may not write PATH (owner b)", with the way on: another user's recalculation that left it, a group
// this user is not in, or who may give this user the right.
std::string RightsReason(const platform::ForbiddenChange& forbidden, const fs::path& project,
                         std::span<const platform::PlannedChange> changes) {
  std::string way_on = LeftoverNote(forbidden, project);
  if (way_on.empty()) way_on = RightsWayOn(forbidden, changes);
  return "may not " + forbidden.action + " " + platform::PathText(forbidden.path) +
         OwnerText(forbidden.owner) + way_on;
}

}  // namespace

std::string WithOwner(const std::string& shown, const fs::path& path) {
  return shown + OwnerText(platform::OwnerOf(path));
}

std::optional<std::string> ProjectChangesRefusal(const fs::path& project,
                                                 std::span<const platform::PlannedChange> changes) {
  const std::optional<platform::ForbiddenChange> forbidden = platform::FirstForbiddenChange(changes);
  if (!forbidden) return std::nullopt;
  // An entry no command changes through (another user's link, a FIFO) is what stops the command, not
  // this user's rights: the project is named as one that is not written, whoever asks.
  if (!forbidden->reason.empty())
    return WithOwner("project " + platform::PathText(project.filename()), project) +
           " is not written: " + forbidden->reason + "; nothing was changed";
  return "this user may not write " +
         WithOwner("project " + platform::PathText(project.filename()), project) + ": " +
         RightsReason(*forbidden, project, changes) + "; nothing was changed";
}

std::optional<std::string> ProjectReadsRefusal(const fs::path& project,
                                               std::span<const platform::PlannedChange> reads) {
  const std::optional<platform::ForbiddenChange> forbidden = platform::FirstForbiddenChange(reads);
  if (!forbidden) return std::nullopt;
  const std::string shown = WithOwner("project " + platform::PathText(project.filename()), project);
  // What a read refuses is an entry of the project that is never read (another user's link, a FIFO, a
  // folder where a file belongs), whoever asks, the project's owner included.
  if (!forbidden->reason.empty())
    return shown + " is not opened: " + forbidden->reason + "; nothing was changed";
  return "this user may not open " + shown + ": " + RightsReason(*forbidden, project, reads) +
         "; nothing was changed";
}

std::vector<platform::PlannedChange> ProjectReplacedWhole(const fs::path& project) {
  using platform::Change;
  return {{Change::kMakeEntries, project.parent_path()},
          {Change::kReplaceEntry, project},
          {Change::kRemoveTree, project}};
}
