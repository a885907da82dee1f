// What a user has typed into the overview-and-features sheet of a unit: the building's storeys and
// heights, the road's length and widths, its layers, the plants and pavings, and the overview's texts
// that no archive key stands for. The host keeps them in the sheet, so the stand-in's sheet shows them
// where the unit's 000.GC holds nothing.
#pragma once

#include <string_view>

namespace hostgen {

// The value that stands for the unit's own 建筑面积 (of its 000.GC).
inline constexpr std::string_view kUnitAreaValue = "=建筑面积";

// The value of the key (as the unit's 000.GC names it) on the sheet of that mapping name, or
// kUnitAreaValue; empty when the sheet has none of its own for the key.
std::string_view TypedSheetValue(std::string_view sheet_name, std::string_view key);

}  // namespace hostgen
