#include "common/project_rights.h"

#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

std::string OwnerText(const std::optional<uid_t>& owner) {
  return owner ? " (owner " + platform::UserName(*owner) + ")" : std::string();
}

}  // namespace

std::string WithOwner(const std::string& shown, const fs::path& path) {
  return shown + OwnerText(platform::OwnerOf(path));
}

std::optional<std::string> ProjectChangesRefusal(const fs::path& project,
                                                 std::span<const platform::PlannedChange> changes) {
  const std::optional<platform::ForbiddenChange> forbidden = platform::FirstForbiddenChange(changes);
  if (!forbidden) return std::nullopt;
  if (!forbidden->reason.empty())
    return "this user may not write " + WithOwner("project " + platform::PathText(project.filename()), project) +
           ": " + forbidden->reason + "; nothing was changed";
  return "this user may not write " + WithOwner("project " + platform::PathText(project.filename()), project) +
         ": may not " + forbidden->action + " " + platform::PathText(forbidden->path) +
         OwnerText(forbidden->owner) + "; nothing was changed";
}

std::optional<std::string> ProjectReadsRefusal(const fs::path& project,
                                               std::span<const platform::PlannedChange> reads) {
  const std::optional<platform::ForbiddenChange> forbidden = platform::FirstForbiddenChange(reads);
  if (!forbidden) return std::nullopt;
  const std::string reason = !forbidden->reason.empty()
                                 ? forbidden->reason
                                 : "may not " + forbidden->action + " " + platform::PathText(forbidden->path) +
                                       OwnerText(forbidden->owner);
  return "this user may not open " + WithOwner("project " + platform::PathText(project.filename()), project) +
         ": " + reason + "; nothing was changed";
}

std::vector<platform::PlannedChange> ProjectReplacedWhole(const fs::path& project) {
  using platform::Change;
  return {{Change::kMakeEntries, project.parent_path()},
          {Change::kReplaceEntry, project},
          {Change::kRemoveTree, project}};
}
