// Small SQL helpers of the conversion: a table's columns, a value as the data-access layer stores it in
// a column of a declared type.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "conversion/layouts.h"
#include "platform/db/value.h"

namespace platform::db {
class Connection;
}

namespace conversion {

// The columns of a table (schema "main" or an attached one) with their declared types, in order;
// empty when the table does not exist.
std::vector<LayoutColumn> TableLayout(platform::db::Connection& db, std::string_view schema,
                                      std::string_view table);

// A value as a column of the declared type takes a value assigned as text: a number column takes the
// number of a numeric text and no value for an empty text; a text column takes the text form.
platform::db::Value AsColumn(const platform::db::Value& value, std::string_view type);

}  // namespace conversion
