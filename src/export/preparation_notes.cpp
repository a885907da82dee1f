/*
 * Gathers the notes text from the project's sheet table and turns its state into a check result.
 * The reader walks the rows and records what it found; the check judges only that record, so both
 * see the same rows.
 */
#include "export/preparation_notes.h"

#include "common/text_helpers.h"
#include "export/sheet_table.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace xml_export {

namespace {

constexpr std::string_view kNotesName = "编制说明";
constexpr std::string_view kVariablesSheet = "变量页";

std::pair<int, int> NotesCell(const ExportContext& job) {
  const std::string position = job.mapping.Read("编制说明", "编制说明");
  const auto cell = platform::cell::ParseCellPosition(position);
  if (!cell) throw MappingCellError("编制说明", "编制说明", position);
  return *cell;
}

// Adds a cell's text to the notes: the first non-empty text starts them, each later one (empty or
// not) follows a line feed and a carriage return, in that order.
void JoinNotes(std::string& notes, const std::string& text) {
  // Leading empty texts leave no trace: "", "A", "", "B" gives "A\n\r\n\rB".
  if (notes.empty()) {
    notes = text;
  } else {
    notes += "\n\r";
    notes += text;
  }
}

}  // namespace

ProjectNotes ReadProjectNotes(const ProjectExport& project) {
  ProjectNotes notes;
  std::vector<SheetRow> rows;
  if (ReadSheetTable(project.project_dir + "\\工程库.DB", rows) != SheetTableRead::kRead) return notes;
  platform::cell::SheetDocument sheet;
  for (const SheetRow& row : rows) {
    if (row.name != kNotesName) continue;
    // Resolved only once a notes row matches, so a bad mapping entry goes unnoticed in a project
    // without one.
    const auto [column, cell_row] = NotesCell(project.job);
    ++notes.rows;
    // Overwritten by each notes row, so a later readable row clears an earlier failure.
    notes.last_unreadable = !OpenSheet(row, sheet);
    if (notes.last_unreadable) continue;
    // Taken outside the loop below, so sheet 0 counts here even when its label is 变量页.
    notes.last_first_sheet = sheet.GetCellString(column, cell_row, 0);
    for (int index = 0; index < sheet.SheetCount(); ++index) {
      if (sheet.SheetLabel(index) == kVariablesSheet) continue;
      JoinNotes(notes.text, sheet.GetCellString(column, cell_row, index));
    }
  }
  return notes;
}

CheckResult CheckPreparationNotes(const ProjectExport& project) {
  ProjectNotes notes;
  try {
    notes = ReadProjectNotes(project);
  } catch (const MappingCellError& error) {
    platform::ui::ShowMessage(error.what());
    return {{}, false};
  }
  // Tested before the text, which may still come from an earlier readable row.
  if (notes.last_unreadable) {
    platform::ui::ShowMessage(kNotesUnreadable);
    return {std::string(kNotesUnreadable), false};
  }
  if (platform::Trim(notes.last_first_sheet).empty()) return {std::string(kNotesMissing), true};
  return {};
}

}  // namespace xml_export
