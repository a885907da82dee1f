/*
 * Writes four material lists of a unit, each into the section node it is given: evaluation,
 * provisional, employer's and contractor's materials. Each writer lets OpenMaterialSource choose
 * between the tender's own list and the host's table, then walks the rows and adds an element for
 * each one kept. The choice steers the filters: host rows are picked by mark, supplier or flags,
 * while the tender's rows skip most of these tests. When the source cannot be opened, the section
 * gets no rows.
 */
#include "export/material_lists.h"

#include <string>

#include "common/db_helpers.h"
#include "common/exchange_format.h"
#include "common/text_helpers.h"
#include "export/resource_summary.h"
#include "export/xml_elements.h"
#include "platform/shared_folders/paths.h"
#include "platform/text.h"

namespace xml_export {

namespace {

namespace materials = exchange_format::materials;


// A text that reads as the number 0: its leading decimal number is 0, or it starts with none.
bool ReadsAsZero(std::string_view text) { return LeadingNumber(text) == 0.0; }

// Replaces only an empty text; "0.00" or a text of blanks passes through unchanged.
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
  // Outside a bid the host's table is used even when the unit carries a tender table. Only the
  // contractor list also asks for GxZb.Gf: without that file it falls back to the host's table
  // although 招标_承包人材料 exists.
  source.tender = job.IsBid() && DbTableExists(unit.WorkDbFile(), tender_table) &&
                  (!tender_needs_fee_list || platform::FileExists(unit.unit_dir + "\\GxZb.Gf"));
  source.table = std::string(source.tender ? tender_table : host_table);
  return DbOpenTable(unit.work_db, source.rows, source.table, "Sort");
}

// A unit of measure through section 单位 of the mapping file; a blank one (trimmed first where asked)
// is written empty.
std::string ListUnit(const ExportContext& job, const std::string& stored, bool trim_first) {
  // Trimming serves only the emptiness test; the lookup and the fallback use the stored text. A
  // unit of two blanks thus gives an empty text with trim_first, but without it goes to the
  // mapping file and, if unmapped, is written as two blanks. A unit missing from the mapping keeps
  // its own text.
  if ((trim_first ? platform::Trim(stored) : stored).empty()) return {};
  const std::string mapped = job.mapping.Read("单位", stored);
  return mapped.empty() ? stored : mapped;
}

// Rows with these marks are left out of all four lists when the host's table is the source; the
// employer's and contractor's lists do not test a tender row's mark.
bool IsTotalOrGroup(std::string_view mark) { return mark == "合计" || mark == "分类"; }

// Matches the whole text. The provisional list does not use this test but looks for 暂估 within the
// supplier, so it takes 甲供暂估 and 乙供暂估 and leaves out plain 甲供.
bool IsEmployerSupplied(std::string_view supplier) {
  return supplier == "甲供" || supplier == "甲供暂估" || supplier == "乙供暂估";
}

// Sets the code/name attributes of the new standard (编码, 名称, 规格) or the old one (名称规格型号).
void SetNameAttributes(const ExportContext& job, platform::xml::Node element, const UnitRows& row) {
  if (job.new_standard) {
    element.SetAttribute(materials::kCode, row.Text("编号"));
    element.SetAttribute(materials::kName, row.Text("名称"));
    element.SetAttribute(materials::kSpecification, "");
  } else {
    element.SetAttribute(materials::kSpecName, row.Text("名称"));
  }
}

// The risk factor without "≤" and "%"; "0" when nothing but blanks is left.
std::string RiskFactor(std::string text) {
  // "≤5%" becomes "5" and "≤%" becomes "0". Blanks around a remaining number are kept, since the
  // trimmed text is only tested and not returned.
  ReplaceAll(text, "≤", "");
  ReplaceAll(text, "%", "");
  return platform::Trim(text).empty() ? "0" : text;
}

}  // namespace

void WriteEvaluationMaterials(const ExportContext& job, UnitContext& unit, platform::xml::Node section) {
  MaterialSource source;
  if (!OpenMaterialSource(job, unit, "招标_甲评材料", "工料机", false, source)) return;
  // Reads the current row of source.rows, so its values change with each next() and source must
  // outlive it.
  const UnitRows row(unit, source.rows, source.table);
  for (source.rows.first(); !source.rows.eof(); source.rows.next()) {
    const std::string mark = row.Text("Mark");
    if (row.Text("编号").empty() || IsTotalOrGroup(mark)) continue;
    // A row of the host's table needs the 甲评 flag and a supplier other than the employer-supplied
    // kinds. The tender's list is taken as already chosen, so neither column is consulted for it.
    if (!source.tender && (IsEmployerSupplied(row.Text("供应方")) || !row.Flag("甲评"))) continue;
    platform::xml::Node element = section.AddChild(materials::kEvaluationRow);
    element.SetAttribute(materials::kCode, row.Text("编号"));
    element.SetAttribute(materials::kName, row.Text("名称"));
    element.SetAttribute(materials::kSpecification, "");
    element.SetAttribute(materials::kUnit, ListUnit(job, row.Text("单位"), false));
    // A tender export writes "0" in place of the price, so the control price does not go out with
    // it; other exports write 预算单价 to two decimals.
    element.SetAttribute(materials::kControlPrice,
                         job.IsTender() ? "0" : FormatRounded(row.Number("预算单价"), 2));
    SetInteger(element, materials::kKind, MarkKindCode(mark, !source.tender));
    element.SetAttribute(materials::kRemark, "");
  }
}

void WriteProvisionalMaterials(const ExportContext& job, UnitContext& unit, platform::xml::Node section) {
  MaterialSource source;
  if (!OpenMaterialSource(job, unit, "招标_暂估材料", "工料机", false, source)) return;
  const UnitRows row(unit, source.rows, source.table);
  for (source.rows.first(); !source.rows.eof(); source.rows.next()) {
    if (row.Text("编号").empty() || IsTotalOrGroup(row.Text("Mark"))) continue;
    // The host's table holds the unit's other resources too, so the supplier text decides which
    // rows are provisional. The same text is written as the remark below.
    if (!source.tender && !ContainsText(row.Text("供应方"), "暂估")) continue;
    platform::xml::Node element = section.AddChild(materials::kProvisionalRow);
    element.SetAttribute(materials::kCode, row.Text("编号"));
    element.SetAttribute(materials::kName, row.Text("名称"));
    element.SetAttribute(materials::kSpecification, "");
    element.SetAttribute(materials::kUnit, ListUnit(job, row.Text("单位"), false));
    element.SetAttribute(materials::kPrice, FormatRounded(row.Number("预算单价"), 2));
    element.SetAttribute(materials::kRemark, row.Text("供应方"));
    for (std::string_view name : materials::kProvisionalFigures) element.SetAttribute(name, "0");
  }
}

void WriteEmployerMaterials(const ExportContext& job, UnitContext& unit, platform::xml::Node section) {
  MaterialSource source;
  if (!OpenMaterialSource(job, unit, "招标_发包人材料", "发包人材料", false, source)) return;
  const UnitRows row(unit, source.rows, source.table);
  int number = 0;
  for (source.rows.first(); !source.rows.eof(); source.rows.next()) {
    // This list goes by the name, not the code: a row without a code is still written. The mark is
    // tested only for the host's table.
    if (row.Text("名称").empty() || (!source.tender && IsTotalOrGroup(row.Text("Mark")))) continue;
    platform::xml::Node element = section.AddChild(materials::kEmployerRow);
    // Counted after the filter, so the numbers have no gaps: of three rows whose second has no
    // name, the written ones get 1 and 2.
    element.SetAttribute(materials::kSeq, std::to_string(++number));
    SetNameAttributes(job, element, row);
    element.SetAttribute(materials::kUnit, ListUnit(job, row.Text("单位"), true));
    element.SetAttribute(materials::kQuantity, OrZero(row.Rendered("数量")));
    element.SetAttribute(materials::kPrice, OrZero(row.Rendered("预算单价")));
    element.SetAttribute(materials::kDelivery, row.Rendered("交货方式"));
    element.SetAttribute(materials::kDestination, row.Rendered("送达地点"));
    element.SetAttribute(materials::kRemark, source.tender ? row.Rendered("备注") : "");
  }
}

void WriteContractorMaterials(const ExportContext& job, UnitContext& unit, platform::xml::Node section) {
  // Set before the source is opened, so the section carries the adjustment method even when no row
  // follows.
  section.SetAttribute(materials::kAdjustmentMethod, materials::kPriceInformationMethod);
  MaterialSource source;
  if (!OpenMaterialSource(job, unit, "招标_承包人材料", "工料机", true, source)) return;
  const UnitRows row(unit, source.rows, source.table);
  int number = 0;
  for (source.rows.first(); !source.rows.eof(); source.rows.next()) {
    if (row.Text("名称").empty()) continue;
    std::string base_price = row.Rendered("控制价");
    // These tests apply to the host's table alone. A tender row needs only a name, and it stays in
    // the list even when its control price is 0 or empty.
    if (!source.tender) {
      const std::string mark = row.Text("Mark");
      if (IsTotalOrGroup(mark) || mark == "配比" || mark == "普通砼" || mark == "泵送砼" || mark == "人工" ||
          mark == "机械")
        continue;
      if (IsEmployerSupplied(row.Text("供应方")) || !row.Flag("输出")) continue;
      // A control price that reads as 0 gives way to the budget price: "0" with 预算单价 12.5 is
      // written as 12.5. When both read as 0 the row is dropped, before it can take a sequence
      // number.
      if (ReadsAsZero(base_price)) base_price = row.Rendered("预算单价");
      if (ReadsAsZero(base_price)) continue;
    }
    platform::xml::Node element = section.AddChild(materials::kContractorRow);
    element.SetAttribute(materials::kSeq, std::to_string(++number));
    SetNameAttributes(job, element, row);
    element.SetAttribute(materials::kUnit, ListUnit(job, row.Text("单位"), true));
    // A tender export writes every quantity as "0"; other exports write the stored one, or "0"
    // when it is empty.
    element.SetAttribute(materials::kQuantity, job.IsTender() ? "0" : OrZero(row.Rendered("数量")));
    element.SetAttribute(materials::kRiskFactor, RiskFactor(row.Rendered("风险系数")));
    element.SetAttribute(materials::kBasePrice, OrZero(base_price));
    // Only a bid carries a bid price, taken from 预算单价. In a bid from the host's table that column
    // may also have supplied the base price above, and then both attributes show the same figure.
    element.SetAttribute(materials::kBidPrice, job.IsBid() ? OrZero(row.Rendered("预算单价")) : "0");
    element.SetAttribute(materials::kConfirmedPrice, "0");
    element.SetAttribute(materials::kPriceDifference, "0");
    element.SetAttribute(materials::kRemark, source.tender ? row.Rendered("备注") : "");
  }
}

}  // namespace xml_export
