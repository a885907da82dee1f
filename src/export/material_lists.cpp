#include "export/material_lists.h"

#include <string>

#include "common/db_helpers.h"
#include "common/text_helpers.h"
#include "export/resource_summary.h"
#include "export/xml_elements.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace xml_export {

namespace {

// A text that reads as the number 0: its leading decimal number is 0, or it starts with none.
bool ReadsAsZero(std::string_view text) { return LeadingNumber(text) == 0.0; }

std::string OrZero(std::string text) { return text.empty() ? "0" : text; }

// The table a list is written from, open on the unit's work database.
struct MaterialSource {
  platform::db::DataSet rows;
  std::string table;
  bool tender = false;  // the tender's own list (招标_...) rather than the host's table
};

// The tender's table in a bid when the unit carries it (and, where asked, a GxZb.Gf), else the host's.
// False when the chosen table cannot be opened ("打开库出错" shown).
bool OpenMaterialSource(const ExportContext& job, UnitContext& unit, std::string_view tender_table,
                        std::string_view host_table, bool tender_needs_fee_list, MaterialSource& source) {
  source.tender = job.IsBid() && DbTableExists(unit.WorkDbFile(), tender_table) &&
                  (!tender_needs_fee_list || platform::FileExists(unit.unit_dir + "\\GxZb.Gf"));
  source.table = std::string(source.tender ? tender_table : host_table);
  return DbOpenTable(unit.work_db, source.rows, source.table, "Sort");
}

// A unit of measure through section 单位 of the mapping file; a blank one (trimmed first where asked)
// is written empty.
std::string ListUnit(const ExportContext& job, const std::string& stored, bool trim_first) {
  if ((trim_first ? platform::Trim(stored) : stored).empty()) return {};
  const std::string mapped = job.mapping.Read("单位", stored);
  return mapped.empty() ? stored : mapped;
}

bool IsTotalOrGroup(std::string_view mark) { return mark == "合计" || mark == "分类"; }

bool IsEmployerSupplied(std::string_view supplier) {
  return supplier == "甲供" || supplier == "甲供暂估" || supplier == "乙供暂估";
}

// Sets the code/name attributes of the new standard (编码, 名称, 规格) or the old one (名称规格型号).
void SetNameAttributes(const ExportContext& job, platform::xml::Node element, const UnitRows& row) {
  if (job.new_standard) {
    element.SetAttribute("编码", row.Text("编号"));
    element.SetAttribute("名称", row.Text("名称"));
    element.SetAttribute("规格", "");
  } else {
    element.SetAttribute("名称规格型号", row.Text("名称"));
  }
}

// The risk factor without "≤" and "%"; "0" when nothing but blanks is left.
std::string RiskFactor(std::string text) {
  ReplaceAll(text, "≤", "");
  ReplaceAll(text, "%", "");
  return platform::Trim(text).empty() ? "0" : text;
}

}  // namespace

void WriteEvaluationMaterials(const ExportContext& job, UnitContext& unit, platform::xml::Node section) {
  MaterialSource source;
  if (!OpenMaterialSource(job, unit, "招标_甲评材料", "工料机", false, source)) return;
  const UnitRows row(unit, source.rows, source.table);
  for (source.rows.first(); !source.rows.eof(); source.rows.next()) {
    const std::string mark = row.Text("Mark");
    if (row.Text("编号").empty() || IsTotalOrGroup(mark)) continue;
    if (!source.tender && (IsEmployerSupplied(row.Text("供应方")) || !row.Flag("甲评"))) continue;
    platform::xml::Node element = section.AddChild("甲方指定评标材料明细");
    element.SetAttribute("编码", row.Text("编号"));
    element.SetAttribute("名称", row.Text("名称"));
    element.SetAttribute("规格", "");
    element.SetAttribute("单位", ListUnit(job, row.Text("单位"), false));
    element.SetAttribute("控制单价", job.IsTender() ? "0" : FormatRounded(row.Number("预算单价"), 2));
    SetInteger(element, "工料类型", MarkKindCode(mark, !source.tender));
    element.SetAttribute("备注", "");
  }
}

void WriteProvisionalMaterials(const ExportContext& job, UnitContext& unit, platform::xml::Node section) {
  MaterialSource source;
  if (!OpenMaterialSource(job, unit, "招标_暂估材料", "工料机", false, source)) return;
  const UnitRows row(unit, source.rows, source.table);
  for (source.rows.first(); !source.rows.eof(); source.rows.next()) {
    if (row.Text("编号").empty() || IsTotalOrGroup(row.Text("Mark"))) continue;
    if (!source.tender && !ContainsText(row.Text("供应方"), "暂估")) continue;
    platform::xml::Node element = section.AddChild("甲方指定暂估价材料明细");
    element.SetAttribute("编码", row.Text("编号"));
    element.SetAttribute("名称", row.Text("名称"));
    element.SetAttribute("规格", "");
    element.SetAttribute("单位", ListUnit(job, row.Text("单位"), false));
    element.SetAttribute("单价", FormatRounded(row.Number("预算单价"), 2));
    element.SetAttribute("备注", row.Text("供应方"));
    for (std::string_view name : {"暂估数量", "确认数量", "确认单价", "暂估合价", "确认合价", "单价差额", "合价差额"})
      element.SetAttribute(name, "0");
  }
}

void WriteEmployerMaterials(const ExportContext& job, UnitContext& unit, platform::xml::Node section) {
  MaterialSource source;
  if (!OpenMaterialSource(job, unit, "招标_发包人材料", "发包人材料", false, source)) return;
  const UnitRows row(unit, source.rows, source.table);
  int number = 0;
  for (source.rows.first(); !source.rows.eof(); source.rows.next()) {
    if (row.Text("名称").empty() || (!source.tender && IsTotalOrGroup(row.Text("Mark")))) continue;
    platform::xml::Node element = section.AddChild("发包人提供材料和工程设备明细");
    element.SetAttribute("序号", std::to_string(++number));
    SetNameAttributes(job, element, row);
    element.SetAttribute("单位", ListUnit(job, row.Text("单位"), true));
    element.SetAttribute("数量", OrZero(row.Rendered("数量")));
    element.SetAttribute("单价", OrZero(row.Rendered("预算单价")));
    element.SetAttribute("交货方式", row.Rendered("交货方式"));
    element.SetAttribute("送达地点", row.Rendered("送达地点"));
    element.SetAttribute("备注", source.tender ? row.Rendered("备注") : "");
  }
}

void WriteContractorMaterials(const ExportContext& job, UnitContext& unit, platform::xml::Node section) {
  section.SetAttribute("差额调整方法", "造价信息差额调整法");
  MaterialSource source;
  if (!OpenMaterialSource(job, unit, "招标_承包人材料", "工料机", true, source)) return;
  const UnitRows row(unit, source.rows, source.table);
  int number = 0;
  for (source.rows.first(); !source.rows.eof(); source.rows.next()) {
    if (row.Text("名称").empty()) continue;
    std::string base_price = row.Rendered("控制价");
    if (!source.tender) {
      const std::string mark = row.Text("Mark");
      if (IsTotalOrGroup(mark) || mark == "配比" || mark == "普通砼" || mark == "泵送砼" || mark == "人工" ||
          mark == "机械")
        continue;
      if (IsEmployerSupplied(row.Text("供应方")) || !row.Flag("输出")) continue;
      if (ReadsAsZero(base_price)) base_price = row.Rendered("预算单价");
      if (ReadsAsZero(base_price)) continue;
    }
    platform::xml::Node element = section.AddChild("承包人提供主要材料和工程设备_造价信息差额调整法明细");
    element.SetAttribute("序号", std::to_string(++number));
    SetNameAttributes(job, element, row);
    element.SetAttribute("单位", ListUnit(job, row.Text("单位"), true));
    element.SetAttribute("数量", job.IsTender() ? "0" : OrZero(row.Rendered("数量")));
    element.SetAttribute("风险系数", RiskFactor(row.Rendered("风险系数")));
    element.SetAttribute("基准单价", OrZero(base_price));
    element.SetAttribute("投标单价", job.IsBid() ? OrZero(row.Rendered("预算单价")) : "0");
    element.SetAttribute("发包人确认单价", "0");
    element.SetAttribute("合计价差", "0");
    element.SetAttribute("备注", source.tender ? row.Rendered("备注") : "");
  }
}

}  // namespace xml_export
