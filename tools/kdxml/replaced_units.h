// A project that an import into its folder replaces (import-headless --overwrite, or into the folder
// of a stopped import): its unit folders, found before the import rewrites the project's records, and
// those the file lacks removed after it; its summary database, set aside before the import; and what
// the user is told when the import does not end. Nothing else of the folder is touched: a folder of
// the user's, a link (and what it names) stay.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bidform/import_context.h"
#include "common/project_reads.h"  // ProjectReads, which the import checks too
#include "kdxml/host_commands.h"
#include "platform/shared_folders/change_rights.h"
#include "platform/shared_folders/stop_cleanup.h"

namespace kdxml_host {

// The unit folders of the project in `project`, by name: those its own records name (the 工程号 of
// the unit rows of its 汇总库.DB, 项目_工程汇总 and 项目_工程项目), or, where they cannot be read (a
// stopped import or recalculation, a summary missing or damaged), the folders named as an import
// names units (bidform::IsUnitFolderName) that hold a unit's files (000.GC or 工程库.DB). Only real
// folders: a link is never taken for a unit, nor followed to decide.
std::vector<std::string> UnitsOfProject(const std::filesystem::path& project);

// The unit folders an import wrote, by name (`imported`: per unit "UNIT_FOLDER=工程名称", the folder a
// path).
std::vector<std::string> ImportedUnitFolders(const NameValueList& imported);

struct RemovedUnits {
  std::vector<std::string> removed;  // the unit folders removed, by name, in the order of `units`
  std::string failure;               // why one could not be removed ("" when none failed)
};

// Removes the folders of `units` (names in `project`, as UnitsOfProject gave them) that the import
// did not write (`imported`: per unit "UNIT_FOLDER=工程名称"). Stops at the first that cannot be
// removed, naming it and the reason.
RemovedUnits RemoveUnitsNotImported(const std::filesystem::path& project,
                                    const std::vector<std::string>& units, const NameValueList& imported);

// What an import into the folder of the project in `project` changes there, for a check of this user's
// rights before its first change: the mark, the project's 000.GC and summary replaced, its 工程库.DB
// written in place (the template copied over it), and each of its unit folders `units` (as
// UnitsOfProject gave them) emptied and filled anew, or removed when the file lacks it.
std::vector<platform::PlannedChange> ReimportChanges(const std::filesystem::path& project,
                                                     const std::vector<std::string>& units);

// The summary database (汇总库.DB, with its journals) of the project an import into its folder replaces:
// the host's results over the old project's units (项目_工程项目, the bill and fee totals of its
// recalculation), or a file that is no database at all. The imported project must stand as a fresh
// import leaves it, with the summary the import makes and its results left to the host's next
// recalculation, so the old summary is set aside before the import: the folder is marked unfinished
// first (unless a mark is there already), then the files are renamed to names of this process
// ("汇总库.DB.replaced<pid>") in the folder. Once the import has begun writing they are removed
// (Discard); an import refused before its first write (the file unread, the host's files missing)
// puts them back, and the mark written here goes again (PutBack). A stop removes them, leaving the
// folder marked; a process killed outright leaves them until the next import into the folder. Anything
// of the summary's names that is no file (a folder, a link) is refused before the mark, untouched:
// it is the user's, and the import could write no summary there.
class ReplacedSummary {
 public:
  explicit ReplacedSummary(const std::filesystem::path& project);
  ~ReplacedSummary();
  ReplacedSummary(const ReplacedSummary&) = delete;
  ReplacedSummary& operator=(const ReplacedSummary&) = delete;

  // Why the summary could not be set aside, the folder as it was: "" when it was (or there was none).
  const std::string& failure() const { return failure_; }
  // Whether this set the folder's mark (which PutBack takes away again).
  bool marked_here() const { return marked_here_; }
  // The import wrote into the folder: the old summary goes for good, the one the import made given its
  // mode and group.
  void Discard();
  // The import wrote nothing: the old summary is put back; the mark set here is handed to
  // MarkImportFinished (a caller that holds HoldImportMarks then finishes it). "" when all went back,
  // else what could not, naming the file and the reason.
  std::string PutBack();

 private:
  std::filesystem::path project_;
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> aside_;  // (file, its name aside)
  bool marked_here_ = false;
  std::string failure_;
  std::optional<platform::StopCleanup> remove_on_stop_;
};

// What the user is told of an import that did not end in the folder `project`: the folder holds the
// import as far as it got, marked unfinished, and the note says so with the way on (the command that
// imports the file again, or the deletion of the folder).
// The folder that holds the work is the one the import held: where another user moved it meanwhile,
// the note names it where it stands now, and its way on leads there.
struct UnfinishedImportNote {
  std::filesystem::path project;
  // The note (without "kdxml: ") of the import's folder as it stands now (`folder`, a path text).
  std::function<std::string(const std::string& folder)> text;
};

// The note of a re-import (a failure, a full disk, a tax method refused, a stop): it has written into
// the folder in place, the old project is gone, and the command that imports `file` into that folder
// again completes it.
UnfinishedImportNote ReimportNote(const HostOptions& options, const std::string& file,
                                  const std::filesystem::path& project);

// The note of an import into a new folder: `way_on` says what the user does with the folder as it
// stands now ("import it again: COMMAND, or delete it").
UnfinishedImportNote NewImportNote(const std::filesystem::path& project,
                                   std::function<std::string(const std::string& folder)> way_on);

// Notes `note` when its folder is marked by the import (nothing when the import stopped before its
// first write: the folder as it was, or only held for the import and taken back).
void NoteImportLeftUnfinished(const UnfinishedImportNote& note);

// The same note for an import stopped while the scope lasts (stop_cleanup), written as the stop ends
// the command. Made before the import's first mark, so that no stop after it goes untold.
class ImportStopNote {
 public:
  explicit ImportStopNote(UnfinishedImportNote note);

 private:
  platform::StopCleanup note_;
};

}  // namespace kdxml_host
