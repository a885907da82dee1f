#include "checks/compare/compare_frame.h"

#include "common/material_memo.h"
#include "common/pub_message.h"
#include "common/text_helpers.h"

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

}  // namespace checks::compare
