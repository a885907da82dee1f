/*
 * Fits the generic section comparison to the other-items result table. LayOutOtherSection gives a
 * section its two callbacks, one building the tender line and one writing a finding, and both read
 * the source row through an OtherColumns that says which columns hold code, amount, fee id and
 * category. Sources with different columns can so share one table layout.
 */
#include "checks/compare/other_finding.h"

#include "checks/compare/compare_frame.h"
#include "checks/compare/precheck_numbers.h"
#include "checks/compare/result_tables.h"

namespace checks::compare {

namespace {

// A source without a fee id or category column names it as empty; the row is then not asked for
// that column and the field stays blank.
std::string TextOrEmpty(const StagingRows& rows, std::size_t row, std::string_view column) {
  return column.empty() ? std::string() : rows.Text(row, column);
}

}  // namespace

void AppendOtherFinding(platform::forms::MemTable& qtw, const StagingRows& source, std::size_t row,
                        const OtherColumns& columns, const RowFinding& finding) {
  // The target columns are fixed and the source columns vary: for provisional materials 编码 goes
  // under 序号 and 单价 under 合价.
  AppendFinding(qtw, {{"工程ID", source.Text(row, "工程ID")},
                      {"工程名称", source.Text(row, "工程名称")},
                      {"取费标准ID", TextOrEmpty(source, row, columns.fee_id)},
                      {"费用类别", TextOrEmpty(source, row, columns.category)},
                      {"序号", source.Text(row, columns.code)},
                      {"名称", source.Text(row, "名称")},
                      {"单位", source.Text(row, "单位")},
                      {"合价", source.Text(row, columns.amount)},
                      {"错误类型", finding.error},
                      {"错误项", finding.wrong},
                      {"正确项", finding.right},
                      {"招标数据", finding.tender_line},
                      {"记录", columns.place},
                      {"解决方案", finding.solution}});
}

std::string OtherTenderLine(const StagingRows& rows, std::size_t row, const OtherColumns& columns, double value) {
  // The number is formatted from `value`, not copied from the row's text. Blank fee fields lie
  // between others, ahead of the place.
  return TenderLine({rows.Text(row, "工程ID"), rows.Text(row, "工程名称"), rows.Text(row, columns.code),
                     rows.Text(row, "名称"), rows.Text(row, "单位"), TenderNumberText(value),
                     TextOrEmpty(rows, row, columns.fee_id), TextOrEmpty(rows, row, columns.category),
                     std::string(columns.place)});
}

void LayOutOtherSection(SectionComparison& section, platform::forms::MemTable& qtw, const OtherColumns& columns) {
  // Must be called before CompareSection. `columns` is copied into both callbacks, but `qtw` is
  // held by reference and must outlive the section's use.
  section.tender_line = [columns](const StagingRows& rows, std::size_t row, double value) {
    return OtherTenderLine(rows, row, columns, value);
  };
  section.append = [&qtw, columns](const StagingRows& rows, std::size_t row, const RowFinding& finding) {
    AppendOtherFinding(qtw, rows, row, columns, finding);
  };
}

}  // namespace checks::compare
