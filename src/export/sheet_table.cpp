/*
 * Reads a unit's 编制表 into memory, opens the sheet stored in one of its rows and parses the cell
 * positions of the mapping file. Rows keep their sheet as raw bytes, so the database is closed
 * again before OpenSheet is called. The result of the read separates an absent file or table from
 * one that failed, and only the failure shows a message.
 */
#include "export/sheet_table.h"

#include <charconv>

#include "common/db_helpers.h"
#include "common/text_helpers.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/shared_folders/paths.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace xml_export {

namespace {

using platform::db::Connection;

constexpr std::string_view kSheetTable = "编制表";

// Empty text counts as 1. Otherwise the whole text must be a number from 1 up: "0", "3a" and " 3"
// are refused.
std::optional<int> CellNumber(std::string_view text) {
  if (text.empty()) return 1;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

}  // namespace

SheetTableRead ReadSheetTable(std::string_view work_db, std::vector<SheetRow>& rows) {
  rows.clear();
  if (!platform::FileExists(work_db)) return SheetTableRead::kAbsent;
  try {
    Connection db;
    db.open(work_db, platform::db::OpenMode::kReadOnly);
    const std::string table = DbStoredTableName(db, kSheetTable);
    if (table.empty()) return SheetTableRead::kAbsent;
    auto query = db.prepare("SELECT \"名称\", \"文件\" FROM " + platform::db::QuoteIdentifier(table) +
                            " ORDER BY \"Sort\"");
    while (query.step()) {
      const platform::db::Value file = query.column(1);
      // has_file tells a NULL column from an empty one, which look alike in bytes.
      rows.push_back({platform::Trim(query.column(0).as_text()),
                      file.is_null() ? std::string() : file.as_text(), !file.is_null()});
    }
  } catch (const platform::db::DbError& error) {
    // The query may fail midway; the rows read so far must not pass for a full table.
    rows.clear();
    DbOpenFailed("打开库出错", work_db, kSheetTable, error.reason());
    return SheetTableRead::kFailed;
  }
  return SheetTableRead::kRead;
}

bool OpenSheet(const SheetRow& row, platform::cell::SheetDocument& sheet, std::string* reason) {
  if (!row.has_file) {
    // Closed so that a document reused for several rows does not go on showing the previous sheet.
    sheet.Close();
    if (reason != nullptr) *reason = "the row holds no sheet";
    return false;
  }
  return sheet.OpenBlob(row.bytes, reason);
}

// "3:5" is column 3, row 5; "7" is column 1, row 7; ":4" is column 1, row 4; empty text is the
// first cell. "1:2:3" fails, because "2:3" is no number.
std::optional<std::pair<int, int>> ParseLenientCellPosition(std::string_view text) {
  const std::size_t colon = text.find(':');
  const std::optional<int> column = colon == std::string_view::npos ? 1 : CellNumber(text.substr(0, colon));
  const std::optional<int> row = CellNumber(colon == std::string_view::npos ? text : text.substr(colon + 1));
  if (!column || !row) return std::nullopt;
  return std::pair{*column, *row};
}

MappingCellError::MappingCellError(std::string_view section, std::string_view key, std::string_view value)
    : std::runtime_error("映射文件 GxZb.QnSys 的 [" + std::string(section) + "] " + std::string(key) + "=" +
                         std::string(value) + " 不是单元格位置(列:行)，请检查映射文件！导出已停止。") {}

}  // namespace xml_export
