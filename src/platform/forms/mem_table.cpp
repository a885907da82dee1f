/*
 * Keeps rows of optional texts, one slot for each field, converted to the field's type when stored
 * and parsed back when read as numbers. The fields are fixed while the table is open, so a slot's
 * position in a row matches the field's position in fields_. SetText, SetNumber and SetNull change
 * the row at current_ and leave the order alone; Post then sorts and finds that row again. A
 * current_ equal to the number of rows means there is no current row.
 */
#include "platform/forms/mem_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "platform/forms/sort_order.h"
#include "platform/text.h"

namespace platform::forms {

namespace {

bool IsNumeric(FieldType type) { return type == FieldType::kInteger || type == FieldType::kFloat; }

// The stored text of a value assigned to a field of the type; nullopt for no value.
std::optional<std::string> Converted(const FieldDef& field, std::string_view text) {
  switch (field.type) {
    case FieldType::kInteger:
    case FieldType::kFloat: {
      double number = 0;
      if (!ParseDouble(text, number)) return std::nullopt;
      // Rounds to a whole number, halves away from zero: "2.5" is stored as "3" and "-2.5" as
      // "-3".
      if (field.type == FieldType::kInteger) return FormatFixed(static_cast<double>(std::llround(number)), 0);
      // A float keeps its digits as given, so "1.50" and "1.5" are different texts to Locate but
      // equal values to Resort.
      return std::string(TrimView(text));
    }
    case FieldType::kBoolean:
      if (text == "1" || EqualsIgnoreAsciiCase(text, "true")) return "1";
      if (text == "0" || EqualsIgnoreAsciiCase(text, "false") || text.empty()) return "0";
      return std::nullopt;
    case FieldType::kText:
    case FieldType::kMemo:
      break;
  }
  return std::string(text);
}

}  // namespace

void MemTable::Close() {
  // The fields, the sort order and the appended_ counter outlive closing, so CreateDataSet can
  // open the same table again.
  active_ = false;
  rows_.clear();
  current_ = 0;
}

void MemTable::ClearFields() {
  Close();
  fields_.clear();
}

void MemTable::AddField(std::string field_name, FieldType type, int size) {
  // A row gets its slots in Append, so a field added later would have no slot in the rows already
  // there.
  if (active_) throw std::logic_error("fields of " + name() + " defined while it is open");
  fields_.push_back({std::move(field_name), type, size});
}

void MemTable::CreateDataSet() {
  rows_.clear();
  current_ = 0;
  active_ = true;
}

void MemTable::EmptyTable() {
  rows_.clear();
  current_ = 0;
}

void MemTable::SetSortOrder(std::string fields) {
  sort_order_ = std::move(fields);
  Resort();
}

std::optional<std::size_t> MemTable::FieldIndex(std::string_view field) const {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (EqualsIgnoreAsciiCase(fields_[i].name, field)) return i;
  }
  return std::nullopt;
}

std::size_t MemTable::RequireField(std::string_view field) const {
  const auto index = FieldIndex(field);
  if (!index) throw std::out_of_range(name() + ": no field " + std::string(field));
  return *index;
}

MemTable::Row& MemTable::CurrentRowValues() {
  if (current_ >= rows_.size()) throw std::logic_error(name() + ": no current row");
  return rows_[current_];
}

void MemTable::Append() {
  if (!active_) throw std::logic_error(name() + " is not open");
  // The counter is not reset when rows are removed, so a row's number stays unique and later rows
  // have larger ones.
  rows_.push_back({appended_++, std::vector<std::optional<std::string>>(fields_.size())});
  current_ = rows_.size() - 1;
}

void MemTable::SetText(std::string_view field, std::string_view text) {
  // The field is looked up before the row, so an unknown field throws std::out_of_range even when
  // there is no current row.
  const std::size_t index = RequireField(field);
  CurrentRowValues().values[index] = Converted(fields_[index], text);
}

bool MemTable::SetFieldText(std::string_view field, std::string_view text) {
  // These tests cover the cases in which SetText throws for a missing row or field. True means the
  // field was set, even if the text did not convert and left it without a value.
  if (!active_ || current_ >= rows_.size() || !FieldIndex(field)) return false;
  SetText(field, text);
  Post();
  return true;
}

void MemTable::SetNumber(std::string_view field, double value) {
  const std::size_t index = RequireField(field);
  const FieldDef& def = fields_[index];
  auto& slot = CurrentRowValues().values[index];
  // Text and Boolean fields take this branch as well. A Boolean given 1 gets the text "1" and
  // stores it; given 2 it gets "2", which Converted turns into no value.
  if (def.type == FieldType::kFloat || !IsNumeric(def.type)) {
    // Enough digits to give the same double back.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    slot = Converted(def, buffer);
  } else {
    slot = Converted(def, FormatFixed(value, 0));
  }
}

void MemTable::SetNull(std::string_view field) { CurrentRowValues().values[RequireField(field)].reset(); }

void MemTable::Post() {
  // Without a sort order the rows already stand in the order appended: Append adds at the end, and
  // clearing the sort order sorts them back.
  if (sort_order_.empty() || current_ >= rows_.size()) return;
  const std::size_t appended = rows_[current_].appended;
  Resort();
  // Sorting moves the rows but not current_, so the row is found again by its unique appended
  // number.
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].appended == appended) current_ = i;
  }
}

void MemTable::Resort() {
  struct Key {
    std::size_t index;
    bool descending;
  };
  std::vector<Key> keys;
  for (const SortKey& key : SortKeys(sort_order_)) {
    if (auto index = FieldIndex(key.name)) keys.push_back({*index, key.descending});
  }
  // An empty order, or one that names only unknown fields, brings back the order appended.
  if (keys.empty()) {
    std::stable_sort(rows_.begin(), rows_.end(),
                     [](const Row& a, const Row& b) { return a.appended < b.appended; });
    return;
  }
  const auto less = [&](const Row& a, const Row& b) {
    for (const Key& key : keys) {
      const auto& x = a.values[key.index];
      const auto& y = b.values[key.index];
      if (!x || !y) {
        // With x missing and y present this gives true != false, so x goes first; under a
        // descending key it gives true != true, so x goes last.
        if (x.has_value() != y.has_value()) return !x.has_value() != key.descending;  // no value first
        continue;
      }
      if (IsNumeric(fields_[key.index].type)) {
        double dx = 0, dy = 0;
        ParseDouble(*x, dx);
        ParseDouble(*y, dy);
        if (dx != dy) return (dx < dy) != key.descending;
      } else if (*x != *y) {
        return (*x < *y) != key.descending;
      }
    }
    // Appended numbers differ between rows, so no two rows compare equal and std::sort has one
    // possible result. Ties stay in ascending order even under a descending key.
    return a.appended < b.appended;
  };
  std::sort(rows_.begin(), rows_.end(), less);
}

std::optional<double> MemTable::Number(std::string_view field) const {
  // The row is tested first, so without a current row even an unknown field gives no value instead
  // of throwing.
  if (current_ >= rows_.size()) return std::nullopt;
  const auto& value = rows_[current_].values[RequireField(field)];
  double number = 0;
  if (!value || !ParseDouble(*value, number)) return std::nullopt;
  return number;
}

bool MemTable::IsNull(std::string_view field) const {
  return current_ >= rows_.size() || !rows_[current_].values[RequireField(field)].has_value();
}

void MemTable::Next() {
  if (current_ < rows_.size()) ++current_;
}

bool MemTable::Locate(std::string_view field, std::string_view text) {
  const std::size_t index = RequireField(field);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const auto& value = rows_[i].values[index];
    // The comparison is with the stored text, not the text once assigned: a Boolean set with
    // "true" is found by "1".
    if (value && *value == text) {
      current_ = i;
      return true;
    }
  }
  return false;
}

void MemTable::MoveTo(std::size_t row) { current_ = std::min(row, rows_.size()); }

std::string MemTable::FieldText(std::string_view field) const {
  const auto index = FieldIndex(field);
  if (!index || current_ >= rows_.size()) return {};
  return rows_[current_].values[*index].value_or("");
}

}  // namespace platform::forms
