// The layouts the unit database upgrade gives the resources table and the bill tables, as data:
// column names and declared types as the host writes them.
#pragma once

#include <vector>

#include "platform/db/table_spec.h"

namespace conversion {

// A column of a layout: its name and declared type ("REAL", "TEXT(50)", "BOOLEAN" ...).
using LayoutColumn = platform::db::ColumnSpec;

// 工料机: 39 columns.
const std::vector<LayoutColumn>& ResourceTableLayout();
// 算量表: 39 columns with 定额专业 at position 22; without it the same columns less that one (38).
std::vector<LayoutColumn> QuantityTableLayout(bool with_specialty);
// 清单表 and 措施表: 56 columns with 定额专业 at position 22; 55 without it.
std::vector<LayoutColumn> BillTableLayout(bool with_specialty);

// The name of the column that one of the two layouts of a bill table leaves out.
inline constexpr const char* kSpecialtyColumn = "定额专业";

}  // namespace conversion
