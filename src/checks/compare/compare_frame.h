// What the comparisons of two files share: the wait window of one comparison, the pass that walks the
// rows of one file and finds each row's first match in the other, and the tender line of a finding.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks/compare/staging_rows.h"

namespace checks::compare {

// The wait window of one comparison: shown when made, closed when gone (also when a query fails).
class ComparisonWait {
 public:
  explicit ComparisonWait(std::string_view text);
  ~ComparisonWait();
  ComparisonWait(const ComparisonWait&) = delete;
  ComparisonWait& operator=(const ComparisonWait&) = delete;
};

// Walks `walked` in its order and calls `visit` with each row and the first row of `other` (in its
// order) whose key columns hold the same texts, or nullopt when none does. The other file's rows are
// indexed once, so the pass reads each table once whatever the number of rows.
void MatchRows(const StagingRows& walked, const StagingRows& other, const std::vector<std::string_view>& key,
               const std::function<void(std::size_t row, std::optional<std::size_t> match)>& visit);

// The fields joined by FieldSeparator, without a separator at the start or the end.
std::string TenderLine(const std::vector<std::string>& fields);

// The texts of a row's columns, in order.
std::vector<std::string> RowTexts(const StagingRows& rows, std::size_t row, const std::vector<std::string_view>& columns);

}  // namespace checks::compare
