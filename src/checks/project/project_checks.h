// The project checks run before a tender file is exported, over the project's summary database
// (汇总库.DB) and its units' work databases (工程库.DB). Each gives a report (finding lines ended by CR
// LF, empty when nothing was found) and returns whether it ran to its end: a check that could not run
// has shown a message naming what it could not read, and its report is empty.
//
// The project's files are only read: the item-code check works in a temporary table of its
// connection.
#pragma once

#include <string>
#include <string_view>

#include "common/ini_snapshot.h"
#include "platform/db/connection.h"

namespace checks::project {

// The decimals allowed for quantities per unit of measure: section [工程量类型] of the host's mapping
// file GxZb.QnSys beside the host executable.
class QuantityDecimalRules {
 public:
  // Reads the file once.
  static QuantityDecimalRules Load();
  // The allowed count when the quantity text has more decimals (characters after its first ".") than
  // allowed for the unit; -1 when it has no more, or when the unit has no (or an empty) value. The
  // unit is looked up as an INI read looks up a key: without regard to ASCII case ("M3" finds "m3").
  int Limit(std::string_view unit, std::string_view quantity) const;

 private:
  IniSnapshot mapping_;
};

// QuantityDecimalRules::Load().Limit(unit, quantity).
int QuantityDecimalsLimit(std::string_view unit, std::string_view quantity);

// Item codes of every unit: duplicates within one unit across 预算_分部和措施表 and 预算_税前表, codes
// that are not supplementary (no "B") and do not end in 12 digits, quantities with more decimals than
// their unit allows. `connection` is open on the project's 汇总库.DB; `table_name` must be
// "预算_分部和措施表" (any other name: nothing is checked, true). A project without either table is not
// checked: "打开库出错" names the table, the report stays empty and the check counts as run, so the
// export goes on.
bool CheckItemCodes(platform::db::Connection& connection, std::string_view project_folder,
                    std::string_view table_name, std::string& report);

// Repeated codes and names among each unit's main materials (工料机 rows marked 输出), repeated names in
// its 其他_暂列表 and in its 其他_专业表, ending with the hint "[提示]: 电子评标要求…" when any was found.
// The units are the rows of 项目_工程项目 with a 工程号; a unit without its database or a table is passed
// over. A database or table that exists but cannot be read (not a database, a damaged page) is passed
// over after "打开库出错" naming the unit, its file and the table, and the check goes on; a column a
// table lacks raises ExportDataError.
bool CheckMaterialDuplicates(platform::db::Connection& connection, std::string_view project_folder,
                             std::string& report);

// Repeated codes and names among each unit's provisional-price materials (供应方 holding 暂估), the
// units, their tables and what cannot be read passed over as above.
bool CheckProvisionalMaterials(platform::db::Connection& connection, std::string_view project_folder,
                               std::string& report);

// The three checks as a tender export runs them: each between the progress window's open and close,
// each non-blank report shown in the result window under its heading ("分部和措施清单：" for the item
// codes, a blank line for the materials, "甲方指定暂估价材料编码或名称有重复，请检查：" for the
// provisional materials).
enum class ProjectChecksOutcome {
  kPassed,    // every report blank
  kFindings,  // a report was shown (the export stops, or asks after the provisional materials)
  kNotRun,    // a check could not run (its message was shown); the export stops
};
struct ProjectChecksOptions {
  // The export stops at the first shown report of the first two checks and asks "是否继续导出招标文件？"
  // after the third; false runs and shows all three (the command line's check).
  bool as_export = true;
};
// With as_export, kPassed also when the user chose to go on after the provisional-material report. A
// check that raises the data's error (a column a table lacks) has its message shown and is not run.
ProjectChecksOutcome RunProjectChecks(platform::db::Connection& connection, std::string_view project_folder,
                                      const ProjectChecksOptions& options = {});

}  // namespace checks::project
