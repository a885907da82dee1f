// What a grid reads: rows with named fields and a current row. In-memory tables implement it; a
// database query is bound to a grid through a small adapter of the same shape.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::forms {

class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual bool Active() const = 0;
  virtual std::size_t RecordCount() const = 0;
  // 0-based current row; RecordCount() when there is none.
  virtual std::size_t CurrentRow() const = 0;
  virtual void MoveTo(std::size_t row) = 0;
  // The text of a field of the current row; empty for no value or an unknown field.
  virtual std::string FieldText(std::string_view field) const = 0;
  virtual bool HasField(std::string_view field) const = 0;
  // Changes a field of the current row to the text the user typed; false when the source takes no
  // edits (a query shown read-only), which is the default.
  virtual bool SetFieldText(std::string_view /*field*/, std::string_view /*text*/) { return false; }
};

}  // namespace platform::forms
