// The project level of a national sample file: ConstructionProject with its system information,
// options and parties, the tree of sections down to the units, and the resources and evaluation
// materials that stand for the project as a whole.
#include "hostgen/samples/sample_national.h"

#include <algorithm>
#include <vector>

#include "common/base64.h"
#include "common/exchange_format_national.h"
#include "hostgen/common/file_output.h"
#include "hostgen/samples/sample_national_sections.h"
#include "platform/text.h"

namespace national = exchange_format::national;

namespace hostgen {

namespace {

constexpr const char* kExplains =
    "一、工程概况：本工程为某中学新建教学楼，框架结构。\r\n"
    "二、编制依据：施工图纸及现行计价规范。";

// Each identifier is converted from UTF-8 to code page 936 first, and the resulting bytes are then
// base64-encoded. A reader has to undo this in reverse order; decoded bytes taken for UTF-8 would
// garble the Chinese text.
void WriteSystemInfo(SampleBuilder& b) {
  b.Open(national::kSystemInfo);
  b.Attr(national::kID1, Base64Encode(platform::Utf8ToCp936(kNationalSoftwareId)));
  b.Attr(national::kID2, Base64Encode(platform::Utf8ToCp936(kNationalMachineId)));
  b.Attr(national::kMakeDate, "2024-03-20 10:30:00");
  b.Close();
}

// The project total goes into three places: the project information with one decimal, the tender
// limit and the bid total with two. A total of 1234.56 thus appears as 1234.6 and as 1234.56, and
// a comparison has to allow for that.
void WriteConstructionInfo(SampleBuilder& b, double total) {
  b.Open(national::kConstructionInfo);
  b.Open(national::kOption);
  // These precisions are plain texts of the file and do not steer the writers here: each Attr call
  // names its own decimals.
  b.Attr(national::kResPrecision, "4");
  b.Attr(national::kQuantityPrecision, "2");
  b.Attr(national::kCostPrecision, "2");
  b.Attr(national::kRatePrecision, "2");
  b.Close();
  b.Open(national::kProjectInfo);
  b.Attr(national::kDesigner, "广西某建筑设计院");
  b.Attr(national::kCompileCompany, "广西某工程造价咨询有限公司");
  b.Attr(national::kCompiler, "陈晓明");
  b.Attr(national::kCompilerCertNo, "桂040012345");
  b.Attr(national::kCompileDate, "2024/03/18");
  b.Attr(national::kTotal, total, 1);
  b.Close();
  b.Open(national::kTendererInfo);
  b.Attr(national::kTenderername, "南宁市某中学");
  b.Attr(national::kTenderAuthorizer, "李建国");
  b.Attr(national::kTenderApproveDate, "2024-03-20");
  b.Attr(national::kConsultant, "广西某工程造价咨询有限公司");
  b.Attr(national::kTenderSumLimit, total, 2);
  b.Close();
  b.Open(national::kBidderInfo);
  b.Attr(national::kBidName, "广西某建筑工程有限公司");
  b.Attr(national::kBidTotal, total, 2);
  b.Attr(national::kBidApproveDate, "");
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
  // The costs are summed before the element opens because the total is an attribute and the cost
  // summary precedes the units. The unit in the nested section counts here too.
  NationalCost cost;
  for (int i = plan.first; i < plan.last; ++i) cost += units[i].cost;
  b.Open(national::kSectionalWorks);
  b.Attr(national::kName, std::to_string(ordinal + 1) + "#教学楼");
  b.Attr(national::kNumber, "DX" + std::to_string(ordinal + 1));
  b.Attr(national::kTotal, cost.total, 2);
  b.Attr(national::kSpecialty, "建筑工程");
  b.Attr(national::kRatios, "50");
  WriteSummaryOfCost(b, cost);
  // With the default three units, the first section holds unit 0 directly and unit 1 in the nested
  // section, and the second section holds unit 2. A first section with a single unit has no nested
  // one.
  const bool nests = ordinal == 0 && plan.last - plan.first > 1;
  for (int i = plan.first; i < plan.last; ++i) {
    if (nests && i > plan.first) {
      b.Open(national::kSectionalWorks);
      b.Attr(national::kName, "附属工程");
      b.Attr(national::kTotal, units[i].cost.total, 2);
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

  // The units are made before anything is written, since the project total stands near the head of
  // the file. A negative unit count is taken as zero and gives a project without sections.
  std::vector<NationalUnit> units;
  NationalCost project;
  for (int i = 0; i < std::max(0, options.units); ++i) {
    units.push_back(MakeNationalUnit(options, i));
    project += units.back().cost;
  }

  b.Declaration();
  b.Open(national::kConstructionProject);
  b.Attr(national::kName, "南宁市某中学教学楼建设项目");
  b.Attr(national::kNumber, "GXJS-2024-0318");
  b.Attr(national::kFileKind, "2");
  b.Attr(national::kValuationMethod, "清单计价");
  b.Attr(national::kTaxModel, "一般计税");
  b.Attr(national::kStandardName, "建设工程造价数据交换标准");
  b.Attr(national::kStandardNumber, "SJJH-2017");
  b.Attr(national::kScale, "9781.50");
  b.Attr(national::kScaleUnit, "m2");
  b.Attr(national::kMaterialPriceDate, "2024-02");
  b.Attr(national::kExplains, kExplains);
  WriteSystemInfo(b);
  WriteConstructionInfo(b, project.total);
  WriteSummaryOfCost(b, project);
  b.Open(national::kConstructionSummary);
  b.Open(national::kConstructionCost);
  b.Open(national::kProjectInstallationWorkCost);
  int ordinal = 0;
  // Steps over the units in pairs. The upper end is cut to the unit count, so three units give the
  // ranges 0 to 2 and 2 to 3, the end not included.
  for (int first = 0; first < static_cast<int>(units.size()); first += 2, ++ordinal)
    WriteSection(b, units, {first, std::min<int>(first + 2, static_cast<int>(units.size()))}, ordinal, options);
  // Resources and evaluation materials of the project as a whole.
  for (int i = 0; i < 3; ++i) WriteNationalResource(b, Resources()[i], i);
  // The loop above takes the first three resources and this line the first again, so the catalog
  // must hold at least three.
  WriteNationalEvaluationMaterial(b, Resources()[0], 0);
  // The four elements opened in this function are still open here, with no Close calls of their
  // own, so ending them is left to Finish.
  b.Finish();
}

std::string NationalSampleText(const NationalSampleOptions& options) {
  return StreamedText([&](std::ostream& out) { WriteNationalSample(out, options); });
}

void WriteNationalSampleFile(const std::filesystem::path& file, const NationalSampleOptions& options) {
  WriteStreamedFile(file, [&](std::ostream& out) { WriteNationalSample(out, options); });
}

}  // namespace hostgen
