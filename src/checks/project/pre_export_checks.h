// The checks of a project before an export file is written: tax method, unit-price measures,
// fee format, tax and fee rates, main items. Each reads the project's summary database (open on
// project.project_db) and the units' databases, changes nothing, and gives a report: finding lines,
// each followed by CR LF, empty when the check passed (the main-item notice is never empty). Which
// report stops the export and which only asks is the export job's decision (ExportCheckSteps).
//
// A table that lacks a column a check reads raises ExportDataError naming its owner and the table;
// the export job shows it and stops.
#pragma once

#include <string>
#include <string_view>

#include "platform/db/connection.h"

namespace checks::project {

// The project a check reads: its summary database and folder, and whether the export is a bid's.
struct ProjectUnderCheck {
  platform::db::Connection& project_db;  // the project's 汇总库.DB, open
  std::string_view project_dir;          // the project folder, no trailing separator
  bool bid = false;
};

// Units whose fees still carry business tax: a unit (demolition units excepted) whose
// 费用_专业汇总表 has a line 营业税.
std::string CheckTaxMethod(const ProjectUnderCheck& project);

// Unit-price measure divisions (部 rows under a class whose name holds 单价措施) followed directly by a
// quota. Findings are shown in their own result window, captioned with what is wrong, before they are
// returned.
std::string CheckUnitPriceMeasures(const ProjectUnderCheck& project);

// Units whose total fee table looks like the resource-method bid format (a line 项目费用计价合计).
std::string CheckListFeeFormat(const ProjectUnderCheck& project);

// Counts of the chosen main list items and main materials and the main-material codes chosen twice in
// one unit; closed by a hint line when no code is.
std::string CheckMainItems(const ProjectUnderCheck& project);

// The tax rate of each fee table of a demolition unit against the sum of its parts, and the rates of
// the safety fee and the rate-based statutory fees of every fee table; ended by the hint of the kind
// of export (stop for a tender or control price, ask for a bid).
std::string CheckTaxRates(const ProjectUnderCheck& project);

}  // namespace checks::project
