// The pricing import (导入工程组价): the quota rows, resources and fee tables of a priced multi-unit
// project archive copied into the units of the project a tender import has just made.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/archive.h"
#include "conversion/conversion_error.h"

namespace platform::db {
class Connection;
}

namespace conversion {

// What the electronic-bid window hands the import.
struct PricingRequest {
  std::string archive;  // the chosen archive (path text)
  // The units of the last tender import, in import order: (the unit's folder, its 工程名称).
  std::vector<std::pair<std::string, std::string>> imported_units;
  ArchiveSettings archives;
};

// What the pricing import did: the units priced, the archive's units left unpriced (each was told:
// a number that names no unit folder, a unit whose pricing failed and was rolled back), the bill
// tables passed over in units priced otherwise (a table one side lacks: its "打开库出错" message),
// whether a failed unit's writes could not be rolled back (the project keeps the mark of an unfinished
// import then), and what stopped it or found nothing to price, as shown.
struct PricingOutcome {
  int priced = 0;
  std::vector<std::string> units_left;
  std::vector<std::string> tables_passed;
  bool left_marked = false;
  std::string error;

  // Every unit of the archive that matched was priced whole and at least one was.
  bool succeeded() const {
    return error.empty() && units_left.empty() && tables_passed.empty() && priced > 0;
  }
};

// A unit whose pricing failed and whose writes could not be rolled back: its database may hold part
// of them.
class PricingNotRolledBack : public ConversionError {
 public:
  using ConversionError::ConversionError;
};

// Unpacks the archive into a private staging folder (removed on every exit), walks its unit list
// (项目_工程项目 of 汇总库.DB) and prices every imported unit of the same name and quota rule
// (PriceUnitFromImport). Shows "组价完成!" when a unit matched, else one message saying why. A unit
// whose pricing fails is told and rolled back, and the walk goes on: the project stays consistent and
// loses the mark of an unfinished import (common/import_marker.h) at the end, unless a unit's writes
// could not be rolled back (PricingNotRolledBack), which leaves the mark.
PricingOutcome ImportProjectPricing(const PricingRequest& request);

// Prices the first imported unit named `name` whose 定额规则 is `rule` from the archive unit folder
// `source_unit`, in one transaction (the archive unit attached read-only): the quota rows of 清单表
// and 措施表 (CopyQuotaRows; a table either side lacks is shown as "打开库出错" and passed over), then
// 工料机 and every 专业_/单价_ table replaced by the archive's. False when no imported unit matches;
// throws ConversionError or DbError when a table or database fails (the unit rolled back), and
// PricingNotRolledBack when the rollback failed too.
bool PriceUnitFromImport(const PricingRequest& request, const std::string& source_unit, std::string_view name,
                         std::string_view rule);

// Copies the quota rows of the attached archive unit's table (schema "src") into the same table of
// the target (schema "main"): for every item row of the target, walked from the last to the first, the
// quota rows that stand under the archive's item of the same code arrive behind the item's description
// rows, every row behind them moving down one Sort step per inserted row. Rows are written once each.
// False, after "打开库出错" naming the file and the table (DbOpenFailed), when either side lacks the
// table; nothing is copied then.
bool CopyQuotaRows(platform::db::Connection& target, const std::string& table);

}  // namespace conversion
