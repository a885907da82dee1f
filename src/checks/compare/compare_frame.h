// What the comparisons of two files share: the wait window of one comparison, the one comparison loop
// (each tender row missing from the bid or matched there, then each bid row the tender may lack), the
// pass that walks the rows of one file and finds each row's first match in the other, the tender line
// of a finding, and the comparison of one section of rows (missing, changed, added, twice) driven by its
// description.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks/compare/staging_rows.h"

namespace checks::compare {

// A row's first match in the other file, by its position; nullopt when the other file lacks it.
using MatchOf = std::function<std::optional<std::size_t>(std::size_t row)>;

// The comparison of two files' rows, by position in each file's order.
struct RowComparison {
  std::size_t tender_rows = 0;
  std::size_t bid_rows = 0;
  MatchOf bid_match;     // a tender row's first match among the bid's rows
  MatchOf tender_match;  // a bid row's first match among the tender's rows
  // The rows compared; empty: every row.
  std::function<bool(std::size_t tender_row)> compares_tender_row;
  std::function<bool(std::size_t bid_row)> compares_bid_row;
  // A tender row the bid lacks; empty: not a finding.
  std::function<void(std::size_t tender_row)> missing;
  // A tender row and its match: their fields compared.
  std::function<void(std::size_t tender_row, std::size_t bid_row)> matched;
  // Each bid row with its match in the tender (none: the bid has it in addition); empty: the bid's rows
  // are not walked.
  std::function<void(std::size_t bid_row, std::optional<std::size_t> tender_row)> bid_row;
};

// Each compared tender row in the tender's order (missing or matched), then each compared bid row in
// the bid's order.
void CompareRows(const RowComparison& comparison);

// What a finding of a section comparison says, before the section writes it into its result table.
struct RowFinding {
  std::string_view error;        // 错误类型
  std::string_view wrong;        // 错误项
  std::string_view right;        // 正确项
  std::string_view tender_line;  // 招标数据
  std::string_view solution;     // 解决方案
};

// A field of a matched row that must hold the tender's value: a text compared exactly, or a number
// (the text's leading number) compared within 0.0001 and shown in its general number form.
struct ComparedField {
  std::string_view column;
  bool numeric = false;
  std::string_view error;
  std::string_view solution;
};

// One section of the two files compared row by row.
struct SectionComparison {
  std::string tender_walk;  // the tender's rows, in order
  std::string bid_walk;     // the bid's rows, in order
  std::vector<std::string_view> key;  // a row's match is the first row of the other file with these texts
  std::vector<ComparedField> fields;  // compared in this order on each matched row
  std::string_view line_value;        // the numeric column whose value the tender line shows
  // Whether tender rows the bid lacks (【投标文件缺项】) and bid rows the tender lacks (【投标文件多项】)
  // are findings, with the column they name and their solutions.
  bool report_unmatched = true;
  std::string_view shown;
  std::string_view missing_solution;
  std::string_view added_solution;
  // The bid's rows held twice (【重复项目】); no such pass when empty.
  std::string twice;
  std::string_view twice_solution;
  // The tender line of a row, given the value of line_value.
  std::function<std::string(const StagingRows& rows, std::size_t row, double value)> tender_line;
  // Writes a finding whose identifying fields come from a row.
  std::function<void(const StagingRows& rows, std::size_t row, const RowFinding& finding)> append;
};

// The section's passes, in order: each tender row in the tender's order (missing, or its changed
// fields), then each bid row the tender lacks, then the rows the bid holds twice.
void CompareSection(platform::db::Connection& bid, platform::db::Connection& tender, const SectionComparison& section);

// The wait window of one comparison: shown when made, closed when gone (also when a query fails).
class ComparisonWait {
 public:
  explicit ComparisonWait(std::string_view text);
  ~ComparisonWait();
  ComparisonWait(const ComparisonWait&) = delete;
  ComparisonWait& operator=(const ComparisonWait&) = delete;
};

// The first row of `other` (in its order) whose key columns hold the texts of a row of `walked`. The
// other file's rows are indexed once, when the function is made.
MatchOf FirstMatchIn(const StagingRows& walked, const StagingRows& other, const std::vector<std::string_view>& key);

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
