// What an indicator family writer reads of the unit project it writes.
#pragma once

#include <string>
#include <string_view>

#include "common/ini_snapshot.h"
#include "indicators/indicator_values.h"

namespace indicators {

struct IndicatorUnit {
  const IniSnapshot* unit_ini = nullptr;  // the unit's 000.GC (工程概况, 工程档案, 工程特征)
  IndicatorValues values;                 // filled from the unit's summary tables for this unit alone
  std::string quota_rule;                 // [工程档案] 定额规则 of 000.GC
  std::string tax_method_suffix;          // "_一般计税法" or "_简易计税法"
  std::string today;                      // year-MM-DD: the date an empty date stands for

  std::string Ini(std::string_view section, std::string_view key) const {
    return unit_ini ? unit_ini->Read(section, key) : std::string();
  }
  // The unit pays 税金 (simplified tax method) rather than 增值税.
  bool SimpleTax() const { return tax_method_suffix.find("简易") != std::string::npos; }
  // The installation lists of the 2015 standard are chosen by the rule as a whole, not by containment.
  bool IsInstall2015() const { return quota_rule == "安装2015"; }
};

}  // namespace indicators
