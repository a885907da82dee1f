#include "hostgen/notes_sheet.h"

namespace hostgen {

namespace {

// Stand-in writer: an empty blob, which the notes import stores and reports as it would any sheet
// it cannot read. Replaced by the platform's sheet writer.
std::string EmptySheetBytes() { return {}; }

}  // namespace

std::string NotesSheetBlob() { return EmptySheetBytes(); }

}  // namespace hostgen
