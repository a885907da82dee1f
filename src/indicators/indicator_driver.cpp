/*
 * Chooses a unit's indicator family by its quota rule, collects the values that family needs and
 * has its writer fill a new element. The work runs in a fixed order: find the family, run its two
 * mapping sections, append the element, call the writer. The values travel in a result local to
 * the call, which is also handed back to the caller.
 */
#include "indicators/indicator_driver.h"

#include "common/date_forms.h"
#include "indicators/building_family.h"
#include "indicators/install_family.h"
#include "indicators/landscape_family.h"
#include "indicators/municipal_family.h"

namespace indicators {

namespace {

// This text carries no year and is tested first, so a rule containing 建筑 goes to the building
// family even if it also contains a later family's text.
constexpr std::string_view kBuildingRules[] = {"建筑", "拆除2011"};
constexpr std::string_view kInstallRules[] = {"安装2008", "安装拆除2013"};
constexpr std::string_view kMunicipalRules[] = {"市政2007", "市政养护2011"};
constexpr std::string_view kLandscapeRules[] = {"园林", "园林养护2010", "仿古2013"};
constexpr std::string_view kMunicipal2014Rules[] = {"市政2014"};
// Reached because 安装2015 contains neither 安装2008 nor 安装拆除2013.
constexpr std::string_view kInstall2015Rules[] = {"安装2015"};

// 安装2008 and 安装2015 share their sections and their writer; only the element's name differs.
const IndicatorFamily kFamilies[] = {
    {kBuildingRules, "建筑造价指标分析", "建筑工料指标分析", "土建工程", WriteBuildingIndicators, BuildingLists},
    {kInstallRules, "安装造价指标分析", "安装工料指标分析", "安装工程", WriteInstallIndicators, InstallLists},
    {kMunicipalRules, "市政造价指标分析", "市政工料指标分析", "市政工程", WriteMunicipalIndicators, MunicipalLists},
    {kLandscapeRules, "园林造价指标分析", "园林工料指标分析", "园林工程", WriteLandscapeIndicators, LandscapeLists},
    {kMunicipal2014Rules, "市政造价指标分析14", "市政工料指标分析14", "市政工程_2014", WriteMunicipal2014Indicators,
     Municipal2014Lists},
    {kInstall2015Rules, "安装造价指标分析", "安装工料指标分析", "安装工程_2015", WriteInstallIndicators, InstallLists},
};

}  // namespace

std::span<const IndicatorFamily> IndicatorFamilies() { return kFamilies; }

// Table order decides between several matches. 市政2014 passes over 市政2007 and 市政养护2011 and is met
// by the fifth family. An empty rule contains none of the texts and gives null. The pointer refers
// to the constant table and needs no release.
const IndicatorFamily* FamilyOfQuotaRule(std::string_view quota_rule) {
  for (const IndicatorFamily& family : kFamilies)
    for (std::string_view text : family.rule_texts)
      if (quota_rule.find(text) != std::string_view::npos) return &family;
  return nullptr;
}

UnitIndicators WriteIndicators(const xml_export::ExportContext& job, xml_export::UnitContext& unit,
                               platform::xml::Node container, std::string_view today) {
  UnitIndicators result;
  result.family = FamilyOfQuotaRule(unit.quota_rule_name);
  // A unit without a family leaves the container untouched.
  if (!result.family) return result;
  // The resource section runs second: a key both sections name keeps its resource value.
  FillIndicatorValues(job, unit, result.family->cost_section, "指标_造价表", result.values);
  FillIndicatorValues(job, unit, result.family->resource_section, "指标_工料表", result.values);
  // Appended only after both sections have run, since either may throw and would otherwise leave
  // an empty element behind.
  platform::xml::Node family = container.AddChild(result.family->element);
  // The writer gets its own copy of the values, so the result returned below stays complete; the
  // INI is only pointed to.
  const IndicatorUnit writer_unit{&unit.unit_ini, result.values, unit.quota_rule_name, unit.tax_method_suffix,
                                  std::string(today)};
  result.family->writer(writer_unit, family);
  return result;
}

void WriteIndicators(const xml_export::ExportContext& job, xml_export::UnitContext& unit,
                     platform::xml::Node container) {
  WriteIndicators(job, unit, container, TodayText());
}

}  // namespace indicators
