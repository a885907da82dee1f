/*
 * Moves the attributes of XML elements into rows of staging tables. StagingRows holds the open
 * table: a row begins with Append, takes its values, and is stored by Post. ElementColumns reads
 * an element once into its selection, then passes the texts found to StagingColumn objects that
 * remember field positions. Input the load cannot accept surfaces as LoadError, while misuse of an
 * attribute name by the calling code is a logic_error.
 */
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

bool BooleanAttributeText(std::string_view element, std::string_view attribute, std::string_view text) {
  bool converted = false;
  const platform::db::Value value =
      platform::db::ConvertText(platform::db::Storage::kBoolean, text, &converted);
  // Empty text is refused whatever the conversion reports, so a present but empty attribute never
  // counts as false.
  if (!converted || text.empty()) {
    throw LoadError("元素“" + std::string(element) + "”的属性“" + std::string(attribute) + "”不是逻辑值：" +
                    std::string(text));
  }
  return value.as_bool();
}

bool RequiredBooleanAttribute(platform::xml::Node element, std::string_view name) {
  return BooleanAttributeText(element.Name(), name, RequiredAttribute(element, name));
}

// The position found first is kept for good, so a column reused with a table of another layout
// would write into the wrong field.
platform::db::Field StagingColumn::In(StagingRows& rows) {
  platform::db::DataSet& data_set = rows.rows();
  if (index_ < 0) index_ = data_set.field_index(name_);
  // A column the table lacks fails here, on its first value, as a write by name does.
  if (index_ < 0) return data_set.field(name_);
  return data_set.field(index_);
}

// Flattens the lists into targets_ and records where each one ends. Lists of 18 and 6 columns give
// list_ends_ {18, 24}.
ElementColumns::ElementColumns(std::initializer_list<std::span<const AttributeColumn>> lists,
                               std::span<const std::string_view> more) {
  for (const std::span<const AttributeColumn> list : lists) {
    for (const AttributeColumn& column : list)
      targets_.push_back({StagingColumn(column.column), selection_.Add(column.attribute), column.required});
    list_ends_.push_back(targets_.size());
  }
  // These attributes get a place in the selection but no target, so Write never stores them.
  for (std::string_view attribute : more) selection_.Add(attribute);
}

void ElementColumns::Read(platform::xml::Node element) {
  selection_.Read(element);
  element_ = element.Name();
}

void ElementColumns::Write(StagingRows& rows, platform::xml::Node element) {
  Read(element);
  WriteTargets(rows, 0, targets_.size());
}

void ElementColumns::WriteList(StagingRows& rows, std::size_t list) {
  // With ends {18, 24}, list 1 covers targets 18 to 23. A list number past the last one throws
  // std::out_of_range.
  WriteTargets(rows, list == 0 ? 0 : list_ends_.at(list - 1), list_ends_.at(list));
}

void ElementColumns::WriteTargets(StagingRows& rows, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end; ++i) {
    Target& target = targets_[i];
    const char* value = selection_.Find(target.attribute);
    if (value == nullptr) {
      // Columns before this one are already set, but the exception leaves before the row is
      // posted.
      if (target.required) throw LoadError(MissingAttributeText(element_, selection_.name(target.attribute)));
      continue;
    }
    target.column.Set(rows, value);
  }
}

std::size_t ElementColumns::PlaceOf(std::string_view attribute) const {
  const std::size_t place = selection_.IndexOf(attribute);
  if (place == platform::xml::AttributeSelection::npos)
    throw std::logic_error("the attribute " + std::string(attribute) + " is not read from " +
                           std::string(element_));
  return place;
}

std::vector<std::size_t> ElementColumns::PlacesOf(std::span<const std::string_view> attributes) const {
  std::vector<std::size_t> places;
  for (std::string_view attribute : attributes) places.push_back(PlaceOf(attribute));
  return places;
}

const char* ElementColumns::Find(std::string_view attribute) const { return At(PlaceOf(attribute)); }

// An absent attribute and an empty one look alike here; Has tells them apart.
std::string_view ElementColumns::Value(std::string_view attribute) const {
  const char* value = Find(attribute);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

std::string_view ElementColumns::Required(std::string_view attribute) const {
  return RequiredAt(PlaceOf(attribute));
}

std::string_view ElementColumns::RequiredAt(std::size_t place) const {
  const char* value = At(place);
  if (value == nullptr) throw LoadError(MissingAttributeText(element_, selection_.name(place)));
  return value;
}

// Defined here because BillRowNumbers is incomplete where the header declares StagingRows, and
// unique_ptr needs the full type to delete it.
StagingRows::StagingRows() = default;
StagingRows::~StagingRows() = default;

// Call it after Open, which discards the numbering, and before the first Append, since the
// counters start from the rows then in the table. Without an open table it does nothing.
void StagingRows::NumberAsRenumbered(bool per_fee_standard) {
  if (rows_.is_open()) numbers_ = std::make_unique<BillRowNumbers>(rows_, per_fee_standard);
}

bool StagingRows::Open(platform::db::Connection& connection, std::string_view table) {
  // The old numbering holds field positions and counters of the table opened before.
  numbers_.reset();
  try {
    rows_.open_table(connection, table, {}, platform::db::RowMemory::kAppendOnly);
    return true;
  } catch (const platform::db::DbError& error) {
    // A full disk ends the load; other database errors only cost the caller this table.
    if (error.disk_full()) throw;
    rows_.close();
    platform::ui::ShowMessage("打开库出错");
    return false;
  }
}

void StagingRows::SetRequired(std::string_view column, platform::xml::Node element,
                              std::string_view attribute) {
  Set(column, RequiredAttribute(element, attribute));
}

void StagingRows::SetOptional(std::string_view column, platform::xml::Node element,
                              std::string_view attribute) {
  const platform::xml::AttributeText value = element.Attribute(attribute);
  // An attribute that is present but empty is still set.
  if (!value.missing) Set(column, value.text);
}

void StagingRows::Post() {
  if (!rows_.conversion_issues().empty()) {
    // Copied before the list is cleared, because the message below needs it. Only the first issue
    // is reported.
    const platform::db::ConversionIssue issue = rows_.conversion_issues().front();
    rows_.clear_conversion_issues();
    rows_.cancel();
    throw LoadError("表“" + rows_.table() + "”的列“" + issue.field + "”不能存放“" + issue.text + "”");
  }
  // Numbering fills fields of the current row, so it precedes the post; the rowid is known only
  // afterwards. A row stored as 41 makes the next one expect 42.
  if (numbers_) numbers_->Number(rows_);
  rows_.post();
  if (numbers_) numbers_->Posted(LastRowId());
}

// The value belongs to the connection, so read it before anything else inserts there.
std::int64_t StagingRows::LastRowId() const { return rows_.connection()->last_insert_rowid(); }

}  // namespace browse
