// The project level of a sample file: 建设项目, its parties, notes and 单项工程, and the 单位工程
// elements whose sections the section writers fill.
#include "hostgen/samples/sample_xml.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "common/exchange_format.h"
#include "hostgen/common/file_output.h"
#include "hostgen/samples/sample_builder.h"
#include "platform/shared_folders/paths.h"

namespace hostgen {

// The order here is the order in which WriteUnit writes the sections. A new section needs an entry
// here and a case in both switches below. The list is built on the first call and lives as long as
// the program, so the reference may be kept.
const std::vector<UnitSection>& AllUnitSections() {
  static const std::vector<UnitSection> sections = {
      UnitSection::kFeeStandards,      UnitSection::kFeeSummary,          UnitSection::kBoq,
      UnitSection::kMeasures,          UnitSection::kOtherItems,          UnitSection::kDayWork,
      UnitSection::kResources,         UnitSection::kEvaluationMaterials, UnitSection::kProvisionalMaterials,
      UnitSection::kEmployerMaterials, UnitSection::kContractorMaterials};
  return sections;
}

// There is no default case, which lets a compiler warn when an enumerator is missing.
std::string_view SectionElementName(UnitSection section) {
  switch (section) {
    case UnitSection::kFeeStandards:
      return exchange_format::section::kFeeStandards;
    case UnitSection::kFeeSummary:
      return exchange_format::section::kFeeSummary;
    case UnitSection::kBoq:
      return exchange_format::section::kBoq;
    case UnitSection::kMeasures:
      return exchange_format::section::kMeasures;
    case UnitSection::kOtherItems:
      return exchange_format::section::kOtherItems;
    case UnitSection::kDayWork:
      return exchange_format::section::kDayWork;
    case UnitSection::kResources:
      return exchange_format::section::kResourceSummary;
    case UnitSection::kEvaluationMaterials:
      return exchange_format::section::kEvaluationMaterials;
    case UnitSection::kProvisionalMaterials:
      return exchange_format::section::kProvisionalMaterials;
    case UnitSection::kEmployerMaterials:
      return exchange_format::section::kEmployerMaterials;
    case UnitSection::kContractorMaterials:
      return exchange_format::section::kContractorMaterials;
  }
  // Reached only by a value that has no case above.
  return "";
}

namespace {

using SectionWriter = void (*)(SampleBuilder&, const UnitContext&);

// Pairs each section with its writer. WriteUnit calls the result without a null test, so every
// entry of AllUnitSections must have a case here.
SectionWriter WriterOf(UnitSection section) {
  switch (section) {
    case UnitSection::kFeeStandards:
      return WriteFeeStandardsSection;
    case UnitSection::kFeeSummary:
      return WriteFeeSummarySection;
    case UnitSection::kBoq:
      return WriteBoqSection;
    case UnitSection::kMeasures:
      return WriteMeasuresSection;
    case UnitSection::kOtherItems:
      return WriteOtherItemsSection;
    case UnitSection::kDayWork:
      return WriteDayWorkSection;
    case UnitSection::kResources:
      return WriteResourcesSection;
    case UnitSection::kEvaluationMaterials:
      return WriteEvaluationMaterialsSection;
    case UnitSection::kProvisionalMaterials:
      return WriteProvisionalMaterialsSection;
    case UnitSection::kEmployerMaterials:
      return WriteEmployerMaterialsSection;
    case UnitSection::kContractorMaterials:
      return WriteContractorMaterialsSection;
  }
  return nullptr;
}

// One attribute value of three paragraphs, parted by CRLF.
constexpr const char* kNotes =
    "一、工程概况：本工程为某中学新建教学楼，框架结构，地上五层。\r\n"
    "二、编制依据：施工图纸、《建设工程工程量清单计价规范》及广西现行计价办法。\r\n"
    "三、其他说明：暂列金额与专业工程暂估价按招标文件列项。";

// Serves both the tender and the control price element, which hold the same parties. The total is
// ignored unless with_total is set.
void WriteTenderParties(SampleBuilder& b, const char* element, double total, bool with_total) {
  b.Open(element);
  b.Attr("招标人", "南宁市某中学");
  b.Attr("工程造价咨询人", "广西某工程造价咨询有限公司");
  b.Attr("招标方法定代表人或其授权人", "李建国");
  b.Attr("工程造价咨询方法定代表人或其授权人", "王海燕");
  b.Attr("编制人", "陈晓明");
  b.Attr("复核人", "黄志强");
  b.Attr("编制时间", "2024-03-18");
  b.Attr("复核时间", "2024-03-20");
  if (with_total) b.Attr("招标控制价", total, 2);
  b.Close();
}

// 投标总价 and 总造价 are the project total; 投标报价 is the price of the bills: the total without the
// statutory fees, the tax and the safety fee, as a bid export writes it.
void WriteBidParties(SampleBuilder& b, double total, double bill_price) {
  b.Open("投标信息");
  b.Attr("投标人", "广西某建筑工程有限公司");
  b.Attr("投标总价", total, 2);
  b.Attr("投标工期", "365");
  b.Attr("投标保证金", "80000");
  b.Attr("质量承诺", "合格");
  b.Attr("项目经理", "赵立新");
  b.Attr("总造价", total, 2);
  b.Attr("投标报价", bill_price, 2);
  b.Close();
}

void WriteProjectInformation(SampleBuilder& b) {
  b.Open("项目其他信息");
  // The loop takes its length from the array, so a further property needs only a new row.
  const std::pair<const char*, const char*> rows[] = {
      {"编制说明", kNotes}, {"软件名称", "造价演示软件"}, {"软件版本号", "17.3.0"}};
  for (const auto& [name, value] : rows) {
    b.Open("项目其他信息明细");
    b.Attr("属性名称", name);
    b.Attr("属性值", value);
    b.Close();
  }
  b.Close();
  // Written without attributes or children, so that the element is present though the sample has
  // no such fees.
  b.Open("项目其他费用");
  b.Close();
}

// The quota standard is dereferenced and must be set. The totals were computed beforehand by
// MakeUnitContext, so the attributes can be written before the sections they describe.
void WriteUnit(SampleBuilder& b, const UnitContext& unit) {
  namespace attribute = exchange_format::unit;
  b.Open(exchange_format::kUnitElement);
  b.Attr(attribute::kName, unit.name);
  b.Attr(attribute::kQuotaLibraryNo, unit.quota_standard->number);
  b.Attr(attribute::kBillStandard, unit.simple_tax ? "广西2016简易计税法清单计价规范" : "广西2016一般计税法清单计价规范");
  b.Attr(attribute::kFloorArea, 3260.5 + unit.index * 120, 2);
  b.Attr(attribute::kTotalCost, unit.total, 2);
  b.Attr(attribute::kProvisionalTotal, unit.provisional_total, 2);
  b.Attr(attribute::kSafetyFee, unit.safety_fee, 2);
  b.Attr(attribute::kLabourInsurance, unit.labour_insurance, 2);
  for (UnitSection section : AllUnitSections())
    if (b.Writes(section)) WriterOf(section)(b, unit);
  b.Close();
}

}  // namespace

// Works in two passes: first all unit contexts are made and summed, then the document is written
// from them. The second pass reuses the same contexts, so project, building and unit totals rest
// on the same figures.
void WriteSample(std::ostream& out, const SampleOptions& options) {
  SampleBuilder b(out, options);
  // A negative count is treated as zero, which gives a project with no buildings and totals of
  // zero.
  const int units = std::max(0, options.units);
  // At least one, since this value is both the step of the loop over the units and a divisor in
  // the building number.
  const int per_single = std::max(1, options.units_per_single_item);

  // Totals go onto the elements before their children, so they are added up first.
  std::vector<UnitContext> contexts;
  contexts.reserve(units);
  double project_total = 0, bill_price = 0;
  for (int i = 0; i < units; ++i) {
    const UnitContext& unit = contexts.emplace_back(MakeUnitContext(options, i));
    // Rounding after each addition keeps small binary errors from building up over many units.
    project_total = Round2(project_total + unit.total);
    // A unit total of 1135.78 with 42.00 statutory fees, 93.78 tax and a 30.00 safety fee adds
    // 970.00 to the bill price.
    bill_price = Round2(bill_price + unit.total - unit.statutory_fees - unit.vat - unit.safety_fee);
  }

  b.Declaration();
  b.Open(exchange_format::kProjectElement);
  b.Attr("数据标准", "广西造价软件数据交换标准");
  // Every kind other than tender and bid, the control price among them, is written as 2.
  b.Attr("文件类型", options.kind == SampleKind::kTender ? "0"
                     : options.kind == SampleKind::kBid  ? "1"
                                                         : "2");
  b.Attr("项目编号", "GXJS-2024-0318");
  b.Attr("项目名称", "南宁市某中学教学楼建设项目");
  b.Attr("计税方式", options.tax_method == TaxMethod::kGeneral ? "一般计税法" : "简易计税法");
  b.Attr("版本号", "2.0");
  // The tender parties appear in every kind of file and without a total; a control price or a bid
  // then adds its own element.
  WriteTenderParties(b, "招标信息", project_total, false);
  if (options.kind == SampleKind::kControlPrice) WriteTenderParties(b, "招标控制价信息", project_total, true);
  if (options.kind == SampleKind::kBid) WriteBidParties(b, project_total, bill_price);
  WriteProjectInformation(b);
  // The units are cut into runs of per_single, and the last run may be shorter: five units in twos
  // give buildings of 2, 2 and 1.
  for (int first = 0; first < units; first += per_single) {
    const int last = std::min(units, first + per_single);
    double total = 0;
    for (int i = first; i < last; ++i) total += contexts[i].total;
    b.Open(exchange_format::kSingleProjectElement);
    // The number counts buildings, not units: with two units each, the run that starts at index 4
    // is 3#教学楼.
    b.Attr("工程名称", std::to_string(first / per_single + 1) + "#教学楼");
    b.Attr("总造价", total, 2);
    for (int i = first; i < last; ++i) WriteUnit(b, contexts[i]);
    b.Close();
  }
  // The project element is still open at this point, so this call has to stay last.
  b.Finish();
}

// Uses the same WriteSample as WriteSampleFile, so for equal options the text and the file come
// from one code path.
std::string SampleText(const SampleOptions& options) {
  return StreamedText([&](std::ostream& out) { WriteSample(out, options); });
}

void WriteSampleFile(const std::filesystem::path& file, const SampleOptions& options) {
  WriteStreamedFile(file, [&](std::ostream& out) { WriteSample(out, options); });
}

}  // namespace hostgen
