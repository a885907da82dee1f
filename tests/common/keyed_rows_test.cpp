#include "common/keyed_rows.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace {

using Key2 = std::array<std::string_view, 2>;

// A key keeps its first row; texts match byte for byte; keys of several columns never run into one
// another however their texts split.
TEST(KeyedRows, KeepsTheFirstRowOfAKeyAndTellsKeysOfSeveralColumnsApart) {
  KeyedRows codes;
  codes.Add("A1", 0);
  codes.Add("a1", 1);
  codes.Add("A1", 2);
  EXPECT_EQ(codes.Find("A1"), 0u);
  EXPECT_EQ(codes.Find("a1"), 1u);
  EXPECT_EQ(codes.Find("A1 "), std::nullopt);
  EXPECT_FALSE(codes.Contains(""));

  KeyedRows pairs;
  pairs.Add(Key2{"ab", "c"}, 0);
  pairs.Add(Key2{"", "abc"}, 1);
  pairs.Add(Key2{"ab", "c"}, 2);
  EXPECT_EQ(pairs.Find(Key2{"ab", "c"}), 0u);
  EXPECT_EQ(pairs.Find(Key2{"a", "bc"}), std::nullopt);
  EXPECT_EQ(pairs.Find(Key2{"abc", ""}), std::nullopt);
  EXPECT_EQ(pairs.Find(Key2{"", "abc"}), 1u);
}

// Keeping every row: the rows of a key are walked in the order added, other keys' rows between them.
TEST(KeyedRows, KeepingEveryRowWalksTheRowsOfAKeyInOrder) {
  KeyedRows codes(KeyedRows::Keep::kEveryRow);
  const std::vector<std::string_view> rows = {"X", "Y", "X", "Y", "Y", "X"};
  for (std::size_t row = 0; row < rows.size(); ++row) codes.Add(rows[row], row);
  const auto walk = [&](std::string_view key) {
    std::vector<std::size_t> found;
    for (auto row = codes.Find(key); row; row = codes.NextWithSameKey(*row)) found.push_back(*row);
    return found;
  };
  EXPECT_EQ(walk("X"), (std::vector<std::size_t>{0, 2, 5}));
  EXPECT_EQ(walk("Y"), (std::vector<std::size_t>{1, 3, 4}));
  EXPECT_EQ(walk("Z"), std::vector<std::size_t>{});
}

}  // namespace
