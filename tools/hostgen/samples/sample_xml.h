// Sample exchange files of the regional standard (root 建设项目), written from the catalog.
//
// The default file is small and complete: two 单项工程 of two 单位工程 each, every unit with every
// section filled. The options shrink it to one unit and one section for a test, change or drop
// single attributes, or grow it to benchmark size; the file is streamed, so size costs time only.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace hostgen {

// The kind of file, written as 文件类型 of 建设项目 (0, 1, 2) and choosing the parties elements.
enum class SampleKind { kTender, kBid, kControlPrice };

// The unit's tax method: 清单规范 "…2016一般计税法…" or "…2016简易计税法…" and 计税方式.
enum class TaxMethod { kGeneral, kSimple };

// Other items nested by the dots of 序号 (1.2 inside 1), or all rows as siblings.
enum class OtherItemsLayout { kNested, kFlat };

// The sections of a 单位工程, each a child element of that name.
enum class UnitSection {
  kFeeStandards,          // 取费标准
  kFeeSummary,            // 费用汇总
  kBoq,                   // 分部分项
  kMeasures,              // 措施项目
  kOtherItems,            // 其他项目
  kDayWork,               // 计日工
  kResources,             // 工料机汇总
  kEvaluationMaterials,   // 甲方指定评标材料
  kProvisionalMaterials,  // 甲方指定暂估价材料
  kEmployerMaterials,     // 发包人提供材料和工程设备一览表
  kContractorMaterials,   // 承包人提供主要材料和工程设备
};

// Every section, in the order a unit carries them.
const std::vector<UnitSection>& AllUnitSections();
std::string_view SectionElementName(UnitSection section);

// Changes one attribute wherever an element of that name carries it: a value replaces the
// attribute's text, no value leaves the attribute out.
struct AttributeRule {
  std::string element;
  std::string attribute;
  std::optional<std::string> value;
};

struct SampleOptions {
  SampleKind kind = SampleKind::kTender;
  TaxMethod tax_method = TaxMethod::kGeneral;
  int units = 4;                  // 单位工程 in the file
  int units_per_single_item = 2;  // 单位工程 per 单项工程 (the last one may hold fewer)
  int items_per_unit = 8;         // bill items of 分部分项 per unit
  int quotas_per_item = 2;        // 定额项目 per bill item and per measure item
  std::vector<UnitSection> sections = AllUnitSections();
  OtherItemsLayout other_items_layout = OtherItemsLayout::kNested;
  std::vector<AttributeRule> attribute_rules;
  // Quota rules (names of the installation's quota standards) the units take in turn, the first unit
  // the first rule: the unit's quotas are those of its standard's library and carry its 定额库编号, and
  // a demolition rule's unit is of the 简易计税法 清单规范 whatever the tax method. Empty: every unit
  // of the catalog's own standard.
  std::vector<std::string> quota_rules;
};

// Writes the file (UTF-8, declaration encoding UTF-8) to the stream; throws std::runtime_error for an
// unknown quota rule.
void WriteSample(std::ostream& out, const SampleOptions& options);

// The whole file as text; for small files.
std::string SampleText(const SampleOptions& options);

// Writes the file, creating its folder; throws std::runtime_error when it cannot be written.
void WriteSampleFile(const std::filesystem::path& file, const SampleOptions& options);

}  // namespace hostgen
