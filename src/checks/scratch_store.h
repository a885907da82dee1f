// The tables of the five-point pre-check's scratch store and how rows get into them.
//
// zbf and tbf hold the comparison rows of the tender and the bid (the tag names the table),
// Tmp_XmInfo the project facts of both files, Tmp_ClZb and Tmp_ClTb their material lists. Sort is
// never filled: rows are read back in the order they were appended (rowid order), the tender's
// before the bid's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/value.h"

namespace checks {

inline constexpr std::string_view kTenderTag = "zbf";
inline constexpr std::string_view kBidTag = "tbf";
inline constexpr std::string_view kFactsTable = "Tmp_XmInfo";
inline constexpr std::string_view kTenderMaterials = "Tmp_ClZb";
inline constexpr std::string_view kBidMaterials = "Tmp_ClTb";

struct ScratchTable {
  std::string_view name;
  std::vector<std::string> field_specs;
};
// The five tables in the order they are made, with their FieldSpec texts.
const std::vector<ScratchTable>& ScratchTables();

// The material table of a file's tag: Tmp_ClZb when the tag contains "zbf", else Tmp_ClTb.
std::string_view MaterialTableOfTag(std::string_view tag);

// A row of zbf or tbf. `quantity` and `category` are stored as given (no value for a text that is no
// number).
struct ComparisonRow {
  std::string project;  // 工程名称
  std::string seq;      // 序号
  std::string code;     // 编码
  std::string name;     // 名称
  std::string unit;     // 单位
  platform::db::Value quantity;  // 工程量
  platform::db::Value category;  // 费用类别
  std::string mark;     // 标志
  std::string section;  // 清单
};

// A row of Tmp_ClZb or Tmp_ClTb.
struct MaterialRow {
  std::string code;
  std::string name;
  std::string unit;
  std::string project;
  platform::db::Value price;
  std::string mark;  // the list's label
};

// A row of Tmp_XmInfo.
struct FactRow {
  std::int64_t file_type = 0;
  std::string name;
  std::string mark;  // the file's tag
};

// Appending through one statement per table, kept prepared on the connection. The table name is one
// of the fixed names above, never text from a file.
void AppendComparisonRow(platform::db::Connection& store, std::string_view table, const ComparisonRow& row);
void AppendMaterialRow(platform::db::Connection& store, std::string_view table, const MaterialRow& row);
void AppendFactRow(platform::db::Connection& store, const FactRow& row);

// The rows of a table in load order.
std::vector<ComparisonRow> ReadComparisonRows(platform::db::Connection& store, std::string_view table);
std::vector<MaterialRow> ReadMaterialRows(platform::db::Connection& store, std::string_view table);
std::vector<FactRow> ReadFactRows(platform::db::Connection& store);

// An item's 名称 as the comparisons take it: its lines without the empty ones, each trimmed of blanks
// and control characters, joined by CR LF.
std::string CleanedName(std::string_view text);

// An attribute text as a REAL column takes it: a number, or no value when it is empty or no number.
platform::db::Value NumberOrNull(std::string_view text);

}  // namespace checks
