// Lookups of the import in the unit's resource table 工料机 and in the host's quota library, each
// table read once and then asked per quota, consumption detail and analysis row. A large unit asks
// hundreds of thousands of times; a query or a locate over the whole table per question would make
// the import quadratic.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/keyed_rows.h"
#include "common/text_map.h"
#include "platform/db/connection.h"

namespace bidform {

// One row of the unit's 工料机 as the import reads it; numbers in their text form.
struct ResourceRow {
  std::string code;                  // 编号
  std::string name;                  // 名称
  std::string unit;                  // 单位
  std::string base_price;            // 基价
  std::optional<double> info_price;  // 信息价; none when the cell holds no value
  std::string three_materials;       // 三材
  std::string supplier;              // 供应方
  std::string mark;                  // Mark
  std::string components;            // 备注: "code=quantity" lines of a mix or a machine
};

// The unit's 工料机, read once in Sort order. Only the import changes the table while the index
// lives, and only through SetMark, which keeps both in step.
class ResourceIndex {
 public:
  // Reads the rows of 工料机 on the unit's connection. DbError when the table or a column is missing.
  explicit ResourceIndex(platform::db::Connection& unit_db);

  // The first row in Sort order whose 编号 equals the code exactly; null when none. A row without
  // 编号 matches no code.
  const ResourceRow* First(std::string_view code) const;
  // The first row in Sort order with that 编号 and Mark whose 信息价 differs from price by less than
  // the tolerance; null when none (a row without 信息价 never matches).
  const ResourceRow* FirstPricedNear(std::string_view code, std::string_view mark, double price,
                                     double tolerance) const;
  // The first row in Sort order whose 名称 contains the text; null when none. Answers are kept per text.
  const ResourceRow* FirstNameContaining(std::string_view text);
  // Gives every row with that 编号 the Mark, in the table (one UPDATE with both texts bound) and in
  // the index. Nothing is written when they all have it already.
  void SetMark(std::string_view code, std::string_view mark);

 private:
  platform::db::Connection* unit_db_;
  std::vector<ResourceRow> rows_;
  KeyedRows rows_by_code_{KeyedRows::Keep::kEveryRow};
  TextMap<std::optional<std::size_t>> rows_by_name_part_;
};

// The quota table 定额库 of a quota library: 编号 -> 取费信息.
class QuotaLibraryIndex {
 public:
  // Reads 定额库 of the library file ordered by Sort through DbOpenFileTable on the connection, which
  // stays on the library. Not available when the file or the table is missing or the file cannot be
  // opened (DbOpenFileTable has shown its message then).
  QuotaLibraryIndex(platform::db::Connection& library_connection, std::string_view library_file);

  bool available() const { return available_; }
  // 取费信息 of the first row in Sort order whose 编号 equals the quota code exactly; null when none.
  // An empty code also finds a row without 编号, as a locate does.
  const std::string* FeeTable(std::string_view quota_code) const;

 private:
  bool available_ = false;
  std::vector<std::string> fee_tables_;
  KeyedRows fee_table_by_code_;
};

}  // namespace bidform
