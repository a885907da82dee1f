// Whether this user may make every change a command would make to a project: a command never changes a
// project it cannot change whole. Each writer lists what it will change (platform::PlannedChange) and
// asks here before its first change; the refusal names the first file or folder in the way.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shared_folders/change_rights.h"

// The refusal of a command that would make `changes` to the project in `project`, when this user may
// not make one of them (platform::FirstForbiddenChange): "this user may not write project R (owner a):
// may not write PATH (owner b); nothing was changed" (a recalculation's private folder of user b's
// named as left by b's recalculation, which b's next one removes), or, for an entry no command changes
// through, whoever asks: "project R (owner a) is not written: PATH is a link of user b (to TARGET): a link
// another user made is never followed; only its owner b or …; nothing was changed".
// nullopt when the rights allow every change.
std::optional<std::string> ProjectChangesRefusal(const std::filesystem::path& project,
                                                 std::span<const platform::PlannedChange> changes);

// The refusal of a command that would read `reads` (platform::Change::kReadFile, kReadFolder) of the
// project in `project`, when one of them is never read (another user's link on the way or at it, no file
// where a file is read): "project R (owner a) is not opened: PATH is a FIFO of user b, not a file: it is
// never opened as one; only its owner b or …; nothing was changed". nullopt when every one may be read.
std::optional<std::string> ProjectReadsRefusal(const std::filesystem::path& project,
                                               std::span<const platform::PlannedChange> reads);

// The start of the name of the private folder a project's recalculation (host-recalc) works in beside
// each database (".kdxml-recalc<pid>-XXXXXX", mode 700): one left by another user's recalculation that
// was killed outright can be removed only by that user, whose next recalculation of the project does.
inline constexpr std::string_view kRecalculationScratchPrefix = ".kdxml-recalc";

// "NAME (owner USER)": a file or folder and whose it is (its owner left out when it cannot be looked at).
std::string WithOwner(const std::string& shown, const std::filesystem::path& path);

// The changes of a project that another one takes the place of whole: the new one made in a private
// folder beside it, exchanged with it, and the old one removed with everything it holds.
std::vector<platform::PlannedChange> ProjectReplacedWhole(const std::filesystem::path& project);
