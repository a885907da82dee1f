// An in-memory table with fields defined at run time: define the fields, create it, append rows and
// set their fields by name, walk and locate them. Rows keep the order appended unless a sort order
// names fields to order them by.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/form.h"
#include "platform/forms/row_source.h"

namespace platform::forms {

enum class FieldType { kInteger, kFloat, kText, kMemo, kBoolean };

struct FieldDef {
  std::string name;
  FieldType type = FieldType::kText;
  int size = 0;  // width of a text field in code page 936 bytes; informative, texts are kept whole
};

class MemTable : public Component, public RowSource {
 public:
  using Component::Component;

  // Definition: Close, ClearFields, AddField..., CreateDataSet (opens the table empty).
  void Close();
  void ClearFields();
  void AddField(std::string name, FieldType type, int size = 0);
  void CreateDataSet();
  const std::vector<FieldDef>& fields() const { return fields_; }
  // Removes every row; the table stays open.
  void EmptyTable();

  // "A;B": the rows are kept ordered by these fields (numeric fields by value, texts bytewise; rows
  // with equal keys keep the order appended); "A desc" orders A largest first. Empty: the order
  // appended. Unknown fields are ignored.
  void SetSortOrder(std::string fields);
  const std::string& sort_order() const { return sort_order_; }

  // Appends an empty row and makes it current. std::logic_error when the table is not open.
  void Append();
  // Sets a field of the current row. A text given to a numeric field is converted (empty or not a
  // number: no value); a Boolean takes "1"/"0"/"true"/"false". std::out_of_range for an unknown field.
  void SetText(std::string_view field, std::string_view text);
  void SetNumber(std::string_view field, double value);
  void SetNull(std::string_view field);
  // Puts the current row in its place by the sort order (the row stays current).
  void Post();

  std::optional<double> Number(std::string_view field) const;
  bool IsNull(std::string_view field) const;

  void First() { MoveTo(0); }
  void Next();
  bool Eof() const { return current_ >= rows_.size(); }
  // Moves to the first row whose field has that text; false (and the position kept) when none has.
  bool Locate(std::string_view field, std::string_view text);

  bool Active() const override { return active_; }
  std::size_t RecordCount() const override { return rows_.size(); }
  std::size_t CurrentRow() const override { return current_; }
  void MoveTo(std::size_t row) override;
  std::string FieldText(std::string_view field) const override;
  bool HasField(std::string_view field) const override { return FieldIndex(field).has_value(); }
  // SetText on the current row; false when there is none or no such field.
  bool SetFieldText(std::string_view field, std::string_view text) override;

 private:
  struct Row {
    std::size_t appended;  // order of appending, the tie-break of the sort order
    std::vector<std::optional<std::string>> values;
  };
  std::optional<std::size_t> FieldIndex(std::string_view field) const;
  std::size_t RequireField(std::string_view field) const;
  Row& CurrentRowValues();
  void Resort();

  std::vector<FieldDef> fields_;
  std::vector<Row> rows_;
  std::size_t current_ = 0;
  std::size_t appended_ = 0;
  bool active_ = false;
  std::string sort_order_;
};

}  // namespace platform::forms
