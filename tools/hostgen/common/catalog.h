// The invented building-works data shared by the demo installation and the sample exchange files:
// the quota standard, the fee standards, the resources, the quotas and the bill items. The sample
// files draw their codes from here and the quota library holds the same codes, so every quota and
// resource code of a sample hits a library row (except the few that deliberately do not).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace hostgen {

// The quota standard that every sample unit uses, with the number the exchange file carries.
inline constexpr std::string_view kQuotaLibraryNo = "45010113";
inline constexpr std::string_view kQuotaRuleName = "建筑2013";

// A fee standard as the exchange file names it (取费标准明细).
struct CatalogFeeStandard {
  std::string_view id;                    // 取费标准ID
  std::string_view name;                  // 取费标准名称, the key of the mapping sections
  std::string_view unit_price_fee_table;  // 取费标准对应岚拓单价取费
  std::string_view specialty_fee_table;   // 取费标准对应岚拓取费
  std::string_view section_name;          // 岚拓取费对应岚拓段名 of the unit-price fee table
  bool is_default;                        // 是否默认取费
};
const std::vector<CatalogFeeStandard>& FeeStandards();

// A statutory fee (规费) of the fee standards: its line of the exchange file's fee summary and its rate
// of the unit's subtotal (分部分项, 措施, 其他 and 税前项目), each fee rounded to cents on its own. The
// sample files state these lines and the host's recalculation charges them, so a bid answers every
// statutory line of its tender with an amount of the host's.
struct CatalogStatutoryFee {
  std::string_view code;  // 费用代码
  std::string_view name;  // 费用名称, the name of the host's fee-table line too
  int category;           // 费用类别
  double rate;            // percent of the subtotal
};
// 社会保险费: the sum of its parts, at the sum of their rates.
inline constexpr CatalogStatutoryFee kSocialInsurance{"E0", "社会保险费", 14, 3.75};
inline constexpr std::array<CatalogStatutoryFee, 3> kSocialInsuranceParts = {{
    {"E1", "建安劳保费", 9, 3.55},
    {"E2", "生育保险费", 10, 0.10},
    {"E3", "工伤保险费", 11, 0.10},
}};
constexpr double kSocialInsuranceRateGap = kSocialInsuranceParts[0].rate + kSocialInsuranceParts[1].rate +
                                           kSocialInsuranceParts[2].rate - kSocialInsurance.rate;
static_assert(kSocialInsuranceRateGap < 1e-9 && kSocialInsuranceRateGap > -1e-9);
inline constexpr CatalogStatutoryFee kHousingFund{"E4", "住房公积金", 12, 1.85};
inline constexpr CatalogStatutoryFee kSewageFee{"E5", "工程排污费", 13, 0.06};

// How a resource lists its components, in the exchange file and in the library.
enum class ComponentKind { kNone, kMix, kMachine };

// A resource (工料机): its row in the sample's 工料机汇总 and in the library's 资源库.
struct CatalogResource {
  std::string_view code;
  std::string_view name;
  std::string_view unit;
  std::string_view kind_code;        // 工料类型 of the exchange file
  std::string_view library_mark;     // Mark in 资源库; empty: the library does not hold the resource
  double base_price;                 // 基价
  double market_price;               // 单价 of the exchange file
  double vat_rate;                   // 增值税税率 / 增值税率
  std::string_view three_materials;  // 三材 in the library
  std::string_view supplier;  // 供应方 code of the exchange file: "0" 乙供, "1" 甲供暂估, "2" other
  std::string_view evaluation_code;  // 对应甲方指定评标材料编码
  bool main_material;                // 主要材料
  ComponentKind component_kind;
  std::string_view components;  // "code=quantity" lines joined by CR LF
  bool components_in_file;      // false: only the library's 材料 lists them
  bool base_price_in_file;      // false: the exchange file omits 基价
  double total_quantity;        // 总用量
};
const std::vector<CatalogResource>& Resources();
const CatalogResource* FindResource(std::string_view code);

// One consumption line of a quota: a resource code and its quantity per quota unit.
struct Consumption {
  std::string_view code;
  double quantity;
};

// A quota (定额) of the library's 定额库.
struct CatalogQuota {
  std::string_view standard_code;  // 标准编码, the 编号 of 定额库
  std::string_view code;           // 编码 as the bill writes it (may carry a suffix such as "换")
  std::string_view name;
  std::string_view unit;       // as the exchange file writes it ("100m3", "m2", "10t" ...)
  double unit_factor;          // the leading number of the unit (1 when there is none)
  std::string_view fee_table;  // 取费信息 in 定额库 (a unit-price fee table name)
  double labour, material, machine, overhead, profit;  // unit prices; main material and equipment
                                                       // prices follow from the consumption
  std::vector<Consumption> consumption;
};
const std::vector<CatalogQuota>& Quotas();
const CatalogQuota* FindQuota(std::string_view standard_code);

// A quota standard known to the installation: the quota rule's name, the number an exchange file
// carries for it (定额库编号), and the quotas of its library (null: the installation has no library
// for it). The first is the catalog's own standard, whose library holds Quotas().
struct CatalogQuotaStandard {
  std::string_view name;
  std::string_view number;
  const std::vector<CatalogQuota>* library;
};
const std::vector<CatalogQuotaStandard>& QuotaStandards();
const CatalogQuotaStandard* FindQuotaStandard(std::string_view name);

// Why quota rules given by the user cannot be taken: the first that names no standard of
// QuotaStandards(), with the standards there are ("no quota standard X in the installation (it has
// 建筑2013, ...)"); "" when every one names a standard. Every job that takes quota rules asks it before
// it writes anything.
std::string UnknownQuotaRules(const std::vector<std::string>& rules);

// The quota of a standard with a library that prices the work of one of Quotas(): the catalog's own
// quota under its own standard; under another, one of that library's quotas charged under the same
// fee table (the sample's fee standards are the catalog's for every standard), taken in turn.
const CatalogQuota& QuotaUnder(const CatalogQuotaStandard& standard, const CatalogQuota& quota);

// A bill item (清单项目) pattern; the sample numbers copies of it.
struct CatalogItem {
  std::string_view code_prefix;  // nine digits; the sample adds a three-digit sequence
  std::string_view division;     // the division (分部) an item of this kind is listed under
  std::string_view name;         // the name and its feature lines, separated by line breaks
  std::string_view unit;
  double base_quantity;
  std::string_view fee_standard_id;
  double labour, material, machine, main_material, equipment, overhead, profit, provisional;
  std::vector<std::string_view> quotas;  // standard codes, used in order and repeated as needed
};
const std::vector<CatalogItem>& BoqItems();
const std::vector<CatalogItem>& MeasureItems();

}  // namespace hostgen
