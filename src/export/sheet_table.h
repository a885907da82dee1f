// The sheets the host keeps in a work database's 编制表 (the project's notes sheet, a unit's
// overview-and-features sheet): the rows read in Sort order, and a row's workbook opened from its blob
// in memory, so that no working file is ever written beside the database.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cell.h"

namespace xml_export {

// One row of 编制表.
struct SheetRow {
  std::string name;   // 名称, trimmed
  std::string bytes;  // 文件 (the workbook), empty for no value
  bool has_file = false;
};

enum class SheetTableRead {
  kRead,    // the rows were read
  kAbsent,  // the database file does not exist, or it holds no table 编制表
  kFailed   // the file exists but cannot be read as a database with that table; "打开库出错" was shown
};

// Reads 编制表 of the work database (a path text of the system), ordered by Sort. Never creates a file.
SheetTableRead ReadSheetTable(std::string_view work_db, std::vector<SheetRow>& rows);

// Opens the row's workbook. False, with the reason, when the row has no workbook or one that is not in
// the sheet format of this system.
bool OpenSheet(const SheetRow& row, platform::cell::SheetDocument& sheet, std::string* reason = nullptr);

// The cell a mapping line names in an overview-and-features section: column before the first ":",
// row after it, an empty part counting as 1; without ":" the text is a row in column 1 ("7" is column
// 1, row 7; "" is column 1, row 1). nullopt when a part is neither empty nor a whole number of at
// least 1.
std::optional<std::pair<int, int>> ParseLenientCellPosition(std::string_view text);

// A mapping line whose value names no cell: an error of the mapping file that stops the export. The
// message names the section and the line.
class MappingCellError : public std::runtime_error {
 public:
  MappingCellError(std::string_view section, std::string_view key, std::string_view value);
};

}  // namespace xml_export
