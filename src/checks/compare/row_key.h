// Keys of the pre-check's comparisons: texts of rows read back from the scratch store, looked up by
// hash. The rows must outlive an index keyed by their texts.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace checks {

template <std::size_t N>
using RowKey = std::array<std::string_view, N>;

struct RowKeyHash {
  template <std::size_t N>
  std::size_t operator()(const RowKey<N>& key) const {
    std::size_t hash = 0;
    for (const std::string_view text : key) hash = hash * 31 + std::hash<std::string_view>{}(text);
    return hash;
  }
};

template <std::size_t N, class Value>
using RowIndex = std::unordered_map<RowKey<N>, Value, RowKeyHash>;
template <std::size_t N>
using RowKeySet = std::unordered_set<RowKey<N>, RowKeyHash>;

}  // namespace checks
