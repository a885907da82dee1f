// The notes sheet of the template's 编制表: the blob that the host keeps for the row "编制说明".
#pragma once

#include <string>

namespace hostgen {

// The sheet file bytes of the notes sheet, in the platform's sheet format: one sheet labelled
// "编制说明" with a title in cell 1:1 and the notes cell (kNotesCellPosition of the mapping file) empty.
std::string NotesSheetBlob();

}  // namespace hostgen
