#include "checks/compare/compare_frame.h"

#include "common/material_memo.h"
#include "common/wait_message.h"
#include "common/text_helpers.h"
#include "checks/compare/precheck_numbers.h"

namespace checks::compare {

ComparisonWait::ComparisonWait(std::string_view text) { ShowWaitMessage(text, kWaitShow); }
ComparisonWait::~ComparisonWait() { ShowWaitMessage({}, kWaitClose); }

void MatchRows(const StagingRows& walked, const StagingRows& other, const std::vector<std::string_view>& key,
               const std::function<void(std::size_t row, std::optional<std::size_t> match)>& visit) {
  const RowIndex index(other, key);
  const std::vector<std::size_t> columns = RowIndex::Columns(walked, key);
  for (std::size_t row = 0; row < walked.size(); ++row) {
    const auto texts = RowIndex::KeyOf(walked, row, columns);
    visit(row, texts ? index.Find(*texts) : std::nullopt);
  }
}

std::string TenderLine(const std::vector<std::string>& fields) { return JoinText(fields, FieldSeparator); }

std::vector<std::string> RowTexts(const StagingRows& rows, std::size_t row,
                                  const std::vector<std::string_view>& columns) {
  std::vector<std::string> texts;
  for (std::string_view column : columns) texts.push_back(rows.Text(row, column));
  return texts;
}

void CompareSection(platform::db::Connection& bid, platform::db::Connection& tender, const SectionComparison& section) {
  const StagingRows tender_rows = StagingRows::Read(tender, section.tender_walk);
  const StagingRows bid_rows = StagingRows::Read(bid, section.bid_walk);

  MatchRows(tender_rows, bid_rows, section.key, [&](std::size_t t, std::optional<std::size_t> match) {
    if (!match && !section.report_unmatched) return;
    const std::string line =
        section.tender_line(tender_rows, t, LeadingNumber(tender_rows.Text(t, section.line_value)));
    if (!match) {
      section.append(tender_rows, t,
                     {"【投标文件缺项】", {}, tender_rows.Text(t, section.shown), line, section.missing_solution});
      return;
    }
    const std::size_t b = *match;
    for (const ComparedField& field : section.fields) {
      const std::string& tender_text = tender_rows.Text(t, field.column);
      const std::string& bid_text = bid_rows.Text(b, field.column);
      if (!field.numeric) {
        if (tender_text != bid_text) section.append(bid_rows, b, {field.error, bid_text, tender_text, line, field.solution});
        continue;
      }
      const double tender_value = LeadingNumber(tender_text);
      if (ValuesDiffer(tender_value, LeadingNumber(bid_text)))
        section.append(bid_rows, b, {field.error, bid_text, TenderNumberText(tender_value), line, field.solution});
    }
  });

  if (section.report_unmatched) {
    MatchRows(bid_rows, tender_rows, section.key, [&](std::size_t b, std::optional<std::size_t> match) {
      if (!match)
        section.append(bid_rows, b, {"【投标文件多项】", bid_rows.Text(b, section.shown), {}, {}, section.added_solution});
    });
  }

  if (section.twice.empty()) return;
  const StagingRows twice = StagingRows::Read(bid, section.twice);
  for (std::size_t row = 0; row < twice.size(); ++row)
    section.append(twice, row, {"【重复项目】", twice.Text(row, section.shown), {}, {}, section.twice_solution});
}

}  // namespace checks::compare
