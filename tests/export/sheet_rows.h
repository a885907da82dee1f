// Sheets of a work database's 编制表 for the tests: workbooks made with the platform's sheet document,
// rows written with their blobs bound.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cell.h"
#include "platform/db/connection.h"

namespace export_test {

// A cell of a test workbook: sheet (from 0), column, row, text.
struct SheetCell {
  int sheet;
  int column;
  int row;
  std::string text;
};

inline std::string SheetBlob(std::vector<std::string> labels, const std::vector<SheetCell>& cells) {
  auto document = platform::cell::SheetDocument::New(std::move(labels));
  for (const SheetCell& cell : cells) document.SetCellString(cell.column, cell.row, cell.sheet, cell.text);
  return document.ToBlob();
}

// Appends a row to 编制表 of the work database (table made when missing); no blob gives a NULL 文件.
inline void AddSheetRow(const std::string& work_db, const std::string& name, std::optional<std::string> blob) {
  platform::db::Connection db;
  db.open(work_db);
  db.exec("CREATE TABLE IF NOT EXISTS 编制表 (Sort REAL, 名称 TEXT(50), 过滤 TEXT(10), 文件 BLOB, 备注 TEXT(100))");
  db.execute("INSERT INTO 编制表 (Sort, 名称, 文件) VALUES ((SELECT count(*) + 1 FROM 编制表), ?, ?)",
             {name, blob ? platform::db::Value(platform::db::Blob{*blob}) : platform::db::Value()});
}

}  // namespace export_test
