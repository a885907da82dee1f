// The project level of a national sample file: ConstructionProject with its system information,
// options and parties, the tree of sections down to the units, and the resources and evaluation
// materials that stand for the project as a whole.
#include "hostgen/samples/sample_national.h"

#include <algorithm>
#include <vector>

#include "common/base64.h"
#include "hostgen/common/file_output.h"
#include "hostgen/samples/sample_national_sections.h"
#include "platform/text.h"

namespace hostgen {

namespace {

constexpr const char* kExplains =
    "一、工程概况：本工程为某中学新建教学楼，框架结构。\r\n"
    "二、编制依据：施工图纸及现行计价规范。";

void WriteSystemInfo(SampleBuilder& b) {
  b.Open("SystemInfo");
  b.Attr("ID1", Base64Encode(platform::Utf8ToCp936(kNationalSoftwareId)));
  b.Attr("ID2", Base64Encode(platform::Utf8ToCp936(kNationalMachineId)));
  b.Attr("MakeDate", "2024-03-20 10:30:00");
  b.Close();
}

void WriteConstructionInfo(SampleBuilder& b, double total) {
  b.Open("ConstructionInfo");
  b.Open("Option");
  b.Attr("ResPrecision", "4");
  b.Attr("QuantityPrecision", "2");
  b.Attr("CostPrecision", "2");
  b.Attr("RatePrecision", "2");
  b.Close();
  b.Open("ProjectInfo");
  b.Attr("Designer", "广西某建筑设计院");
  b.Attr("CompileCompany", "广西某工程造价咨询有限公司");
  b.Attr("Compiler", "陈晓明");
  b.Attr("CompilerCertNo", "桂040012345");
  b.Attr("CompileDate", "2024/03/18");
  b.Attr("Total", total, 1);
  b.Close();
  b.Open("TendererInfo");
  b.Attr("Tenderername", "南宁市某中学");
  b.Attr("TenderAuthorizer", "李建国");
  b.Attr("TenderApproveDate", "2024-03-20");
  b.Attr("Consultant", "广西某工程造价咨询有限公司");
  b.Attr("TenderSumLimit", total, 2);
  b.Close();
  b.Open("BidderInfo");
  b.Attr("BidName", "广西某建筑工程有限公司");
  b.Attr("BidTotal", total, 2);
  b.Attr("BidApproveDate", "");
  b.Close();
  b.Close();
}

// The sections of the file: two units to a first-level section; the first section holds its
// second unit in a nested section.
struct SectionPlan {
  int first = 0;
  int last = 0;  // one past
};

void WriteSection(SampleBuilder& b, const std::vector<NationalUnit>& units, const SectionPlan& plan, int ordinal,
                  const NationalSampleOptions& options) {
  NationalCost cost;
  for (int i = plan.first; i < plan.last; ++i) cost += units[i].cost;
  b.Open("SectionalWorks");
  b.Attr("Name", std::to_string(ordinal + 1) + "#教学楼");
  b.Attr("Number", "DX" + std::to_string(ordinal + 1));
  b.Attr("Total", cost.total, 2);
  b.Attr("Specialty", "建筑工程");
  b.Attr("Ratios", "50");
  WriteSummaryOfCost(b, cost);
  const bool nests = ordinal == 0 && plan.last - plan.first > 1;
  for (int i = plan.first; i < plan.last; ++i) {
    if (nests && i > plan.first) {
      b.Open("SectionalWorks");
      b.Attr("Name", "附属工程");
      b.Attr("Total", units[i].cost.total, 2);
      WriteNationalUnit(b, units[i], options);
      b.Close();
    } else {
      WriteNationalUnit(b, units[i], options);
    }
  }
  b.Close();
}

}  // namespace

void WriteNationalSample(std::ostream& out, const NationalSampleOptions& options) {
  SampleOptions builder_options;
  builder_options.attribute_rules = options.attribute_rules;
  SampleBuilder b(out, builder_options);

  std::vector<NationalUnit> units;
  NationalCost project;
  for (int i = 0; i < std::max(0, options.units); ++i) {
    units.push_back(MakeNationalUnit(options, i));
    project += units.back().cost;
  }

  b.Declaration();
  b.Open("ConstructionProject");
  b.Attr("Name", "南宁市某中学教学楼建设项目");
  b.Attr("Number", "GXJS-2024-0318");
  b.Attr("FileKind", "2");
  b.Attr("ValuationMethod", "清单计价");
  b.Attr("TaxModel", "一般计税");
  b.Attr("StandardName", "建设工程造价数据交换标准");
  b.Attr("StandardNumber", "SJJH-2017");
  b.Attr("Scale", "9781.50");
  b.Attr("ScaleUnit", "m2");
  b.Attr("MaterialPriceDate", "2024-02");
  b.Attr("Explains", kExplains);
  WriteSystemInfo(b);
  WriteConstructionInfo(b, project.total);
  WriteSummaryOfCost(b, project);
  b.Open("ConstructionSummary");
  b.Open("ConstructionCost");
  b.Open("ProjectInstallationWorkCost");
  int ordinal = 0;
  for (int first = 0; first < static_cast<int>(units.size()); first += 2, ++ordinal)
    WriteSection(b, units, {first, std::min<int>(first + 2, static_cast<int>(units.size()))}, ordinal, options);
  // Resources and evaluation materials of the project as a whole.
  for (int i = 0; i < 3; ++i) WriteNationalResource(b, Resources()[i], i);
  WriteNationalEvaluationMaterial(b, Resources()[0], 0);
  b.Finish();
}

std::string NationalSampleText(const NationalSampleOptions& options) {
  return StreamedText([&](std::ostream& out) { WriteNationalSample(out, options); });
}

void WriteNationalSampleFile(const std::filesystem::path& file, const NationalSampleOptions& options) {
  WriteStreamedFile(file, [&](std::ostream& out) { WriteNationalSample(out, options); });
}

}  // namespace hostgen
