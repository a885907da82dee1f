// The parts of a national sample file and the amounts they share; the project level is written by
// sample_national.cpp, a unit's sections by the sample_national_*.cpp files.
#pragma once

#include <string>

#include "hostgen/samples/sample_builder.h"
#include "hostgen/samples/sample_national.h"

namespace hostgen {

// The amounts of SummaryOfCost, for a unit, a section or the project.
struct NationalCost {
  double total = 0;
  double boq = 0;             // DivisionalAndElementalWorks
  double measures = 0;        // Preliminaries
  double safety = 0;          // CostForHSE
  double other_measures = 0;  // OtherPreliminaries
  double sundry = 0;          // SundryCosts
  double provisional_sums = 0;
  double provisional_material = 0;
  double specialty = 0;  // SpecialtyProvisionalPrice
  double day_work = 0;
  double attendance = 0;  // MainContractorAttendance
  double statutory = 0;
  double tax = 0;
  double labour = 0, material = 0, main_material = 0, equipment = 0, machine = 0, overhead = 0, profit = 0;

  NationalCost& operator+=(const NationalCost& other);
};

// One UnitWorks being written.
struct NationalUnit {
  int index = 0;  // 0-based among all units of the file
  std::string number;
  std::string name;
  NationalCost cost;
};

NationalUnit MakeNationalUnit(const NationalSampleOptions& options, int index);

// SummaryOfCost with Total and the cost attributes.
void WriteSummaryOfCost(SampleBuilder& b, const NationalCost& cost);
// A resource element (LabourMaterialsEquipmentsMachinesSummary) of the catalog.
void WriteNationalResource(SampleBuilder& b, const CatalogResource& resource, int ordinal);
// A BidEvaluationMainMaterial of the catalog resource.
void WriteNationalEvaluationMaterial(SampleBuilder& b, const CatalogResource& resource, int ordinal);

void WriteNationalUnit(SampleBuilder& b, const NationalUnit& unit, const NationalSampleOptions& options);
void WriteNationalBills(SampleBuilder& b, const NationalUnit& unit, const NationalSampleOptions& options);
void WriteNationalMeasures(SampleBuilder& b, const NationalUnit& unit, const NationalSampleOptions& options);
void WriteNationalSundry(SampleBuilder& b, const NationalUnit& unit);

// The totals that the unit's SummaryOfCost takes from its sections.
double NationalOtherMeasuresTotal(double boq);
double NationalDayWorkTotal();

// Amounts of the measures and other items, shared by the writers and the unit totals.
inline constexpr double kNationalSafetyRate = 7.36;   // % of the bills for 安全文明施工费
inline constexpr double kNationalTempRate = 2.1;      // % of the bills for 临时设施费
inline constexpr double kNationalStatutoryRate = 4.2;  // % of the subtotal
inline constexpr double kNationalTaxRate = 9.0;        // % of the subtotal and statutory fees
inline constexpr double kNationalProvisionalSums = 50000.0;
inline constexpr double kNationalSpecialty = 80000.0;
inline constexpr double kNationalAttendance = 1200.0;

}  // namespace hostgen
