#include "common/import_issues.h"

#include <algorithm>
#include <tuple>
#include <vector>

void ImportIssues::NoteMissing(std::string_view element, std::string_view attribute) {
  findings_.Note(element, kMissing, attribute);
}

void ImportIssues::NoteUnconverted(std::string_view table, std::string_view column) {
  findings_.Note(table, kUnconverted, column);
}

void ImportIssues::TakeUnconverted(platform::db::DataSet& rows) {
  for (const auto& issue : rows.conversion_issues()) NoteUnconverted(rows.table(), issue.field);
  rows.clear_conversion_issues();
}

void ImportIssues::NoteChanged(std::string text) { findings_.NoteOnce({}, kChanged, text); }

namespace {

// The findings of a kind ordered by where, then text.
std::vector<const Finding*> SortedOfKind(const Findings& findings, std::string_view what) {
  std::vector<const Finding*> found;
  for (const Finding& finding : findings.entries())
    if (finding.what == what) found.push_back(&finding);
  std::sort(found.begin(), found.end(), [](const Finding* a, const Finding* b) {
    return std::tie(a->where, a->text) < std::tie(b->where, b->text);
  });
  return found;
}

void AppendCounted(std::string& report, std::string_view heading, std::string_view joint,
                   const std::vector<const Finding*>& findings) {
  if (findings.empty()) return;
  report.append(heading);
  for (const Finding* finding : findings)
    report += "  " + finding->where + std::string(joint) + finding->text + "（" +
              std::to_string(finding->count) + " 行）\r\n";
}

}  // namespace

std::string ImportIssues::Report() const {
  std::string report;
  AppendCounted(report, "文件缺少以下属性，已按空值导入：\r\n", " 的属性 ",
                SortedOfKind(findings_, kMissing));
  AppendCounted(report, "以下数值无法识别，已按空值导入：\r\n", " 的列 ",
                SortedOfKind(findings_, kUnconverted));
  for (const Finding& finding : findings_.entries())
    if (finding.what == kChanged) report += finding.text + "\r\n";
  return report;
}
