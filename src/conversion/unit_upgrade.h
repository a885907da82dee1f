// The upgrade of one unit project's work database (工程库.DB) to the current host layout against the
// quota library of its rule: the resources table, the three bill tables with their quantities and
// quota memos, and the version records of its 000.GC.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "conversion/upgrade_context.h"

namespace platform::db {
class Connection;
}

namespace conversion {

enum class UnitUpgrade {
  kUpgraded,
  kUnchanged,      // upgraded before under the same rule: the rebuild gave the same tables, nothing written
  kNoQuotaFolder,  // the rule's quota folder is missing (or the rule is no plain name): nothing changed
};

// Upgrades the unit in unit_folder (a path text without trailing separator) whose quota rule is
// quota_rule: with clear_pricing == 1 empties 工料机 and the fee tables its 000.GC names first; then
// rebuilds 工料机, 算量表, 清单表 and 措施表 in one transaction, and after the commit writes
// [工程版本] 工程版本 and [工程档案] 工程量保留位数 into its 000.GC. Neither database is created.
// Every rebuild runs, also on a unit upgraded before (定额专业 left last by an earlier upgrade goes to
// 22, quantities are rounded by the rule now chosen), so the records always describe the data. When the
// rebuild gives the tables as they were and the records already say what they would be, nothing is
// written and the result is kUnchanged.
// A failure (a missing database, table or column) throws (platform::db::DbError or
// ConversionError) and leaves the unit as it was: the transaction rolls back and no record is
// written. Leftovers of an earlier failed run (工料机NEW, <table>REW) are dropped first.
UnitUpgrade UpgradeUnitDatabase(const UpgradeContext& context, std::string_view unit_folder,
                                std::string_view quota_rule, int clear_pricing);

// Rebuilds 工料机 into the 39-column layout on the unit connection (inside the caller's transaction):
// the sixteen columns every old table has (ConversionError naming a missing one), 增值税率 from the
// library for a row priced from it, and every other column of the layout that the old table has too
// carried as it is.
void RebuildResourceTable(const UpgradeContext& context, platform::db::Connection& unit,
                          const ResourceIndex& library);

// Rebuilds the bill table into its layout (定额专业 at 22 when it had one anywhere, else added last),
// clears the quantities of 段/部/描述 rows, rounds item and quota quantities under the national rule
// and upgrades every quota memo.
void RebuildBillTable(const UpgradeContext& context, platform::db::Connection& unit, const std::string& table,
                      const ResourceIndex& library);

// Why the entry unit (a path text) of a project folder cannot be read as a unit: its 000.gc there but
// unreadable, or the entry failing (a link loop, an I/O error); nullopt when it can be read or holds no
// 000.gc (no unit). The message names the file and the operating system's reason.
std::optional<std::string> UnreadableUnit(const std::string& unit);

// Writes key=value into the INI file unless it already holds exactly that (an empty value included);
// true when it wrote. Throws as IniWriteString.
bool SetIniValue(std::string_view file, std::string_view section, std::string_view key,
                 std::string_view value);

// The decimals of quantities by unit text: [工程量类型] of 集成工具\GxZb.QnSys, read once.
class QuantityDecimals {
 public:
  explicit QuantityDecimals(std::string_view program_folder);
  // True when the file has the section with at least one key.
  bool Available() const { return !keys_.empty(); }
  // The whole number the key's value begins with; 0 for a missing key or a value without digits.
  int For(std::string_view key) const;

 private:
  std::vector<std::pair<std::string, std::string>> keys_;
};

// The quantity text rounded by the rule: unchanged under an empty rule; under kNationalRule to the
// decimals of the unit's key (the unit without its factor 10000/1000/100/10) plus the factor's digits
// less one; under any other rule to 3 decimals. A text that is no number counts as 0.
std::string RoundQuantity(std::string_view rule, const QuantityDecimals& decimals, std::string_view unit,
                          std::string_view quantity);

}  // namespace conversion
