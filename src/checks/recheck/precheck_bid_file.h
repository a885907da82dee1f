// The re-check of a written bid or control-price file (清标预检): reads the saved file back and checks
// that its amounts add up, from the file's total down to the single projects, the units, their fee
// summary parts and the arithmetic of their items. Reads only; changes nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "checks/recheck/unit_fee_values.h"
#include "platform/xml.h"

namespace checks::recheck {

// The report of the file: finding lines, each ended by CR LF, blank when every amount adds up. The
// total lines come first (per single project its units' "◇" and "●" lines, then its "☆" line and an
// empty line; at the end the "★" line); then, when a unit's item checks found something, three empty
// lines and the units' blocks. nullopt, with the reason in `error`, when the file cannot be read.
std::optional<std::string> PrecheckBidFile(std::string_view file, std::string* error = nullptr);

// The same report for a document already read (its element 建设项目).
std::string PrecheckBidDocument(const platform::xml::Document& document);

// The item checks of one unit element, given the values of its fee summary: appends CR LF and the
// unit's block (titles above the non-empty reports of its sections and the comparisons of the item
// sums with the fee summary) to `unit_findings` when the block is not blank. A section the element
// lacks reads as empty.
void PrecheckUnitFees(platform::xml::Node unit, const UnitFeeValues& fees, std::string& unit_findings);

}  // namespace checks::recheck
