/*
 * Maps each key to its first row and, when every row is kept, chains further rows through two
 * vectors indexed by row number.
 */
#include "common/keyed_rows.h"

#include <cstdint>

void KeyedRows::Add(std::string_view key, std::size_t row) {
  const auto [entry, added] = first_row_.try_emplace(std::string(key), row);
  if (keep_ != Keep::kEveryRow) return;
  if (next_row_.size() <= row) {
    next_row_.resize(row + 1, kNone);
    last_row_.resize(row + 1, kNone);
  }
  const std::size_t first = entry->second;
  // Rows 0, 2 and 5 under one key give next_row_[0] = 2, next_row_[2] = 5 and last_row_[0] = 5, so
  // appending never walks the chain.
  if (!added) next_row_[last_row_[first]] = row;
  last_row_[first] = row;
}

std::optional<std::size_t> KeyedRows::Find(std::string_view key) const {
  const auto found = first_row_.find(key);
  if (found == first_row_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::size_t> KeyedRows::NextWithSameKey(std::size_t row) const {
  if (row >= next_row_.size() || next_row_[row] == kNone) return std::nullopt;
  return next_row_[row];
}

std::string KeyedRows::KeyText(std::span<const std::string_view> key) {
  if (key.size() == 1) return std::string(key.front());
  std::string text;
  for (const std::string_view part : key) {
    // The lengths keep ("ab", "c") apart from ("a", "bc").
    const auto length = static_cast<std::uint32_t>(part.size());
    text.append(reinterpret_cast<const char*>(&length), sizeof length);
    text.append(part);
  }
  return text;
}
