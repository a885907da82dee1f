// A unit's 000.GC written key by key and a family writer run on it with given indicator values: the
// dump of the family element.
#pragma once

#include <string>
#include <string_view>

#include "indicators/indicator_driver.h"
#include "fixtures/scratch_folder.h"

namespace indicators_test {

inline constexpr std::string_view kToday = "2026-12-14";

class FamilyFixture {
 public:
  void Ini(std::string_view section, std::string_view key, std::string_view value);

  // The family element `element` filled by `writer` for a unit of the quota rule and tax suffix.
  std::string Write(indicators::FamilyWriter writer, std::string_view element, const indicators::IndicatorValues& values,
                    std::string_view quota_rule, std::string_view tax_suffix = "_一般计税法") const;
  // The value of an attribute of the overview/feature element `element` written by the family.
  std::string Attribute(indicators::FamilyWriter writer, std::string_view element, std::string_view attribute,
                        std::string_view quota_rule = "建筑2013") const;

 private:
  fixtures::ScratchFolder scratch_;
};

// Every key of the family's lists (all variants) holding its own name.
indicators::IndicatorValues EveryKeyHoldsItsName(const indicators::IndicatorFamily& family);

const indicators::IndicatorFamily& FamilyNamed(std::string_view element);

}  // namespace indicators_test
