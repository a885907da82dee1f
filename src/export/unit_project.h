// One 单位工程 element of an exported file: its eight attributes from the unit's 000.GC, the mapping file
// and the project summary, then the unit's eleven sections and its indicator block.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "export/project_export.h"
#include "platform/xml.h"

namespace xml_export {

// Writes the unit whose 工程号 the summary row gives. A 工程号 that is not one plain folder name is
// never made into a path: the unit is written as a unit whose folder is missing (its attributes from
// empty values, the database message, no section). A unit whose databases cannot be opened keeps the
// attribute-only element; the export goes on with the next unit.
void WriteUnitProject(ProjectExport& project, const std::vector<ProjectSummaryRow>& summary,
                      std::string_view unit_no, platform::xml::Node unit_element);

// 建筑面积 by the floor-area rule: "", "m2", U+E000 and "㎡" give "0"; then the text before the first
// U+E000, the first "㎡" and the first "m" in turn; an empty result gives "1" ("m" alone gives "1").
std::string FloorAreaText(std::string_view text);

// The value of the first line of the file whose name (the text before its first "=") equals the key,
// ASCII case ignored, untrimmed, sections ignored; the default when it is empty, when no line has the
// key or when the file cannot be read.
std::string ReadNameValue(std::string_view file, std::string_view key, std::string_view default_text);

}  // namespace xml_export
