// The mark of a project folder that an import is building. The import writes its databases without
// waiting for the disk at each commit and saves them once at its end (DeferredSync); a crash of the
// process or the machine before that end can leave a half-built folder whose databases are damaged. The
// mark is on the disk before the first database is written and leaves only after the folder is saved,
// so a folder that still carries it is damaged, and every command that opens the project refuses it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The file that marks the folder (inside the project folder).
inline constexpr std::string_view kImportMarkerFile = "导入未完成.txt";

// Writes the mark into the existing project folder; false when it could not be written.
bool MarkImportStarted(std::string_view project_folder);
// Writes the mark of a recalculation that replaces the project's databases one by one: a stop part-way
// leaves some units recalculated and others not. Only a recalculation run to its end takes it away
// (RecalculationMayFinish); false when it could not be written.
bool MarkRecalculationStarted(std::string_view project_folder);
// Makes the project folder (and its parents) with the mark already inside: a missing folder is made
// marked under a name of this process beside it and renamed into place, so that no stop leaves it
// there unmarked; an existing folder is marked. False when the folder is not there marked afterwards.
bool MakeMarkedFolder(std::string_view project_folder);
// Removes the mark once the import (or the recalculation) has saved the folder.
void MarkImportFinished(std::string_view project_folder);
// The message for the user when the project folder carries the mark (nullopt when it does not). Every
// command that opens a project refuses a marked one with it.
std::optional<std::string> HalfBuiltProjectMessage(std::string_view project_folder);
// True when the folder carries no mark, or the mark of a stopped recalculation, which a new
// recalculation of the whole project completes.
bool RecalculationMayFinish(std::string_view project_folder);

// While a HoldImportMarks lives, MarkImportFinished leaves the mark of the folder it names and the
// hold removes it as it ends (normally or by an error): a command that goes on writing into the project
// an import has just made (the pricing import) keeps the project marked up to its last write. A
// process killed or stopped by a signal meanwhile leaves the mark. A hold made while another lives
// does nothing.
class HoldImportMarks {
 public:
  HoldImportMarks();
  ~HoldImportMarks();
  HoldImportMarks(const HoldImportMarks&) = delete;
  HoldImportMarks& operator=(const HoldImportMarks&) = delete;

 private:
  bool holds_ = false;
};
