/*
 * Provides the matching and reporting steps shared by the tender/bid comparisons. CompareSection
 * reads both row sets, builds key lookups with FirstMatchIn and hands callbacks to CompareRows,
 * which decides the order of the visits; the callbacks turn differences into findings through the
 * section's append function. MatchRows is the simpler route for callers that walk one side and
 * judge the matches themselves.
 */
#include "checks/compare/compare_frame.h"

#include <memory>

#include "common/material_memo.h"
#include "common/wait_message.h"
#include "common/text_helpers.h"
#include "checks/compare/precheck_numbers.h"

namespace checks::compare {

ComparisonWait::ComparisonWait(std::string_view text) { ShowWaitMessage(text, kWaitShow); }
ComparisonWait::~ComparisonWait() { ShowWaitMessage({}, kWaitClose); }

// Visits tender rows first, then bid rows. bid_match and matched are called without a test, so
// they must be set when there are tender rows to compare; missing may be left empty. If bid_row is
// set, tender_match must be set too.
void CompareRows(const RowComparison& comparison) {
  for (std::size_t t = 0; t < comparison.tender_rows; ++t) {
    if (comparison.compares_tender_row && !comparison.compares_tender_row(t)) continue;
    if (const std::optional<std::size_t> b = comparison.bid_match(t)) {
      comparison.matched(t, *b);
    } else if (comparison.missing) {
      comparison.missing(t);
    }
  }
  if (!comparison.bid_row) return;
  for (std::size_t b = 0; b < comparison.bid_rows; ++b) {
    if (comparison.compares_bid_row && !comparison.compares_bid_row(b)) continue;
    comparison.bid_row(b, comparison.tender_match(b));
  }
}

// The returned function keeps a reference to the walked rows, which must therefore outlive it. The
// index is held by shared_ptr, so copies of the function share one index instead of rebuilding it.
MatchOf FirstMatchIn(const StagingRows& walked, const StagingRows& other, const std::vector<std::string_view>& key) {
  auto index = std::make_shared<const RowIndex>(other, key);
  return [&walked, index, columns = RowIndex::Columns(walked, key)](std::size_t row) -> std::optional<std::size_t> {
    // A row for which KeyOf yields no key is treated as unmatched.
    const auto texts = RowIndex::KeyOf(walked, row, columns);
    return texts ? index->Find(*texts) : std::nullopt;
  };
}

// Calls visit for every walked row in order, with nullopt where the other side has no match.
// Matches are not used up, so several walked rows may get the same one.
void MatchRows(const StagingRows& walked, const StagingRows& other, const std::vector<std::string_view>& key,
               const std::function<void(std::size_t row, std::optional<std::size_t> match)>& visit) {
  const MatchOf match = FirstMatchIn(walked, other, key);
  for (std::size_t row = 0; row < walked.size(); ++row) visit(row, match(row));
}

std::string TenderLine(const std::vector<std::string>& fields) { return JoinText(fields, FieldSeparator); }

std::vector<std::string> RowTexts(const StagingRows& rows, std::size_t row,
                                  const std::vector<std::string_view>& columns) {
  std::vector<std::string> texts;
  for (std::string_view column : columns) texts.push_back(rows.Text(row, column));
  return texts;
}

namespace {

// A tender row the bid lacks (【投标文件缺项】).
void AppendMissing(const SectionComparison& section, const StagingRows& tender_rows, std::size_t t,
                   const std::string& line) {
  // 错误项 stays empty because the bid has no value to show; 正确项 gets the tender's identifying value.
  section.append(tender_rows, t, {"【投标文件缺项】", {}, tender_rows.Text(t, section.shown), line, section.missing_solution});
}

// The fields of a matched row that do not hold the tender's value, in the section's order.
void AppendChangedFields(const SectionComparison& section, const StagingRows& tender_rows, std::size_t t,
                         const StagingRows& bid_rows, std::size_t b, const std::string& line) {
  for (const ComparedField& field : section.fields) {
    const std::string& tender_text = tender_rows.Text(t, field.column);
    const std::string& bid_text = bid_rows.Text(b, field.column);
    if (!field.numeric) {
      if (tender_text != bid_text) section.append(bid_rows, b, {field.error, bid_text, tender_text, line, field.solution});
      continue;
    }
    // The comparison uses the parsed numbers. The finding shows the bid's text as stored, but the
    // tender's value as formatted again from its number.
    const double tender_value = LeadingNumber(tender_text);
    if (ValuesDiffer(tender_value, LeadingNumber(bid_text)))
      section.append(bid_rows, b, {field.error, bid_text, TenderNumberText(tender_value), line, field.solution});
  }
}

// The bid's rows held twice (【重复项目】).
void AppendTwice(const SectionComparison& section, platform::db::Connection& bid) {
  const StagingRows twice = StagingRows::Read(bid, section.twice);
  for (std::size_t row = 0; row < twice.size(); ++row)
    section.append(twice, row, {"【重复项目】", twice.Text(row, section.shown), {}, {}, section.twice_solution});
}

}  // namespace

// Findings come out in a fixed order: changed or missing rows in tender order, then added rows in
// bid order, then duplicates. The callbacks capture locals by reference, which works because
// CompareRows runs before this function returns.
void CompareSection(platform::db::Connection& bid, platform::db::Connection& tender, const SectionComparison& section) {
  const StagingRows tender_rows = StagingRows::Read(tender, section.tender_walk);
  const StagingRows bid_rows = StagingRows::Read(bid, section.bid_walk);
  auto line_of = [&](std::size_t t) {
    return section.tender_line(tender_rows, t, LeadingNumber(tender_rows.Text(t, section.line_value)));
  };

  RowComparison rows;
  rows.tender_rows = tender_rows.size();
  rows.bid_rows = bid_rows.size();
  rows.bid_match = FirstMatchIn(tender_rows, bid_rows, section.key);
  rows.matched = [&](std::size_t t, std::size_t b) {
    AppendChangedFields(section, tender_rows, t, bid_rows, b, line_of(t));
  };
  // Without this flag bid_row stays unset, so CompareRows stops after the tender rows and
  // unmatched rows on either side go unreported.
  if (section.report_unmatched) {
    rows.tender_match = FirstMatchIn(bid_rows, tender_rows, section.key);
    rows.missing = [&](std::size_t t) { AppendMissing(section, tender_rows, t, line_of(t)); };
    rows.bid_row = [&](std::size_t b, std::optional<std::size_t> match) {
      if (!match)
        section.append(bid_rows, b, {"【投标文件多项】", bid_rows.Text(b, section.shown), {}, {}, section.added_solution});
    };
  }
  CompareRows(rows);

  // An empty query turns the duplicate check off. It reads only the bid, so repeats in the tender
  // are not reported.
  if (!section.twice.empty()) AppendTwice(section, bid);
}

}  // namespace checks::compare
