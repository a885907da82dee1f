#include "common/import_issues.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

void ImportIssues::NoteMissing(std::string_view element, std::string_view attribute) {
  findings_.Note(element, kMissing, attribute);
}

void ImportIssues::NoteUnconverted(std::string_view table, std::string_view column) {
  findings_.Note(table, kUnconverted, column);
}

namespace {

// How the user finds a value in the exchange file: the element's 编码 and 名称 (its name when it has
// neither), then the attribute that holds the text (or the element's own text) and the text. Nothing
// when the element does not hold the text (the value was not read from it).
std::optional<std::string> ValueSource(platform::xml::Node element, std::string_view text) {
  std::string holder;
  for (pugi::xml_attribute attribute = element.raw().first_attribute(); attribute && holder.empty();
       attribute = attribute.next_attribute())
    if (text == attribute.value()) holder = std::string(" 的属性 ") + attribute.name();
  if (holder.empty() && text == element.raw().child_value()) holder = " 的文本";
  if (holder.empty()) return std::nullopt;
  std::string source;
  for (const char* key : {"编码", "名称"}) {
    const std::string value(element.AttributeValue(key));
    if (!value.empty()) source += std::string(source.empty() ? "" : " ") + key + " " + value;
  }
  if (source.empty()) source = element.Name();
  return source + holder + "=“" + std::string(text) + "”";
}

}  // namespace

void ImportIssues::TakeUnconverted(platform::db::DataSet& rows) {
  for (const auto& issue : rows.conversion_issues()) {
    NoteUnconverted(rows.table(), issue.field);
    if (!reading_) continue;
    if (const std::optional<std::string> source = ValueSource(reading_, issue.text))
      findings_.Note(rows.table() + " 的列 " + issue.field, kUnconvertedValue, *source);
  }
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

// The values of one column that were not taken, each by where it came from, in the order met; past
// kShownValues they are summed up in one line.
void AppendValueSources(std::string& report, const Findings& findings, const std::string& column) {
  constexpr int kShownValues = 20;
  int shown = 0, more = 0;
  for (const Finding& finding : findings.entries()) {
    if (finding.what != ImportIssues::kUnconvertedValue || finding.where != column) continue;
    if (shown == kShownValues) {
      more += finding.count;
      continue;
    }
    ++shown;
    report += "    " + finding.text + (finding.count > 1 ? "（" + std::to_string(finding.count) + " 处）" : "") + "\r\n";
  }
  if (more > 0) report += "    ……另有 " + std::to_string(more) + " 处\r\n";
}

}  // namespace

std::string ImportIssues::Report() const {
  std::string report;
  AppendCounted(report, "文件缺少以下属性，已按空值导入：\r\n", " 的属性 ",
                SortedOfKind(findings_, kMissing));
  const std::vector<const Finding*> unconverted = SortedOfKind(findings_, kUnconverted);
  if (!unconverted.empty()) report += "以下数值无法识别，已按空值导入：\r\n";
  for (const Finding* column : unconverted) {
    report += "  " + column->where + " 的列 " + column->text + "（" + std::to_string(column->count) + " 行）\r\n";
    AppendValueSources(report, findings_, column->where + " 的列 " + column->text);
  }
  for (const Finding& finding : findings_.entries())
    if (finding.what == kChanged) report += finding.text + "\r\n";
  return report;
}
