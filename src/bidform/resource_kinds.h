// The digit codes of the exchange file for the kind and the supplier of a resource, and what the
// import makes of them. A code is tested by the digits it contains, in a fixed order, so "12" is a
// labour code (the first test, for "1", holds).
#pragma once

#include <string>
#include <string_view>

namespace bidform {

// The kind of a resource summary row from its 工料类型: the first that the code contains of "1" 人工,
// "2" 材料, "3" 机械, "5" 主材, "6" 设备; the empty text for any other code. The quota library names
// the kinds that these codes leave open (4, 7).
std::string ResourceKindFromCode(std::string_view code);

// The kind of an evaluation-material row from its 工料类型: as ResourceKindFromCode, with "4" 物料
// tested after "3" and "7" 费用 last.
std::string MaterialKindFromCode(std::string_view code);

// The supplier of a resource summary row from its 供应方: "甲供暂估" when the code contains "1",
// else "乙供" when it contains "0", else the empty text.
std::string SupplierFromCode(std::string_view code);

// The code by which a resource's kind is looked up in the quota library: the code before its first
// "." (a suffix after the dot marks a variant of the library resource).
std::string_view KindSearchCode(std::string_view code);

// Kinds whose information price (信息价) the resource summary leaves empty: machines and mixes are
// priced by their components.
bool IsPricedByComponents(std::string_view kind);

}  // namespace bidform
