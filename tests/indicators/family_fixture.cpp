/*
 * Runs a family writer on a scratch unit: keys are written into its 000.GC, a snapshot of that
 * file and the given values make up the IndicatorUnit, and the writer fills a new document whose
 * dump or single attribute is returned. Keys must be set before the writer is run. Two helpers
 * find a family by its element name and build values in which each key holds its own name.
 */
#include "indicators/family_fixture.h"

#include <stdexcept>

#include "common/ini.h"
#include "common/ini_snapshot.h"
#include "export/xml_elements.h"
#include "platform/xml.h"

namespace indicators_test {

void FamilyFixture::Ini(std::string_view section, std::string_view key, std::string_view value) {
  IniWriteString(scratch_ / "000.GC", section, key, value);
}

std::string FamilyFixture::Write(indicators::FamilyWriter writer, std::string_view element,
                                 const indicators::IndicatorValues& values, std::string_view quota_rule,
                                 std::string_view tax_suffix) const {
  const IniSnapshot unit_ini(scratch_ / "000.GC");
  const indicators::IndicatorUnit unit{&unit_ini, values, std::string(quota_rule), std::string(tax_suffix),
                                       std::string(kToday)};
  auto document = platform::xml::Document::New();
  platform::xml::Node family = document.SetRoot(element);
  writer(unit, family);
  return xml_export::CanonicalDump(family);
}

std::string FamilyFixture::Attribute(indicators::FamilyWriter writer, std::string_view element,
                                     std::string_view attribute, std::string_view quota_rule) const {
  const IniSnapshot unit_ini(scratch_ / "000.GC");
  const indicators::IndicatorUnit unit{&unit_ini, {}, std::string(quota_rule), "_一般计税法", std::string(kToday)};
  auto document = platform::xml::Document::New();
  platform::xml::Node family = document.SetRoot("family");
  writer(unit, family);
  // Copied into a string because the document is destroyed on return.
  return std::string(family.Child(element).AttributeValue(attribute));
}

indicators::IndicatorValues EveryKeyHoldsItsName(const indicators::IndicatorFamily& family) {
  indicators::IndicatorValues values;
  for (const auto& list : family.lists())
    for (const auto& row : list.rows)
      for (const auto& attribute : list.shape) {
        // A prefix sZj and a suffix 1 would give the key sZj1; a key reached twice gets the same
        // value again.
        const std::string key = std::string(row.key_prefix) + std::string(attribute.key_suffix);
        values.Set(key, key);
      }
  return values;
}

const indicators::IndicatorFamily& FamilyNamed(std::string_view element) {
  for (const auto& family : indicators::IndicatorFamilies())
    if (family.element == element) return family;
  // A reference cannot stand for "not found", so a misspelt element name stops the test here.
  throw std::logic_error("no family " + std::string(element));
}

}  // namespace indicators_test
