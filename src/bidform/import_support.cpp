#include "bidform/import_support.h"

#include <charconv>

#include "common/db_helpers.h"
#include "common/pub_progress.h"
#include "platform/db/column_type.h"
#include "platform/db/error.h"
#include "platform/paths.h"
#include "platform/ui.h"

namespace bidform {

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

namespace {

bool NameIs(const char* stored, std::string_view name) {
  for (size_t i = 0; i < name.size(); ++i)
    if (stored[i] == '\0' || stored[i] != name[i]) return false;
  return stored[name.size()] == '\0';
}

}  // namespace

const char* AttributeReader::Find(std::string_view name) const {
  if (listed_count_ == kNotListed) {
    int count = 0;
    for (pugi::xml_attribute attribute = element_.raw().first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
      if (count == static_cast<int>(listed_.size())) {
        count = kTooMany;
        break;
      }
      listed_[static_cast<size_t>(count++)] = {attribute.name(), attribute.value()};
    }
    listed_count_ = count;
  }
  if (listed_count_ == kTooMany) {
    for (pugi::xml_attribute attribute = element_.raw().first_attribute(); attribute;
         attribute = attribute.next_attribute())
      if (NameIs(attribute.name(), name)) return attribute.value();
    return nullptr;
  }
  for (int i = 0; i < listed_count_; ++i)
    if (NameIs(listed_[static_cast<size_t>(i)].name, name)) return listed_[static_cast<size_t>(i)].value;
  return nullptr;
}

std::string AttributeReader::Required(std::string_view name) const {
  const char* value = Find(name);
  if (value == nullptr) {
    issues_->NoteMissing(element_.Name(), name);
    return {};
  }
  return value;
}

std::string AttributeReader::Optional(std::string_view name) const {
  const char* value = Find(name);
  return value == nullptr ? std::string() : std::string(value);
}

RowWriter::RowWriter(platform::db::Connection& connection, std::string_view table, ImportIssues& issues,
                     std::string_view order_column)
    : issues_(&issues) {
  rows_.open_table(connection, table, order_column, platform::db::RowMemory::kCurrentRow);
}

RowWriter::~RowWriter() {
  // Rows not yet posted are posted by the caller; what is left pending here belongs to a section
  // that ends by an error, whose transaction rolls back.
  if (rows_.state() == platform::db::DataSet::State::kEdit ||
      rows_.state() == platform::db::DataSet::State::kInsert)
    rows_.cancel();
  issues_->TakeUnconverted(rows_);
}

platform::db::Field RowWriter::Field(std::string_view column) {
  auto found = fields_.find(column);
  if (found != fields_.end()) return found->second;
  auto field = rows_.field(column);
  fields_.emplace(std::string(column), field);
  return field;
}

std::string IniSnapshot::Read(std::string_view section, std::string_view key,
                              std::string_view default_text) const {
  auto value = document_.Value(section, key);
  if (!value || value->empty()) return std::string(default_text);
  return platform::CutIniValue(*value);
}

std::vector<std::pair<std::string, std::string>> IniSnapshot::Entries(std::string_view section) const {
  auto entries = document_.Entries(section);
  for (auto& entry : entries) entry.second = platform::CutIniValue(entry.second);
  return entries;
}

FeeStandardLookup::FeeStandardLookup(std::string_view unit_dir, const IniSnapshot& mapping)
    : fee_standards_(std::string(unit_dir) + "\\GxZb.Gf"), mapping_(&mapping) {}

std::string FeeStandardLookup::FeeStandardName(std::string_view fee_standard_id) const {
  std::string value = fee_standards_.Read("取费标准", fee_standard_id);
  const auto bar = value.find('|');
  if (bar == std::string::npos) return {};
  return value.substr(0, bar);
}

std::string FeeStandardLookup::ProfessionalFeeTable(std::string_view fee_standard_id) const {
  std::string value = fee_standards_.Read("取费标准", fee_standard_id);
  const auto bar = value.find('|');
  if (bar == std::string::npos) return value;
  return value.substr(bar + 1);
}

FeeStandardLookup::FeeSection FeeStandardLookup::SectionOfFeeStandard(
    std::string_view fee_standard_id) const {
  if (fee_standard_id == kWholeUnitId) return {std::string(kWholeUnitName), std::string(kWholeUnitName)};
  FeeSection section;
  section.fee_table = UnitPriceFeeTable(fee_standard_id);
  section.section_name = SectionNameOfFeeTable(section.fee_table);
  return section;
}

std::string FeeStandardLookup::UnitPriceFeeTable(std::string_view fee_standard_id) const {
  std::string name = FeeStandardName(fee_standard_id);
  if (name.empty()) return {};
  return mapping_->Read("取费标准对应岚拓单价取费", name);
}

std::string FeeStandardLookup::SectionNameOfFeeTable(std::string_view fee_table) const {
  if (fee_table.empty()) return {};
  return mapping_->Read("岚拓取费对应岚拓段名", fee_table);
}

bool OpenProjectTable(platform::db::Connection& connection, std::optional<RowWriter>& rows,
                      const std::string& file, std::string_view table, ImportIssues& issues) {
  if (!DbTableExists(file, table)) return false;
  if (!DbOpen(connection, file)) return false;
  rows.emplace(connection, table, issues, "Sort");
  return true;
}

std::string MappingFile(std::string_view root_folder) {
  return std::string(root_folder) + "集成工具\\GxZb.QnSys";
}

std::string TemplateWorkDb(std::string_view root_folder) {
  return std::string(root_folder) + "工作库\\工程库.DB";
}

SectionProgress::SectionProgress(std::string_view caption, int steps) : caption_(caption), steps_(steps) {
  ShowProgress(caption_, "", 1, steps_, 1, kProgressOpen);
}

SectionProgress::~SectionProgress() { ShowProgress("", "", 0, 0, 0, kProgressClose); }

void SectionProgress::Step(int position) const {
  ShowProgress(caption_, "", 1, steps_, position, kProgressStep);
}

std::unique_ptr<RowWriter> OpenSectionTable(platform::db::Connection& connection, std::string_view table,
                                            ImportIssues& issues, std::string_view order_column) {
  try {
    return std::make_unique<RowWriter>(connection, table, issues, order_column);
  } catch (const platform::db::DbError& error) {
    if (error.disk_full()) throw;
    platform::ui::ShowMessage("打开库出错");
    return nullptr;
  }
}

double LeadingNumber(std::string_view text) {
  size_t start = text.find_first_not_of(" \t\n\v\f\r");
  if (start == std::string_view::npos) return 0.0;
  // from_chars takes a minus sign but no plus sign.
  if (start + 1 < text.size() && text[start] == '+' && text[start + 1] != '-') ++start;
  double value = 0.0;
  auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
  return result.ec == std::errc() ? value : 0.0;
}

std::string QuotaLibraryFile(std::string_view root_folder, std::string_view rule_name, ImportIssues& issues) {
  if (rule_name.empty()) return {};
  const std::string name(rule_name);
  if (!platform::IsPlainName(name)) {
    issues.NoteChanged("定额规则“" + name + "”不能用作定额库的文件夹名，已不使用定额库");
    return {};
  }
  return std::string(root_folder) + "定额_" + name + "\\" + name + ".DB";
}

bool RequiredBoolean(const AttributeReader& reader, std::string_view name) {
  bool converted = false;
  auto value = platform::db::ConvertText(platform::db::Storage::kBoolean, reader.Required(name), &converted);
  return converted && value.as_bool();
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

}  // namespace bidform
