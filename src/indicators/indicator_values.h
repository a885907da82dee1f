// The indicator values of one unit project: what the mapping lines of the unit's family take from its
// summary tables 指标_造价表 and 指标_工料表, held in memory for that unit alone, and the rule by which
// every indicator writer turns a value into an attribute.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "unitdata/unit_data.h"

namespace indicators {

// ASCII letters compared without case, as INI keys are.
struct KeyLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

class IndicatorValues {
 public:
  // Stores a value under a key; a later value of the same key replaces it; an empty key is passed over.
  void Set(std::string_view key, std::string value);
  // The stored text, "" for a key never set.
  std::string Stored(std::string_view key) const;
  // The indicator-value rule, plain form: the stored text, "0" when it is empty or was never set.
  std::string Plain(std::string_view key) const;
  // The percent form (shares of the total cost): as the plain form, and a text that is exactly "%"
  // gives "0" too.
  std::string Percent(std::string_view key) const;
  const std::map<std::string, std::string, KeyLess>& entries() const { return values_; }

 private:
  std::map<std::string, std::string, KeyLess> values_;
};

// Runs the mapping lines of one section of the mapping file against one summary table of the unit
// (指标_造价表 or 指标_工料表) and stores what they give. A line reads key=row name:column; its value is
// the column of the first row whose 名称 is the row name, as text (a number in its general form, NULL
// as ""), with every "%" removed; "0" when no row has that name. The row name is a value of the query,
// the table and the column are checked against the database before they are quoted into it: a table
// the unit lacks or a column the table lacks raises ExportDataError naming the unit, the section and
// the line.
void FillIndicatorValues(const xml_export::ExportContext& job, xml_export::UnitContext& unit,
                         std::string_view section, std::string_view table, IndicatorValues& values);

}  // namespace indicators
