/*
 * Keeps text values in memory by section and key; an unknown pair reads as the empty text.
 */
#include "checks/recheck/unit_fee_values.h"

namespace checks::recheck {

void UnitFeeValues::Write(std::string_view section, std::string_view key, std::string_view value) {
  if (section.empty() || key.empty()) return;
  values_[{std::string(section), std::string(key)}] = std::string(value);
}

std::string UnitFeeValues::Read(std::string_view section, std::string_view key) const {
  // An empty section or key finds nothing, as Write never stores one.
  const auto found = values_.find(std::pair<std::string, std::string>(section, key));
  return found == values_.end() ? std::string() : found->second;
}

}  // namespace checks::recheck
