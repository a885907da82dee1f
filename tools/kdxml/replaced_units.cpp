#include "kdxml/replaced_units.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <set>
#include <system_error>

#include "bidform/unit_folder_names.h"
#include "common/project_reads.h"
#include "common/import_marker.h"
#include "common/text_helpers.h"
#include "kdxml/host_hints.h"
#include "platform/db/connection.h"
#include "platform/shared_folders/entry_changes.h"
#include "platform/shared_folders/entry_group.h"
#include "platform/shared_folders/file_replace.h"
#include "platform/shared_folders/name_in_any_case.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/text.h"

namespace kdxml_host {

namespace fs = std::filesystem;

namespace {

// Whether `name` in `project` is a folder of its own, not a link to one.
bool IsRealFolder(const fs::path& project, const std::string& name) {
  std::error_code error;
  return fs::is_directory(fs::symlink_status(project / name, error));
}

bool HoldsUnitFiles(const fs::path& folder) {
  return platform::FileExists(platform::PathText(folder / "000.GC")) ||
         platform::FileExists(platform::PathText(folder / "工程库.DB"));
}

// The folders of the project named and filled as an import's units.
std::set<std::string> UnitsByTheirFolders(const fs::path& project) {
  std::set<std::string> units;
  std::error_code error;
  for (fs::directory_iterator it(project, error), end; !error && it != end; it.increment(error)) {
    const std::string name = platform::PathText(it->path().filename());
    if (bidform::IsUnitFolderName(name) && IsRealFolder(project, name) && HoldsUnitFiles(it->path()))
      units.insert(name);
  }
  return units;
}

// What a summary set aside is named in the project folder: "<prefix><pid>-<its own name>", so that the
// next import into the folder knows the leftovers of a process killed outright.
constexpr std::string_view kAsidePrefix = ".kdxml-replaced-";

// The project's summary database and its journals, in whatever letter case the folder holds them.
bool IsSummaryFile(const std::string& name) {
  const std::string upper = platform::AsciiUpper(name);
  for (const char* summary : {"汇总库.DB", "汇总库.DB-JOURNAL", "汇总库.DB-WAL", "汇总库.DB-SHM"})
    if (upper == summary) return true;
  return false;
}

// What stands at a summary's name that is no file: "" for a file.
std::string NoFile(const fs::path& path, const fs::file_status& status) {
  if (fs::is_regular_file(status)) return "";
  if (fs::is_directory(status)) return "a folder";
  if (fs::is_symlink(status)) {
    std::error_code error;
    return fs::exists(path, error) ? "a link" : "a link to nothing";
  }
  return "no regular file";
}

// Renames `from` to `to` through the folders the opener walks to: 0, or errno (EPERM for a link of
// another user on the way).
int RenameThroughOpener(const fs::path& from, const fs::path& to) {
  try {
    return platform::RenameEntry(from, to);
  } catch (const platform::OpenRefused&) {
    return EPERM;
  }
}

// Holds the summary as this process's (platform::KeepHeldAsLiveAt) before it is set aside under a name of
// this process's own: a command in another pid namespace, which cannot see this process, never takes it
// for a stopped process's and removes it.
void HoldAsLiveBeforeSettingAside(const fs::path& file) {
  // A walk refused is refused again by the rename that follows, naming what stands in the way.
  const platform::WalkedName walked = platform::WalkToFolderOf(file);
  if (walked) (void)platform::KeepHeldAsLiveAt(walked.folder.get(), walked.name);
}

// Removes a summary set aside, as a file (or whatever another user put at its name, as a link).
void RemoveAside(const fs::path& aside) {
  try {
    platform::RemoveEntry(aside);
  } catch (const platform::OpenRefused&) {
    // Reached only through another user's link: nothing of this user's is there.
  }
}

}  // namespace

UnfinishedImportNote ReimportNote(const HostOptions& options, const std::string& file,
                                  const fs::path& project) {
  return {project, [options, file](const std::string& folder) {
            return "the import did not end: " + folder +
                   " now holds the import as far as it got, in place of the project it replaced, is marked "
                   "unfinished and must be imported again: " +
                   HostCommand(options, "import-headless", {}, {file, folder});
          }};
}

UnfinishedImportNote NewImportNote(const fs::path& project, std::function<std::string(const std::string& folder)> way_on) {
  return {project, [way_on = std::move(way_on)](const std::string& folder) {
            return "the import did not end: " + folder +
                   " holds the import as far as it got and is marked unfinished: " + way_on(folder);
          }};
}

namespace {

// The note of the import's folder as it stands now: where another user moved the folder the import
// held, the note names that folder, which holds the work and its mark.
std::string NoteText(const UnfinishedImportNote& note) {
  const fs::path moved = platform::HeldFolders::WhereNow(note.project);
  return note.text(platform::PathText(moved.empty() ? note.project : moved));
}

// Whether the import left its folder marked: a folder only held for the import (made, never taken
// over) holds the hold's mark, and goes with the hold; a mark of another process at work is not ours.
bool LeftMarked(const fs::path& project) {
  const std::string folder = platform::PathText(project);
  const ProjectMark mark = MarkOf(folder);
  return mark != ProjectMark::kNone && mark != ProjectMark::kInProgress && !IsMadeForThisImport(folder);
}

}  // namespace

void NoteImportLeftUnfinished(const UnfinishedImportNote& note) {
  if (LeftMarked(note.project)) Note(NoteText(note));
}

ImportStopNote::ImportStopNote(UnfinishedImportNote note)
    : note_([note = std::move(note)] {
        if (!LeftMarked(note.project)) return;
        const std::string text = "kdxml: " + NoteText(note) + "\n";
        (void)!::write(STDERR_FILENO, text.data(), text.size());
      }) {}

ReplacedSummary::ReplacedSummary(const fs::path& project) : project_(project) {
  platform::RemoveStoppedProcessEntries(project_, kAsidePrefix);
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator it(project_, error), end; !error && it != end; it.increment(error)) {
    if (!IsSummaryFile(platform::PathText(it->path().filename()))) continue;
    const fs::file_status status = it->symlink_status(error);
    if (error) break;
    // The import would write its summary into what stands there, or remove it: neither is its to do.
    if (const std::string what = NoFile(it->path(), status); !what.empty()) {
      failure_ = platform::PathText(it->path()) + " is " + what +
                 ", where the import writes the project's summary database: move it away and import again";
      return;
    }
    files.push_back(it->path());
  }
  if (files.empty()) return;
  // Unfinished from here on: a stop leaves a folder every command refuses, never a project without
  // its summary that looks whole.
  if (MarkOf(platform::PathText(project_)) == ProjectMark::kNone) {
    // Held: a stop finds the mark written whole, or not begun, and its note tells the folder so.
    const platform::StopsHeld stops_held;
    if (!MarkImportStarted(platform::PathText(project_))) {
      failure_ = MarkNotWrittenMessage(platform::PathText(project_), errno);
      return;
    }
    marked_here_ = true;
  }
  const std::string tag = platform::ProcessTag(kAsidePrefix) + "-";
  {
    const platform::StopsHeld stops_held;
    remove_on_stop_.emplace([this] {
      for (const auto& [file, aside] : aside_) RemoveAside(aside);
    });
  }
  for (const fs::path& file : files) {
    const fs::path aside = project_ / (tag + platform::PathText(file.filename()));
    int renamed = 0;
    {
      const platform::StopsHeld stops_held;
      HoldAsLiveBeforeSettingAside(file);
      renamed = RenameThroughOpener(file, aside);
      if (renamed == 0) aside_.emplace_back(file, aside);
    }
    if (renamed != 0) {
      failure_ = "cannot set aside the summary database " + platform::PathText(file) +
                 " of the project the import replaces: " + platform::SystemReasonText(renamed);
      if (const std::string back = PutBack(); !back.empty()) failure_ += "; " + back;
      return;
    }
  }
}

ReplacedSummary::~ReplacedSummary() {
  // An end without Discard or PutBack (an error the command did not expect) keeps nothing aside: the
  // folder stays marked.
  Discard();
}

void ReplacedSummary::Discard() {
  const platform::StopsHeld stops_held;
  // The summary the import made keeps the mode and group of the one it replaces, whatever the umask.
  for (const auto& [file, aside] : aside_) {
    platform::KeepReplacedRightsOf(platform::EntryInAnyCase(project_, platform::PathText(file.filename())), aside);
    RemoveAside(aside);
  }
  aside_.clear();
}

std::string ReplacedSummary::PutBack() {
  std::string failure;
  {
    const platform::StopsHeld stops_held;
    for (const auto& [file, aside] : aside_) {
      const int error = RenameThroughOpener(aside, file);
      if (error != 0 && failure.empty())
        failure = "cannot put back the summary database " + platform::PathText(file) + ": " +
                  platform::SystemReasonText(error);
    }
    aside_.clear();
  }
  // A folder whose summary could not all go back stays marked.
  if (failure.empty() && marked_here_) MarkImportFinished(platform::PathText(project_));
  marked_here_ = false;
  return failure;
}

std::vector<std::string> UnitsOfProject(const fs::path& project) {
  // A project whose import or recalculation stopped has records that tell part of it at best.
  std::set<std::string> units;
  if (MarkOf(platform::PathText(project)) == ProjectMark::kNone) units = UnitsListed(project);
  if (units.empty()) units = UnitsByTheirFolders(project);
  std::vector<std::string> folders;
  for (const std::string& unit : units)
    if (platform::IsPlainName(unit) && IsRealFolder(project, unit)) folders.push_back(unit);
  return folders;
}

std::vector<std::string> ImportedUnitFolders(const NameValueList& imported) {
  std::vector<std::string> folders;
  for (const std::string& unit : imported)
    folders.push_back(platform::PathText(platform::ResolvePath(unit.substr(0, unit.find('='))).filename()));
  return folders;
}

RemovedUnits RemoveUnitsNotImported(const fs::path& project, const std::vector<std::string>& units,
                                    const std::vector<std::string>& imported) {
  RemovedUnits outcome;
  for (const std::string& unit : units) {
    if (std::find(imported.begin(), imported.end(), unit) != imported.end()) continue;
    // Emptied through the folder as opened, no link in it followed; a link put at its name meanwhile is
    // removed as a link, nothing it leads to touched.
    std::string failure;
    try {
      if (const int error = platform::RemoveEntry(project / unit); error != 0 && error != ENOENT)
        failure = platform::SystemReasonText(error);
    } catch (const platform::OpenRefused& refused) {
      failure = refused.what();
    }
    if (!failure.empty()) {
      outcome.failure = "cannot remove the unit folder " + platform::PathText(project / unit) +
                        " of the project the import replaced: " + failure;
      return outcome;
    }
    outcome.removed.push_back(unit);
  }
  return outcome;
}

std::vector<platform::PlannedChange> ReimportChanges(const fs::path& project, const std::vector<std::string>& units) {
  using platform::Change;
  const auto resolved = [&project](std::string_view name) {
    return platform::ResolvePath(platform::PathText(project / name));
  };
  // The template's copy takes 工程库.DB's place as a new file renamed over it.
  std::vector<platform::PlannedChange> changes{{Change::kMakeEntries, project},
                                               {Change::kReplaceEntry, resolved(kImportMarkerFile)},
                                               {Change::kReplaceEntry, resolved("000.GC")},
                                               {Change::kReplaceEntry, resolved("工程库.DB")}};
  std::error_code error;
  for (fs::directory_iterator it(project, error), end; !error && it != end; it.increment(error))
    if (IsSummaryFile(platform::PathText(it->path().filename())) || it->is_symlink(error))
      changes.push_back({Change::kReplaceEntry, it->path()});
  for (const std::string& unit : units) {
    changes.push_back({Change::kMakeEntries, project / unit});
    changes.push_back({Change::kRemoveTree, project / unit});
    // The unit's fee standards are removed and written anew as a new file renamed into place.
    changes.push_back({Change::kReplaceEntry, platform::ResolvePath(platform::PathText(project / unit / "GxZb.Gf"))});
  }
  return changes;
}

}  // namespace kdxml_host
