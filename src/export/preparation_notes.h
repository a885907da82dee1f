// The project's preparation notes (编制说明): a text the host keeps in the notes sheet, the row
// "编制说明" of the project's 编制表, in the cell that [编制说明] 编制说明 of the mapping file names
// ("column:row", both parts required), on every sheet of the workbook.
#pragma once

#include <string>
#include <string_view>

#include "export/export_checks.h"
#include "export/project_export.h"

namespace xml_export {

// The check's reports: no notes, and a notes sheet that cannot be read (shown in place of the job's
// fixed message).
inline constexpr std::string_view kNotesMissing = "编制说明为空！";
inline constexpr std::string_view kNotesUnreadable = "编制说明无法读取！";

// What the notes rows of the project hold.
struct ProjectNotes {
  int rows = 0;                    // notes rows in 编制表
  bool last_unreadable = false;    // the last notes row holds no workbook of ours
  std::string last_first_sheet;    // the notes cell on sheet 0 of the last readable notes row
  std::string text;                // the notes cells of every sheet but 变量页 of every readable row,
                                   // joined: "" until the first non-empty one, then LF CR before each
};

// Reads the notes rows of 编制表 of the project's 工程库.DB in Sort order. A missing database or table
// gives no rows; one that cannot be opened shows "打开库出错" and gives none. Raises MappingCellError
// when a notes row is met and the mapping file's notes cell names no cell.
ProjectNotes ReadProjectNotes(const ProjectExport& project);

// The notes check: report kNotesMissing when the notes cell on sheet 0 of the last notes row is empty
// after trimming (or there is no notes row), "" when it holds text. A notes sheet that cannot be read
// shows kNotesUnreadable, and a notes cell the mapping file does not name shows the mapping error;
// either stops the export (ran false).
CheckResult CheckPreparationNotes(const ProjectExport& project);

}  // namespace xml_export
