#include "hostgen/install/notes_sheet.h"

#include "platform/cell.h"

namespace hostgen {

std::string NotesSheetBlob() {
  // A title in the first cell shows that the rest of the sheet survives the notes import, which
  // sets only the notes cell.
  auto sheet = platform::cell::SheetDocument::New({"编制说明"});
  sheet.SetCellString(1, 1, 0, "编制说明");
  return sheet.ToBlob();
}

}  // namespace hostgen
