#include "browse/staging_load.h"

#include "platform/db/column_type.h"
#include "platform/db/error.h"
#include "platform/ui.h"

namespace browse {

std::string MissingAttributeText(std::string_view element, std::string_view attribute) {
  return "元素“" + std::string(element) + "”缺少必需的属性“" + std::string(attribute) + "”";
}

std::string RequiredAttribute(platform::xml::Node element, std::string_view name) {
  platform::xml::AttributeText attribute = element.Attribute(name);
  if (attribute.missing) throw LoadError(MissingAttributeText(element.Name(), name));
  return std::move(attribute.text);
}

bool RequiredBooleanAttribute(platform::xml::Node element, std::string_view name) {
  const std::string text = RequiredAttribute(element, name);
  bool converted = false;
  const platform::db::Value value = platform::db::ConvertText(platform::db::Storage::kBoolean, text, &converted);
  if (!converted || text.empty()) {
    throw LoadError("元素“" + std::string(element.Name()) + "”的属性“" + std::string(name) + "”不是逻辑值：" + text);
  }
  return value.as_bool();
}

bool StagingRows::Open(platform::db::Connection& connection, std::string_view table) {
  try {
    rows_.open_table(connection, table, {}, platform::db::RowMemory::kAppendOnly);
    return true;
  } catch (const platform::db::DbError& error) {
    if (error.disk_full()) throw;
    rows_.close();
    platform::ui::ShowMessage("打开库出错");
    return false;
  }
}

void StagingRows::SetRequired(std::string_view column, platform::xml::Node element, std::string_view attribute) {
  Set(column, RequiredAttribute(element, attribute));
}

void StagingRows::SetOptional(std::string_view column, platform::xml::Node element, std::string_view attribute) {
  const platform::xml::AttributeText value = element.Attribute(attribute);
  if (!value.missing) Set(column, value.text);
}

void StagingRows::Post() {
  if (!rows_.conversion_issues().empty()) {
    const platform::db::ConversionIssue issue = rows_.conversion_issues().front();
    rows_.clear_conversion_issues();
    rows_.cancel();
    throw LoadError("表“" + rows_.table() + "”的列“" + issue.field + "”不能存放“" + issue.text + "”");
  }
  rows_.post();
}

std::int64_t StagingRows::LastRowId() const { return rows_.connection()->last_insert_rowid(); }

}  // namespace browse
