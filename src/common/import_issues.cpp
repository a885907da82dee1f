#include "common/import_issues.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <vector>

#include "common/number_forms.h"
#include "platform/text.h"

void ImportIssues::NoteMissing(std::string_view element, std::string_view attribute) {
  findings_.Note(element, kMissing, attribute);
}

namespace {

// The text as a value source shows it: whole up to kShownBytes, else cut there (at a character) with
// "…" (a refused formula may be a megabyte long).
std::string ShownText(std::string_view text) {
  constexpr std::size_t kShownBytes = 100;
  if (text.size() <= kShownBytes) return std::string(text);
  std::size_t cut = kShownBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "…";
}

// How the user finds a value in the exchange file: the element's 编码 and the first line of its 名称
// (a bill item's further lines describe it; its name when it has neither), then the attribute that
// holds the text (or the element's own text) and the text. Nothing when the element does not hold the
// text (the value was not read from it).
std::optional<std::string> ValueSource(platform::xml::Node element, std::string_view text) {
  std::string holder;
  for (pugi::xml_attribute attribute = element.raw().first_attribute(); attribute && holder.empty();
       attribute = attribute.next_attribute())
    if (text == attribute.value()) holder = std::string(" 的属性 ") + attribute.name();
  if (holder.empty() && text == element.raw().child_value()) holder = " 的文本";
  if (holder.empty()) return std::nullopt;
  std::string source;
  for (const char* key : {"编码", "名称"}) {
    std::string value(element.AttributeValue(key));
    value = value.substr(0, value.find_first_of("\r\n"));
    if (!value.empty()) source += std::string(source.empty() ? "" : " ") + key + " " + value;
  }
  if (source.empty()) source = element.Name();
  return source + holder + "=“" + ShownText(text) + "”";
}

}  // namespace

void ImportIssues::NoteUnconverted(std::string_view table, std::string_view column, std::string_view text) {
  findings_.Note(table, kUnconverted, column);
  if (text.empty()) return;
  if (const std::optional<std::string> source = SourceOf(text))
    findings_.Note(std::string(table) + " 的列 " + std::string(column), kUnconvertedValue, *source);
}

std::optional<std::string> ImportIssues::SourceOf(std::string_view text) {
  if (reading_)
    if (std::optional<std::string> source = ValueSource(reading_, text)) return source;
  const auto noted = sources_of_texts_.find(text);
  if (noted == sources_of_texts_.end()) return std::nullopt;
  std::string source = noted->second;
  sources_of_texts_.erase(noted);
  return source;
}

void ImportIssues::TakeUnconverted(platform::db::DataSet& rows) {
  for (const auto& issue : rows.conversion_issues()) NoteUnconverted(rows.table(), issue.field, issue.text);
  rows.clear_conversion_issues();
}

void ImportIssues::NoteIfNotNumber(std::string_view table, std::string_view column, std::string_view text) {
  if (!IsNoNumber(text)) return;
  findings_.Note(table, kNotNumber, column);
  if (!reading_) return;
  if (const std::optional<std::string> source = ValueSource(reading_, text)) {
    findings_.Note(std::string(table) + " 的列 " + std::string(column), kNotNumberValue, *source);
    sources_of_texts_.emplace(std::string(text), *source);
  }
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

// The values of one column that were not taken (or kept as no number), each by where it came from, in
// the order met; past kShownValues they are summed up in one line.
void AppendValueSources(std::string& report, const Findings& findings, std::string_view kind,
                        const std::string& column) {
  constexpr int kShownValues = 20;
  int shown = 0, more = 0;
  for (const Finding& finding : findings.entries()) {
    if (finding.what != kind || finding.where != column) continue;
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
  const auto append_columns = [&](std::string_view heading, std::string_view kind, std::string_view value_kind) {
    const std::vector<const Finding*> columns = SortedOfKind(findings_, kind);
    if (!columns.empty()) report += heading;
    for (const Finding* column : columns) {
      report += "  " + column->where + " 的列 " + column->text + "（" + std::to_string(column->count) + " 行）\r\n";
      AppendValueSources(report, findings_, value_kind, column->where + " 的列 " + column->text);
    }
  };
  append_columns("以下数值无法识别，已按空值导入：\r\n", kUnconverted, kUnconvertedValue);
  append_columns("以下数值不是数字，已按原文导入：\r\n", kNotNumber, kNotNumberValue);
  for (const Finding& finding : findings_.entries())
    if (finding.what == kChanged) report += finding.text + "\r\n";
  return report;
}
