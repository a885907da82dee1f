// The writer behind the sample files: the streaming XML writer with the options' attribute rules
// applied, and the numbers of one unit that several sections share.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "hostgen/common/catalog.h"
#include "hostgen/samples/sample_xml.h"
#include "hostgen/samples/xml_stream_writer.h"

namespace hostgen {

// value with a fixed number of decimals, C locale.
std::string Number(double value, int decimals);

// value rounded to cents by the system's rule (RoundHalfUp), as every amount of a sample is: the checks
// that recompute an amount round the same way, so a half cent goes up on both sides.
double Round2(double value);

// A statutory fee of a unit: its rate (a percentage) of the base, rounded.
double StatutoryFee(double base, double rate);

class SampleBuilder {
 public:
  SampleBuilder(std::ostream& out, const SampleOptions& options);

  const SampleOptions& options() const { return options_; }
  bool Writes(UnitSection section) const;

  void Declaration() { writer_.Declaration(); }
  void Open(std::string_view element) { writer_.Open(element); }
  void Close() { writer_.Close(); }
  void Finish() { writer_.Finish(); }
  // An attribute of the element just opened, unless a rule of the options changes or drops it.
  void Attr(std::string_view name, std::string_view value);
  void Attr(std::string_view name, double value, int decimals) { Attr(name, Number(value, decimals)); }

 private:
  XmlStreamWriter writer_;
  const SampleOptions& options_;
};

// A bill item or measure item of a unit, numbered from its catalog pattern.
struct BillItem {
  const CatalogItem* pattern;
  std::string code;
  double quantity;
  double unit_price;  // 综合单价
  double total;       // 综合合价
};

BillItem MakeBoqItem(int unit_index, int item_index);
BillItem MakeMeasureItem(int unit_index, int item_index);

// One 单位工程 being written: its place in the file and the amounts its sections agree on.
struct UnitContext {
  int index = 0;                 // 0-based among all units of the file
  int single_item = 0;           // 1-based number of its 单项工程
  int position = 0;              // 1-based place within the 单项工程
  std::string name;              // 工程名称
  const CatalogQuotaStandard* quota_standard = nullptr;  // its quotas and 定额库编号
  bool simple_tax = false;       // 清单规范 of the 简易计税法
  bool demolition = false;       // a demolition rule's unit: taxed as demolition work
  double boq_total = 0;          // 分部分项, pre-tax part included
  double pre_tax_total = 0;      // the 税前项目 division
  double provisional_total = 0;  // 暂估合价
  double measure_items_total = 0;
  double safety_fee = 0;      // 安全文明施工费
  double lump_sum_total = 0;  // every lump-sum measure
  double day_work_total = 0;
  double other_items_total = 0;
  double labour_insurance = 0;  // 建安劳保费
  double statutory_fees = 0;    // 规费
  double vat = 0;
  double total = 0;  // 总造价
};

UnitContext MakeUnitContext(const SampleOptions& options, int unit_index);

// Section writers; each writes its element with everything below it.
void WriteFeeStandardsSection(SampleBuilder& b, const UnitContext& unit);
void WriteFeeSummarySection(SampleBuilder& b, const UnitContext& unit);
void WriteBoqSection(SampleBuilder& b, const UnitContext& unit);
void WriteMeasuresSection(SampleBuilder& b, const UnitContext& unit);
void WriteOtherItemsSection(SampleBuilder& b, const UnitContext& unit);
void WriteDayWorkSection(SampleBuilder& b, const UnitContext& unit);
void WriteResourcesSection(SampleBuilder& b, const UnitContext& unit);
void WriteEvaluationMaterialsSection(SampleBuilder& b, const UnitContext& unit);
void WriteProvisionalMaterialsSection(SampleBuilder& b, const UnitContext& unit);
void WriteEmployerMaterialsSection(SampleBuilder& b, const UnitContext& unit);
void WriteContractorMaterialsSection(SampleBuilder& b, const UnitContext& unit);

// The lump-sum measures of the fee standard that carries them, on the given base.
double LumpSumsOfStandard(double base);
// A lump-sum measure's amount as the pre-check recomputes it from the file: the base as written (to
// cents) times the rate, times 0.01, rounded.
double LumpSumAmount(double base, double rate);
// The amount of the day work the sample lists.
double DayWorkTotal();

// Fixed amounts of the other items and their rates, shared by 其他项目 and the unit totals.
inline constexpr double kProvisionalSum = 50000.0;
inline constexpr double kSpecialtyProvisional = 80000.0;
inline constexpr double kAttendanceRate = 1.5;  // % of the specialty works for 总承包服务费
inline constexpr double kSafetyRate = 7.36;     // % of 分部分项 for 安全文明施工费

}  // namespace hostgen
