// The amounts of one unit's fee summary that the re-check's checks share: what the scratch INI
// "std.gc" held, kept in memory for one unit at a time, with the same rules.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace checks::recheck {

// Sections and keys of the unit's fee values.
inline constexpr std::string_view kFeeStandardNames = "取费标准";
inline constexpr std::string_view kWholeUnitFees = "费用汇总明细为0";
inline constexpr std::string_view kItemsAndUnitPriceMeasuresTotal = "分部分项和单价措施合计";
inline constexpr std::string_view kPreTaxTotal = "税前项目合计";
inline constexpr std::string_view kOtherItemsTotal = "其他项目清单计价合计";
inline constexpr std::string_view kTotalPriceMeasureTotals = "费用汇总明细非0总价措施项目清单计价合计";

class UnitFeeValues {
 public:
  // Stores the value; the last write of a key wins. A write with an empty key stores nothing.
  void Write(std::string_view section, std::string_view key, std::string_view value);
  // The value written, or the empty text.
  std::string Read(std::string_view section, std::string_view key) const;

 private:
  std::map<std::pair<std::string, std::string>, std::string, std::less<>> values_;
};

}  // namespace checks::recheck
