// The regional exchange file as the readers and the writers both know it: the element names of the
// project tree and of each section of a unit project, and the attribute names of the rows that more
// than one of them reads or writes. The import, the browse loader, the export and the sample writer
// spell a name through these constants, so that a name is written once.
//
// Only the names live here: each writer keeps the order in which it sets attributes (that order is
// part of the file it writes), and each reader its own rules for what is required.
#pragma once

#include <array>
#include <string_view>

namespace exchange_format {

// The project tree: 建设项目 holds 单项工程 (nested any depth), which hold 单位工程.
inline constexpr std::string_view kProjectElement = "建设项目";
inline constexpr std::string_view kSingleProjectElement = "单项工程";
inline constexpr std::string_view kUnitElement = "单位工程";

// The party headers under 建设项目: the control price's and the bid's, and the totals they carry.
namespace party {
inline constexpr std::string_view kControlPriceInfo = "招标控制价信息";
inline constexpr std::string_view kBidInfo = "投标信息";
inline constexpr std::string_view kControlPrice = "招标控制价";
inline constexpr std::string_view kBidTotal = "投标总价";
}  // namespace party

// The attributes of 单位工程 (kAttributes in the order the browse loader reads them).
namespace unit {
inline constexpr std::string_view kName = "工程名称";
inline constexpr std::string_view kFloorArea = "建筑面积";
inline constexpr std::string_view kTotalCost = "总造价";
inline constexpr std::string_view kSafetyFee = "安全文明施工费";
inline constexpr std::string_view kLabourInsurance = "建安劳保费";
inline constexpr std::string_view kProvisionalTotal = "暂估合价";
inline constexpr std::string_view kQuotaLibraryNo = "定额库编号";
inline constexpr std::string_view kBillStandard = "清单规范";
inline constexpr std::array<std::string_view, 8> kAttributes = {
    kName, kFloorArea, kTotalCost, kSafetyFee, kLabourInsurance, kProvisionalTotal, kQuotaLibraryNo, kBillStandard};
}  // namespace unit

// 单项工程 carries the name and total of a unit project under the same names.
namespace single_project {
using unit::kName;
using unit::kTotalCost;
}  // namespace single_project

// The sections of a unit project, the children of 单位工程.
namespace section {
inline constexpr std::string_view kFeeStandards = "取费标准";
inline constexpr std::string_view kFeeSummary = "费用汇总";
inline constexpr std::string_view kBoq = "分部分项";
inline constexpr std::string_view kMeasures = "措施项目";
inline constexpr std::string_view kOtherItems = "其他项目";
inline constexpr std::string_view kDayWork = "计日工";
inline constexpr std::string_view kResourceSummary = "工料机汇总";
inline constexpr std::string_view kEvaluationMaterials = "甲方指定评标材料";
inline constexpr std::string_view kProvisionalMaterials = "甲方指定暂估价材料";
inline constexpr std::string_view kEmployerMaterials = "发包人提供材料和工程设备一览表";
inline constexpr std::string_view kContractorMaterials = "承包人提供主要材料和工程设备";
}  // namespace section

// 取费标准: one 取费标准明细 per fee standard of the unit.
namespace fee_standard {
inline constexpr std::string_view kRow = "取费标准明细";
inline constexpr std::string_view kId = "取费标准ID";
inline constexpr std::string_view kName = "取费标准名称";
inline constexpr std::string_view kQuotaLibraryNo = "定额库号";
inline constexpr std::string_view kIsDefault = "是否默认取费";
}  // namespace fee_standard

// 费用汇总: a 费用汇总分部 per fee standard (取费标准ID), holding one 费用汇总明细 per fee line.
namespace fee_summary {
inline constexpr std::string_view kGroup = "费用汇总分部";
inline constexpr std::string_view kLine = "费用汇总明细";
inline constexpr std::string_view kSeq = "序号";
inline constexpr std::string_view kCategory = "费用类别";
inline constexpr std::string_view kCode = "费用代码";
inline constexpr std::string_view kName = "费用名称";
inline constexpr std::string_view kBasis = "计算基础";
inline constexpr std::string_view kBase = "计算基数";
inline constexpr std::string_view kRate = "费率";
inline constexpr std::string_view kAmount = "金额";
inline constexpr std::string_view kRemark = "备注";
}  // namespace fee_summary

// 措施项目: a 措施项目分部 per fee standard (取费标准ID) with two parts: 技术措施部分, the unit-price
// measures (bill items, grouped under 技术措施费用 rows), and 其他措施部分, the lump-sum measures
// (措施费用). A group row carries the attributes of a lump sum less its 计算基础 and 费用类别.
namespace measures {
inline constexpr std::string_view kGroup = "措施项目分部";
inline constexpr std::string_view kUnitPricePart = "技术措施部分";
inline constexpr std::string_view kLumpSumPart = "其他措施部分";
inline constexpr std::string_view kItemGroup = "技术措施费用";
inline constexpr std::string_view kLumpSum = "措施费用";
inline constexpr std::string_view kSeq = "序号";
inline constexpr std::string_view kName = "名称";
inline constexpr std::string_view kUnit = "单位";
inline constexpr std::string_view kFeeCode = "费用代号";
inline constexpr std::string_view kBase = "计算基数";
inline constexpr std::string_view kBasis = "计算基础";
inline constexpr std::string_view kRate = "费率";
inline constexpr std::string_view kAmount = "合价";
inline constexpr std::string_view kCategory = "费用类别";
inline constexpr std::string_view kRemark = "备注";
}  // namespace measures

// 其他项目: a 其他项目分部 per fee standard, its lines 其他项目明细 (nested any depth) with the
// attributes of a lump-sum measure.
namespace other_items {
inline constexpr std::string_view kGroup = "其他项目分部";
inline constexpr std::string_view kLine = "其他项目明细";
using measures::kAmount;
using measures::kBase;
using measures::kBasis;
using measures::kCategory;
using measures::kFeeCode;
using measures::kName;
using measures::kRate;
using measures::kRemark;
using measures::kSeq;
using measures::kUnit;
}  // namespace other_items

// 计日工: a 计日工分部 per fee standard holding its 计日工明细.
namespace day_work {
inline constexpr std::string_view kGroup = "计日工分部";
inline constexpr std::string_view kLine = "计日工明细";
inline constexpr std::string_view kCode = "编码";
inline constexpr std::string_view kName = "名称";
inline constexpr std::string_view kUnit = "单位";
inline constexpr std::string_view kQuantity = "工程量";
inline constexpr std::string_view kPrice = "单价";
inline constexpr std::string_view kAmount = "合价";
inline constexpr std::string_view kKind = "费用类型";  // 1 labour, 2 materials, 3 machinery
inline constexpr std::string_view kRemark = "备注";
}  // namespace day_work

// 工料机汇总: one 工料机子目 per resource; a mix lists its parts as 配比明细, a machine as 机械组成明细
// (each with the code and consumption of a consumption line; a mix part also its supplier).
namespace resources {
inline constexpr std::string_view kRow = "工料机子目";
inline constexpr std::string_view kMixPart = "配比明细";
inline constexpr std::string_view kMachinePart = "机械组成明细";
inline constexpr std::string_view kCode = "编码";
inline constexpr std::string_view kSupplier = "供应方";
inline constexpr std::string_view kName = "名称";
inline constexpr std::string_view kSpecification = "规格";
inline constexpr std::string_view kUnit = "单位";
inline constexpr std::string_view kBasePrice = "基价";
inline constexpr std::string_view kPrice = "单价";
inline constexpr std::string_view kTaxedPrice = "含税单价";
inline constexpr std::string_view kVatRate = "增值税税率";
inline constexpr std::string_view kTotalQuantity = "总用量";
inline constexpr std::string_view kAmount = "合价";
inline constexpr std::string_view kKind = "工料类型";
inline constexpr std::string_view kStandardCode = "标准编码";
inline constexpr std::string_view kQuotaLibraryNo = "定额库编号";
inline constexpr std::string_view kEvaluationCode = "对应甲方指定评标材料编码";
inline constexpr std::string_view kProvisionalCode = "对应甲方指定暂估价材料编码";
inline constexpr std::string_view kMainMaterial = "主要材料";
inline constexpr std::string_view kProvisional = "暂估价材料";
}  // namespace resources

// The four material lists: 甲方指定评标材料, 甲方指定暂估价材料, 发包人提供材料和工程设备一览表 and
// 承包人提供主要材料和工程设备 (its 差额调整方法 names the form of its rows), each a list of rows.
namespace materials {
inline constexpr std::string_view kEvaluationRow = "甲方指定评标材料明细";
inline constexpr std::string_view kProvisionalRow = "甲方指定暂估价材料明细";
inline constexpr std::string_view kEmployerRow = "发包人提供材料和工程设备明细";
inline constexpr std::string_view kContractorRow = "承包人提供主要材料和工程设备_造价信息差额调整法明细";
inline constexpr std::string_view kSeq = "序号";
inline constexpr std::string_view kCode = "编码";
inline constexpr std::string_view kName = "名称";
inline constexpr std::string_view kSpecName = "名称规格型号";
inline constexpr std::string_view kSpecification = "规格";
inline constexpr std::string_view kUnit = "单位";
inline constexpr std::string_view kQuantity = "数量";
inline constexpr std::string_view kPrice = "单价";
inline constexpr std::string_view kRemark = "备注";
inline constexpr std::string_view kControlPrice = "控制单价";
inline constexpr std::string_view kKind = "工料类型";
inline constexpr std::string_view kDelivery = "交货方式";
inline constexpr std::string_view kDestination = "送达地点";
inline constexpr std::string_view kAdjustmentMethod = "差额调整方法";
inline constexpr std::string_view kRiskFactor = "风险系数";
inline constexpr std::string_view kBasePrice = "基准单价";
inline constexpr std::string_view kBidPrice = "投标单价";
inline constexpr std::string_view kConfirmedPrice = "发包人确认单价";
inline constexpr std::string_view kPriceDifference = "合计价差";
// The 差额调整方法 whose rows are written and imported.
inline constexpr std::string_view kPriceInformationMethod = "造价信息差额调整法";
// The figures of a provisional material that a tender leaves at 0, in the order they are written.
inline constexpr std::array<std::string_view, 7> kProvisionalFigures = {"暂估数量", "确认数量", "确认单价", "暂估合价",
                                                                       "确认合价", "单价差额", "合价差额"};
}  // namespace materials

// A bill item of 分部分项 or 措施项目 and what it holds: its quotas under 定额, its features, and its
// resource analysis; a quota lists the resources it consumes.
namespace bill {
inline constexpr std::string_view kItem = "清单项目";
// A division of the bill (分部) is told from an item by its 编号; divisions nest any depth.
inline constexpr std::string_view kDivisionCode = "编号";
// Whether a division's items are pre-tax items.
inline constexpr std::string_view kPreTax = "是否税前项目";
inline constexpr std::string_view kQuotas = "定额";
inline constexpr std::string_view kQuota = "定额项目";
inline constexpr std::string_view kFeatures = "项目特征";
inline constexpr std::string_view kAnalysis = "工料机分析表";
inline constexpr std::string_view kAnalysisLine = "工料机分析明细";
inline constexpr std::string_view kConsumptionLine = "定额消耗量明细";
// The attributes of 工料机分析明细.
inline constexpr std::string_view kResourceCode = "工料机编码";
inline constexpr std::string_view kResourceName = "工料机名称";
inline constexpr std::string_view kUnit = "单位";
inline constexpr std::string_view kQuantity = "数量";
inline constexpr std::string_view kPrice = "单价";
inline constexpr std::string_view kAmount = "金额";
// The attributes of 定额消耗量明细: the resource code, then these two.
inline constexpr std::string_view kSupplier = "供应方";
inline constexpr std::string_view kConsumption = "消耗量";
}  // namespace bill

// The attributes of 清单项目 and of 定额项目, the priced rows of a bill; both also carry 取费标准ID.
namespace bill_item {
inline constexpr std::string_view kCode = "编码";
inline constexpr std::string_view kName = "名称";
inline constexpr std::string_view kUnit = "单位";
inline constexpr std::string_view kQuantity = "工程量";
inline constexpr std::string_view kUnitPrice = "综合单价";
inline constexpr std::string_view kTotal = "综合合价";
inline constexpr std::string_view kLabourPrice = "人工单价";
inline constexpr std::string_view kMaterialPrice = "材料单价";
inline constexpr std::string_view kMachinePrice = "机械单价";
inline constexpr std::string_view kMainMaterialPrice = "主材单价";
inline constexpr std::string_view kEquipmentPrice = "设备单价";
inline constexpr std::string_view kOverhead = "管理费";
inline constexpr std::string_view kProfit = "利润";
inline constexpr std::string_view kProvisionalPrice = "暂估材料单价";
inline constexpr std::string_view kLabourBase = "人工基价";
inline constexpr std::string_view kMaterialBase = "材料基价";
inline constexpr std::string_view kMachineBase = "机械基价";
inline constexpr std::string_view kMainMaterialBase = "主材基价";
inline constexpr std::string_view kEquipmentBase = "设备基价";
inline constexpr std::string_view kRemark = "备注";
// 清单项目 only.
inline constexpr std::string_view kMainItem = "主要清单";
inline constexpr std::string_view kLowestPrice = "最低限价";
inline constexpr std::string_view kHighestPrice = "最高限价";
// 定额项目 only.
inline constexpr std::string_view kStandardCode = "标准编码";
inline constexpr std::string_view kQuotaLibraryNo = "定额库编号";
inline constexpr std::string_view kOverheadRate = "管理费费率";
inline constexpr std::string_view kProfitRate = "利润费率";
}  // namespace bill_item

}  // namespace exchange_format
