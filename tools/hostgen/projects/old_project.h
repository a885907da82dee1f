// Host projects in the layouts of older host versions (V2010 and the first V16/V17 databases), as the
// conversion window finds them in a projects folder or inside a project archive.
//
//   000.GC           [工程档案] 定额规则=工程项目, 工程名称; [工程版本] 工程版本
//   工程库.DB        the project tree 工程项目
//   汇总库.DB        项目_工程项目: the unit list of the archive (工程号, 工程名称, 工程类型)
//   11/, 12/ ...     one folder per unit: 000.GC ([工程档案] 定额规则 ..., [工程版本], the fee-table
//                    sections) and the old 工程库.DB
//   readme.txt, 资料/ a file and a folder without 000.GC, which are no units
//
// A single-unit project holds its unit's files at its top. The unit databases draw codes, names, units
// and prices from the catalog, so their resources and quotas meet the demo quota library; the few rows
// that must not meet it say so.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "hostgen/common/sqlite_file.h"

namespace hostgen {

// Resource codes that exist only in old projects: 电 (the library's row has another unit than the
// project's; the library holds it for old projects alone) and a code the library lacks.
inline constexpr std::string_view kOldPowerCode = "ZD0001";
inline constexpr std::string_view kOldMissingCode = "XX0001";

struct OldProjectOptions {
  std::string version = "V2010";  // written as [工程版本] 工程版本; empty: no version recorded
  bool single_unit = false;
  int units = 2;    // unit folders of a multi-unit project
  int items = 4;    // bill items of 清单表 per unit
  int quotas = 2;   // quota rows per bill item
  std::string project_name = "旧版工程";
};

// The columns of the old resources table 工料机 (the sixteen an upgrade reads).
const std::vector<ColumnSpec>& OldResourceColumns();
// 算量表 (38 columns) and 清单表/措施表 (55) of the current layouts without 定额专业.
std::vector<ColumnSpec> QuantityTableColumns(bool with_specialty);
std::vector<ColumnSpec> BillTableColumns(bool with_specialty);

// Writes an old-version project into folder (made when missing, files replaced). Throws
// std::runtime_error naming the file that could not be written.
void WriteOldProject(const std::filesystem::path& folder, const OldProjectOptions& options);

// Writes one old unit (000.GC and 工程库.DB) into folder. `seed` varies codes and names per unit.
void WriteOldUnit(const std::filesystem::path& folder, const OldProjectOptions& options, int seed,
                  const std::string& unit_name);

}  // namespace hostgen
