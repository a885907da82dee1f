/*
 * Reads a table's declared columns and converts values to suit a column's declared type.
 */
#include "conversion/table_tools.h"

#include "platform/db/connection.h"
#include "platform/text.h"

namespace conversion {

using platform::db::QuoteIdentifier;
using platform::db::Value;

std::vector<LayoutColumn> TableLayout(platform::db::Connection& db, std::string_view schema,
                                      std::string_view table) {
  std::vector<LayoutColumn> columns;
  platform::db::Statement info = db.prepare("SELECT name, type FROM pragma_table_info(?, ?)");
  info.bind(1, Value(table)).bind(2, Value(schema));
  while (info.step()) columns.push_back({info.column(0).as_text(), info.column(1).as_text()});
  return columns;
}

Value AsColumn(const Value& value, std::string_view type) {
  if (value.is_null()) return value;
  const std::string upper = platform::AsciiUpper(type);
  // Prefixes are compared, so "integer" counts as INT, while DECIMAL is not listed and is handled
  // as text.
  const bool numeric = upper.starts_with("REAL") || upper.starts_with("INT") || upper.starts_with("FLOAT") ||
                       upper.starts_with("DOUBLE") || upper.starts_with("NUMERIC") || upper.starts_with("BOOL");
  if (!numeric) return value.is_blob() ? value : Value(value.as_text());
  if (value.is_text()) {
    if (platform::Trim(value.as_text()).empty()) return Value();
    double number = 0;
    // In a REAL column "12.50" becomes 12.5, blank text becomes null, and text that does not parse
    // is kept as it is.
    if (platform::ParseDouble(value.as_text(), number)) return Value(number);
  }
  return value;
}

}  // namespace conversion
