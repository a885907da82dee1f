// The notes sheet of the template's 编制表: the blob that the host keeps for the row "编制说明".
#pragma once

#include <string>

namespace hostgen {

// The sheet file bytes of an empty notes sheet: one sheet labelled "编制说明" whose notes cell
// (kNotesCellPosition of the mapping file) is empty. Written by the local writer below until the
// platform's sheet format is available to the generator; the blob is then produced through it.
std::string NotesSheetBlob();

}  // namespace hostgen
