#include "common/import_issues.h"

void ImportIssues::NoteMissing(std::string_view element, std::string_view attribute) {
  ++missing_[{std::string(element), std::string(attribute)}];
}

void ImportIssues::NoteUnconverted(std::string_view table, std::string_view column) {
  ++unconverted_[{std::string(table), std::string(column)}];
}

void ImportIssues::TakeUnconverted(platform::db::DataSet& rows) {
  for (const auto& issue : rows.conversion_issues()) NoteUnconverted(rows.table(), issue.field);
  rows.clear_conversion_issues();
}

void ImportIssues::NoteChanged(std::string text) {
  for (const auto& line : changed_)
    if (line == text) return;
  changed_.push_back(std::move(text));
}

void ImportIssues::clear() {
  missing_.clear();
  unconverted_.clear();
  changed_.clear();
}

std::string ImportIssues::Report() const {
  std::string report;
  if (!missing_.empty()) {
    report += "文件缺少以下属性，已按空值导入：\r\n";
    for (const auto& [key, rows] : missing_)
      report += "  " + key.first + " 的属性 " + key.second + "（" + std::to_string(rows) + " 行）\r\n";
  }
  if (!unconverted_.empty()) {
    report += "以下数值无法识别，已按空值导入：\r\n";
    for (const auto& [key, rows] : unconverted_)
      report += "  " + key.first + " 的列 " + key.second + "（" + std::to_string(rows) + " 行）\r\n";
  }
  for (const auto& line : changed_) report += line + "\r\n";
  return report;
}
