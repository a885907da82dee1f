// Rows found by a key: the texts of one or more columns of a row, compared byte for byte (letter case,
// blanks and width count). Built once over rows held elsewhere (a data set, a vector of read rows),
// then asked many times, so that a loader or a comparison that looks thousands of rows up does not
// walk a table per question.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_map.h"

class KeyedRows {
 public:
  // Which rows a key keeps when several rows hold it: the first one added, or every one in the order
  // added (walked from Find with NextWithSameKey).
  enum class Keep { kFirstRow, kEveryRow };

  explicit KeyedRows(Keep keep = Keep::kFirstRow) : keep_(keep) {}

  void reserve(std::size_t rows) { first_row_.reserve(rows); }
  bool empty() const { return first_row_.empty(); }

  // Adds the row (its position among the rows indexed) under a key of one column or of several.
  // Rows are added in their order; a key of several columns must always have the same number of texts.
  void Add(std::string_view key, std::size_t row);
  void Add(std::span<const std::string_view> key, std::size_t row) { Add(KeyText(key), row); }

  // The first row added under the key; none when no row was.
  std::optional<std::size_t> Find(std::string_view key) const;
  std::optional<std::size_t> Find(std::span<const std::string_view> key) const { return Find(KeyText(key)); }
  bool Contains(std::string_view key) const { return Find(key).has_value(); }
  bool Contains(std::span<const std::string_view> key) const { return Find(key).has_value(); }

  // With Keep::kEveryRow: the next row added under the same key as `row`; none after the last.
  std::optional<std::size_t> NextWithSameKey(std::size_t row) const;

 private:
  // One text for a key of several columns: each text preceded by its length, so that no two keys
  // share a text; a key of one column is its own text.
  static std::string KeyText(std::span<const std::string_view> key);

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  Keep keep_;
  TextMap<std::size_t> first_row_;
  // With Keep::kEveryRow, per row: the next row of its key, and (on a key's first row) its last one.
  std::vector<std::size_t> next_row_;
  std::vector<std::size_t> last_row_;
};
