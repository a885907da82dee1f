/*
 * Writes one element per row of the unit's 工料机, choosing rows, prices and codes by whether the
 * file is a tender, a bid or a control price. ResourceSummary first loads what the rows will be
 * checked against (the tender's lists for a bid, the composition analysis for all but a tender)
 * and then walks the resources in Sort order. That order matters, because the supplier code
 * carries over from one written resource to the next. The two kind-code functions at the end map a
 * Mark, or a Mark and a name, to the exchange number.
 */
#include "export/resource_summary.h"

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/db_helpers.h"
#include "common/exchange_format.h"
#include "common/keyed_rows.h"
#include "common/number_forms.h"
#include "common/text_helpers.h"
#include "export/xml_elements.h"
#include "platform/text.h"

namespace xml_export {

namespace {

namespace format = exchange_format::resources;

bool IsMix(std::string_view mark) { return IsOneOf(mark, {"配比", "普通砼", "泵送砼"}); }

// The kinds that neither a tender lists nor count as main materials.
bool IsLabourMixOrMachine(std::string_view mark) { return mark == "人工" || IsMix(mark) || mark == "机械"; }

// A tender list of materials (招标_甲评材料, 招标_暂估材料): the first row of each 编号, trimmed texts.
struct ListedMaterial {
  std::string code;
  std::string name;
  std::string unit;
};
using MaterialList = std::unordered_map<std::string, ListedMaterial>;

std::optional<MaterialList> ReadTenderList(UnitContext& unit, std::string_view table) {
  if (!DbTableExists(unit.WorkDbFile(), table)) return std::nullopt;
  platform::db::DataSet rows;
  if (!DbOpenTable(unit.work_db, rows, table, "Sort")) return std::nullopt;
  const UnitRows row(unit, rows, std::string(table));
  MaterialList list;
  for (rows.first(); !rows.eof(); rows.next()) {
    list.emplace(row.Text("编号"), ListedMaterial{platform::Trim(row.Text("编号")), platform::Trim(row.Text("名称")),
                                                 platform::Trim(row.Text("单位"))});
  }
  return list;
}

// The code a list gives a resource: the listed row of its trimmed 编号 when name and unit agree.
std::string ListedCode(const std::optional<MaterialList>& list, const std::string& code, const std::string& name,
                       const std::string& unit_of_measure) {
  // No list, no such code and a differing name or unit all end in the same empty text, which the
  // caller writes as it is.
  if (!list) return {};
  const auto found = list->find(code);
  if (found == list->end() || found->second.name != name || found->second.unit != unit_of_measure) return {};
  return found->second.code;
}

// The host's analysis of mixes and machines: header rows (编号, 名称 and Mark of the resource), each
// followed by its component rows (empty Mark).
class CompositionAnalysis {
 public:
  // Keeps the table as one flat sequence in Sort order, since only the position ties a component
  // to its header. False means that there is no table or that it could not be opened.
  bool Read(UnitContext& unit) {
    constexpr std::string_view kTable = "预算_配比机械分析";
    if (!DbTableExists(unit.SummaryDbFile(), kTable)) return false;
    platform::db::DataSet rows;
    if (!DbOpenTable(unit.summary_db, rows, kTable, "Sort")) return false;
    const UnitRows row(unit, rows, std::string(kTable));
    for (rows.first(); !rows.eof(); rows.next()) {
      Row entry{platform::Trim(row.Text("编号")), row.Text("Mark").empty(), row.Text("数量")};
      const std::string name = platform::Trim(row.Text("名称"));
      const std::string mark = platform::Trim(row.Text("Mark"));
      // Has to come before the push_back: the key views entry.code, which is moved from there, and
      // rows_.size() is still the index this row will get. Component rows are entered too, but
      // under an empty mark, so a lookup with a real mark passes them by.
      header_at_.Add(std::array<std::string_view, 3>{entry.code, name, mark}, rows_.size());
      rows_.push_back(std::move(entry));
    }
    return true;
  }

  // The components (trimmed code, consumption text) under the first header of the resource.
  std::vector<std::pair<std::string, std::string>> ComponentsOf(const std::string& code, const std::string& name,
                                                                const std::string& mark) const {
    std::vector<std::pair<std::string, std::string>> components;
    const std::optional<std::size_t> header = header_at_.Find(std::array<std::string_view, 3>{code, name, mark});
    if (!header) return components;
    // The run ends at the next header, at a row without a code or at the end of the table. With
    // headers at 4 and 7, the resource at 4 gets rows 5 and 6.
    for (std::size_t i = *header + 1; i < rows_.size() && rows_[i].component && !rows_[i].code.empty(); ++i)
      components.emplace_back(rows_[i].code, rows_[i].quantity);
    return components;
  }

 private:
  struct Row {
    std::string code;  // trimmed
    bool component;    // empty Mark
    std::string quantity;
  };
  std::vector<Row> rows_;
  KeyedRows header_at_;  // first row of each (编号, 名称, Mark)
};

// Writes the rows of one unit. Write must fill the lists and the analysis before the first
// WriteResource, which reads them; an object serves a single pass, as supplier_code_ is not reset.
class ResourceSummary {
 public:
  ResourceSummary(const ExportContext& job, UnitContext& unit, platform::xml::Node section)
      : job_(job), unit_(unit), section_(section) {}

  void Write(platform::db::DataSet& rows, const UnitRows& row) {
    if (job_.IsBid()) {
      evaluation_list_ = ReadTenderList(unit_, "招标_甲评材料");
      provisional_list_ = ReadTenderList(unit_, "招标_暂估材料");
    }
    // A tender never gets compositions: the analysis is not read for it and has_analysis_ stays
    // false.
    if (!job_.IsTender()) has_analysis_ = analysis_.Read(unit_);
    for (rows.first(); !rows.eof(); rows.next()) {
      if (Writes(row)) WriteResource(row);
    }
  }

 private:
  // Drops total and group rows in every file. A control price loses its unticked rows only when
  // the analysis tables are skipped; a tender keeps just ticked or 暂估 rows, and of those no
  // labour, mixes or machines.
  bool Writes(const UnitRows& row) const {
    const std::string mark = row.Text("Mark");
    if (mark == "合计" || mark == "分类") return false;
    const bool ticked = row.Flag("输出");
    if (job_.IsControlPrice() && job_.skip_analysis_tables && !ticked) return false;
    if (job_.IsTender()) {
      if (!ticked && !ContainsText(row.Text("供应方"), "暂估")) return false;
      if (IsLabourMixOrMachine(mark)) return false;
    }
    return true;
  }

  // A price column as stored; "0" in a tender.
  std::string Price(const UnitRows& row, std::string_view column) const {
    return job_.IsTender() ? "0" : FloatToStr(row.Number(column));
  }

  void WriteResource(const UnitRows& row) {
    const std::string code = row.Text("编号");
    const std::string name = row.Text("名称");
    const std::string unit_of_measure = row.Text("单位");
    const std::string mark = row.Text("Mark");
    const std::string supplier = row.Text("供应方");
    // 甲供 is tested first and wins if both occur. A text with neither leaves the code of the
    // resource written before: suppliers 甲供, blank, 乙供 give 1, 1, 0. Rows that Writes rejects do
    // not touch it.
    if (ContainsText(supplier, "甲供")) {
      supplier_code_ = 1;
    } else if (ContainsText(supplier, "乙供")) {
      supplier_code_ = 0;
    }
    const bool provisional = ContainsText(supplier, "暂估");

    platform::xml::Node element = section_.AddChild(format::kRow);
    element.SetAttribute(format::kCode, code);
    SetInteger(element, format::kSupplier, supplier_code_);
    element.SetAttribute(format::kName, name);
    element.SetAttribute(format::kSpecification, "");
    element.SetAttribute(format::kUnit, unit_of_measure);
    if (job_.new_standard) {
      // Under a tax method naming 简易 the base price is taken from the tax-included column.
      element.SetAttribute(format::kBasePrice, Price(row, ContainsText(unit_.tax_method_suffix, "简易") ? "含税价" : "基价"));
      element.SetAttribute(format::kPrice, Price(row, "预算单价"));
      element.SetAttribute(format::kTaxedPrice, Price(row, job_.host_is_v17 ? "含税价" : "预算单价"));
      element.SetAttribute(format::kVatRate, job_.host_is_v17 ? FloatToStr(row.Number("增值税率")) : "0");
    } else {
      element.SetAttribute(format::kPrice, Price(row, "预算单价"));
    }
    element.SetAttribute(format::kTotalQuantity, job_.IsTender() ? "0" : FormatRounded(row.Number("数量"), 3));
    element.SetAttribute(format::kAmount, job_.IsTender() ? "0" : FormatRounded(row.Number("合价"), 2));
    SetInteger(element, format::kKind, ResourceKindCode(mark, name));
    element.SetAttribute(format::kStandardCode, code);
    element.SetAttribute(format::kQuotaLibraryNo, unit_.quota_library_no);

    // The lists and the analysis hold trimmed texts, so the comparisons need trimmed ones as well;
    // the attributes above carry the texts as stored.
    const std::string trimmed_code = platform::Trim(code);
    const std::string trimmed_name = platform::Trim(name);
    const std::string trimmed_unit = platform::Trim(unit_of_measure);
    std::string evaluation_code;
    std::string provisional_code;
    // A bid may only name codes that the tender's lists contain, while a control price takes the
    // row's own code on the strength of its flag or supplier. In a tender both attributes stay
    // empty.
    if (job_.IsBid()) {
      evaluation_code = ListedCode(evaluation_list_, trimmed_code, trimmed_name, trimmed_unit);
      if (provisional) provisional_code = ListedCode(provisional_list_, trimmed_code, trimmed_name, trimmed_unit);
    } else if (job_.IsControlPrice()) {
      if (row.Flag("甲评")) evaluation_code = trimmed_code;
      if (provisional) provisional_code = trimmed_code;
    }
    element.SetAttribute(format::kEvaluationCode, evaluation_code);
    element.SetAttribute(format::kProvisionalCode, provisional_code);
    SetBoolean(element, format::kMainMaterial, row.Flag("输出") && !IsLabourMixOrMachine(mark));
    SetBoolean(element, format::kProvisional, provisional);

    if (has_analysis_ && (IsMix(mark) || mark == "机械")) WriteComposition(element, trimmed_code, trimmed_name, mark);
  }

  void WriteComposition(platform::xml::Node element, const std::string& code, const std::string& name,
                        const std::string& mark) {
    // Parts of a machine have their own element only in the new standard; otherwise they are
    // written like the parts of a mix, with the supplier code of the resource they belong to.
    const bool machine_parts = mark == "机械" && job_.new_standard;
    for (const auto& [component, quantity] : analysis_.ComponentsOf(code, name, platform::Trim(mark))) {
      platform::xml::Node detail = element.AddChild(machine_parts ? format::kMachinePart : format::kMixPart);
      detail.SetAttribute(exchange_format::bill::kResourceCode, component);
      if (!machine_parts) SetInteger(detail, exchange_format::bill::kSupplier, supplier_code_);
      // The analysis keeps consumption as text; passing it through a number gives it the same form
      // as the other figures.
      detail.SetAttribute(exchange_format::bill::kConsumption, FloatToStr(LeadingNumber(quantity)));
    }
  }

  const ExportContext& job_;
  UnitContext& unit_;
  platform::xml::Node section_;
  // Both lists stay nullopt outside a bid, and in a bid whose list could not be read.
  std::optional<MaterialList> evaluation_list_;
  std::optional<MaterialList> provisional_list_;
  CompositionAnalysis analysis_;
  bool has_analysis_ = false;
  int supplier_code_ = 0;  // kept by a resource whose 供应方 names neither 甲供 nor 乙供
};

}  // namespace

// Tests by containment in table order, so a Mark holding both 人工 and 机械 gives 1.
int MarkKindCode(std::string_view mark, bool mixes_are_materials) {
  struct Kind {
    std::vector<std::string_view> marks;
    int code;
  };
  static const Kind kKinds[] = {
      {{"人工"}, 1}, {{"材料", "商品砼", "泵商砼"}, 2}, {{"机械"}, 3}, {{"物料"}, 4}, {{"主材"}, 5}, {{"设备"}, 6}, {{"费用"}, 7},
  };
  for (const Kind& kind : kKinds) {
    for (std::string_view part : kind.marks) {
      if (ContainsText(mark, part)) return kind.code;
    }
    // Sits inside the loop so that mixes take the place of materials in that order, ahead of 机械
    // and the kinds after it. "配比" gives 2 with the switch on and 0 with it off.
    if (kind.code == 2 && mixes_are_materials && (ContainsText(mark, "配比") || ContainsText(mark, "普通砼") ||
                                                  ContainsText(mark, "泵送砼")))
      return 2;
  }
  return 0;
}

int ResourceKindCode(std::string_view mark, std::string_view name) {
  // The name is looked at before the Mark: a resource named 折旧费 with Mark 费用 is 3, not 7.
  for (std::string_view part : {"折旧费", "大修理费", "经常修理费", "安拆及场外运输费", "停滞费"}) {
    if (ContainsText(name, part)) return 3;
  }
  return MarkKindCode(mark, true);
}

void WriteResourceSummary(const ExportContext& job, UnitContext& unit, platform::xml::Node section) {
  constexpr std::string_view kResources = "工料机";
  // A unit without the table leaves the section with no rows.
  if (!DbTableExists(unit.WorkDbFile(), kResources)) return;
  platform::db::DataSet rows;
  if (!DbOpenTable(unit.work_db, rows, kResources, "Sort")) return;
  ResourceSummary(job, unit, section).Write(rows, UnitRows(unit, rows, std::string(kResources)));
}

}  // namespace xml_export
