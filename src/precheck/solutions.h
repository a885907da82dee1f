// Under a result grid: the reference solution of the current finding, read from Zjk.INI, and on the
// comparison tabs the tender's own row of the finding, taken from its 招标数据.
#pragma once

#include <string_view>

#include "checks/compare/result_tables.h"
#include "platform/forms/controls.h"
#include "platform/forms/mem_table.h"

namespace precheck {

// The INI file of the reference solutions: Zjk.INI in the host folder (given without a separator).
std::string SolutionsFile(std::string_view host_folder);

// Nothing when the result table is not open. Otherwise the memo shows the entry "解决方法" of the
// section named by the current row's 解决方案 (no row: the empty name), cut into lines at every
// FieldSeparator; a missing file, section or entry empties the memo.
void ShowSolution(const platform::forms::MemTable& result, platform::forms::Memo& memo,
                  std::string_view zjk_file);

// Nothing when the result table is not open. Otherwise redefines the tender-data table and fills it
// with one row per line of the current row's 招标数据, its fields split at FieldSeparator. A line with
// fewer fields than its layout fills the columns it has fields for; the rest stay empty.
void FillTenderData(const platform::forms::MemTable& result, platform::forms::MemTable& data,
                    checks::compare::TenderDataKind kind);

}  // namespace precheck
