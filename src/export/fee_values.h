// The fee-value check of a bid or control-price export: fees that the mapping file names and whose
// system value is 0 in a unit, and empty rows of the unit's four other-item tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_checks.h"
#include "export/project_export.h"

namespace xml_export {

// The fee names of [费用检查(预算_系统值)] 费用名称: the text itself when it holds no "|", else its pieces
// between the "|" (untrimmed).
std::vector<std::string> CheckedFeeNames(std::string_view configured);

// The value of the fee in a 系统值 text (lines "name=value"): the text after the first "=" of the first
// line whose name equals the fee's without regard to ASCII case; nullopt when no line names it.
std::optional<std::string> SystemValueOf(std::string_view system_values, std::string_view fee);

// The findings, one a line ended by CR LF, of every unit of 项目_工程项目 (Sort order) with a 工程号:
// - the fee test (when fee names are configured): every row of 预算_系统值 of the unit's 汇总库.DB but
//   工程总价汇总表 (in a bid export with a GxZb.Gf, only the rows whose section name occurs in its
//   [取费标准] lines), each configured fee that the row lists with a value that reads as 0; a fee the
//   row does not list gives nothing. A unit without the table gets neither test.
// - the empty-row test: the rows of 其他_暂列表, 其他_计日工, 其他_承包表, 其他_专业表 of 工程库.DB whose
//   编号 and 名称 are both empty after trimming (a finding per table). A missing database or table is
//   passed over; no file is created.
CheckResult CheckFeeValues(ProjectExport& project);

}  // namespace xml_export
