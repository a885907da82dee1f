// Values of the new standard's attributes of bill items and quotas, taken from a row's memo columns,
// notes and code: base-price sums by resource kind, a fee rate out of the fee-formula memo, the
// measure-fee flags of the notes, and the coefficient rules of 000.gc [费用系数].
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/material_memo.h"
#include "unitdata/unit_data.h"

namespace xml_export {

// The base-price sums of a resource memo, each in the FloatToStr form; "0" where the sum is 0.
struct BaseSums {
  std::string labour = "0";
  std::string material = "0";
  std::string machinery = "0";
  std::string main_material = "0";
  std::string equipment = "0";
};
// Each resource line's base price times its quantity, rounded to 2 decimals, summed by the line's kind
// (人工; 主材; 设备; 机械 or 机材; any other kind is material); fee lines (费用) count nowhere. The lines
// are a resource memo's, decoded once by the caller, which writes them too.
BaseSums SumAnalysisByType(const std::vector<MaterialMemoLine>& memo);

// The rate of a fee in a quota's fee-formula memo (lines of 7 fields: field 1 the fee's name, field 3
// "base*rate"): the leading number after the first "*", "%" removed, with 2 decimals; "0" when no line
// names the fee.
std::string FormatRateText(std::string_view formula_memo, std::string_view fee_name);

// The exchange file's texts of a quota's measure-fee flags: each ","-separated piece of the notes looked
// up in section 组织措施取费标记 of the mapping file, the values found joined by ";".
std::string ReadMeasureFeeFlags(const ExportContext& job, std::string_view notes);

// The base and coefficient of a fee rule of the unit's 000.gc [费用系数] that lists the quota code.
struct FeeCoefficient {
  double coefficient = 0.0;
  std::string base;  // "人工费" when the rule's base names 人工, else empty
};
FeeCoefficient MeasureFeeCoefficient(const UnitContext& unit, std::string_view fee_name, std::string_view quota_code);

}  // namespace xml_export
