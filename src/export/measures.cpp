/*
 * Writes a unit's measures pass by pass, with a unit-price part followed by a lump-sum part. For
 * the unit prices the bill table is searched for its row 单价措施项目, and UnitPriceWalk goes on from
 * that cursor position, carrying the current fee table and group element from row to row. For the
 * lump sums one of three tables is chosen by pass and job; HostMeasures or TenderMeasures turns
 * its rows into MeasureRow texts, which AppendMeasure writes. A UnitRows object reads the row its
 * data set stands on, so values must be taken before the cursor moves.
 */
#include "export/measures.h"

#include <optional>
#include <string>

#include "common/db_helpers.h"
#include "common/exchange_format.h"
#include "common/number_forms.h"
#include "common/text_helpers.h"
#include "export/bill_items.h"
#include "export/xml_elements.h"
#include "platform/text.h"

namespace xml_export {

namespace {

namespace measures = exchange_format::measures;

constexpr std::string_view kBillTable = "预算_分部和措施表";
constexpr std::string_view kTenderMeasures = "招标_总价措施";
constexpr std::string_view kFeeTableMeasures = "费用_总价措施表专业";

// ---- Unit-price measures ------------------------------------------------------------------------------

class UnitPriceWalk {
 public:
  UnitPriceWalk(const ExportContext& job, UnitContext& unit, platform::xml::Node part, const FeeStandardPass& pass)
      : job_(job), unit_(unit), part_(part), pass_(pass), items_(job, unit) {}

  // Starts at the row the cursor stands on and does not rewind, as the caller has already moved it
  // to 单价措施项目. The sort order must be kept, because a 段 row sets the fee table and a 部 row the
  // parent element for the rows after it. When the item writer cannot be opened, the part stays
  // empty.
  void Write(platform::db::DataSet& rows, const UnitRows& row) {
    if (!items_.Open()) return;
    for (; !rows.eof(); rows.next()) {
      const std::string mark = row.Text("Mark");
      if (mark == "段") {
        fee_table_ = platform::Trim(row.Text("名称"));
      } else if (mark == "部") {
        Group(row);
      } else if (mark == "项") {
        Item(row);
      } else if (mark == "定额" && !row.Text("编号").empty()) {
        items_.WriteQuota(row);
      }
    }
  }

 private:
  // A fee table that no fee standard of the unit names counts as the default one; a fee-standard pass
  // takes only the rows of its own fee table.
  bool OutsidePass() {
    bool named = false;
    for (const FeeStandardLine& line : unit_.fee_standards) named = named || NamesFeeStandard(job_, line, fee_table_);
    // The default is stored in fee_table_ itself, so it also holds for the rows that follow until
    // the next 段 row.
    if (!named) fee_table_ = unit_.default_specialty_fee_table;
    // whole_unit() is tested first because fee_standard is dereferenced only for a fee-standard
    // pass; the whole-unit pass takes the rows of all fee tables.
    return !pass_.whole_unit() && !NamesFeeStandard(job_, *pass_.fee_standard, fee_table_);
  }

  void Group(const UnitRows& row) {
    group_ = {};  // the items of a group left out go directly under 技术措施部分
    if (OutsidePass()) return;
    const double amount = row.Number("综合合价");
    // A group without an amount is kept only in a bid that does not skip zero measures. When the
    // group is dropped its items still reach Item, which then falls back to part_.
    if (amount == 0.0 && (!job_.IsBid() || job_.skip_zero_measures)) return;
    const std::string total = row.Rendered("综合合价");
    group_ = part_.AddChild(measures::kItemGroup);
    group_.SetAttribute(measures::kSeq, row.Text("编号"));
    group_.SetAttribute(measures::kName, row.Text("名称"));
    group_.SetAttribute(measures::kUnit, ExchangeUnit(job_, row.Text("单位")));
    group_.SetAttribute(measures::kFeeCode, "");
    group_.SetAttribute(measures::kBase, "");
    group_.SetAttribute(measures::kRate, "0");
    group_.SetAttribute(measures::kAmount, job_.IsTender() || total.empty() ? "0" : total);
    group_.SetAttribute(measures::kRemark, "");
  }

  void Item(const UnitRows& row) {
    if (row.Text("编号").empty() || items_.LeavesOut(row) || OutsidePass()) {
      // The 定额 rows after a left-out item still reach WriteQuota, so the writer must drop its
      // current item here.
      items_.ForgetItem();
      return;
    }
    items_.WriteItem(group_ ? group_ : part_, row, pass_.id);
  }

  const ExportContext& job_;
  UnitContext& unit_;
  platform::xml::Node part_;
  const FeeStandardPass& pass_;
  BillItemWriter items_;
  std::string fee_table_;
  platform::xml::Node group_;  // the group the next items go into; none after a group left out
};

// ---- Total-price measures -----------------------------------------------------------------------------


// The base of a host row: 费用, or for a rate formula the part before its first "*" evaluated.
std::string FormulaBase(const UnitRows& row) {
  const std::string formula = row.Text("系统计算式");
  if (!ContainsText(formula, "%")) return FormatRounded(row.Number("费用"), 2);
  return SystemFormulaBase(row, formula);
}

std::string WithoutPercent(std::string text) {
  ReplaceAll(text, "%", "");
  return text;
}

// One lump-sum element as finished text, filled by both HostMeasures and TenderMeasures. An empty
// base or amount is allowed, as AppendMeasure writes it as 0; an empty rate is not replaced there,
// so the sources settle it themselves.
struct MeasureRow {
  std::string seq;
  std::string name;
  std::string unit;
  std::string fee_code;
  std::string base;
  std::string basis;  // 计算基础, written only in the new standard
  std::string rate;
  std::string amount;
  std::string category;
  std::string remark;
};

void AppendMeasure(const ExportContext& job, platform::xml::Node part, const MeasureRow& measure) {
  platform::xml::Node element = part.AddChild(measures::kLumpSum);
  element.SetAttribute(measures::kSeq, measure.seq);
  element.SetAttribute(measures::kName, measure.name);
  element.SetAttribute(measures::kUnit, measure.unit);
  element.SetAttribute(measures::kFeeCode, measure.fee_code);
  element.SetAttribute(measures::kBase, job.IsTender() || measure.base.empty() ? "0" : measure.base);
  if (job.new_standard) element.SetAttribute(measures::kBasis, measure.basis);
  element.SetAttribute(measures::kRate, measure.rate);
  element.SetAttribute(measures::kAmount, job.IsTender() || measure.amount.empty() ? "0" : measure.amount);
  element.SetAttribute(measures::kCategory, measure.category);
  element.SetAttribute(measures::kRemark, measure.remark);
}

// The host's rows of the whole unit (费用_总价措施表) or of one fee table (费用_总价措施表专业).
class HostMeasures {
 public:
  HostMeasures(const ExportContext& job, UnitContext& unit, platform::xml::Node part, bool whole_unit)
      : job_(job), unit_(unit), part_(part), whole_unit_(whole_unit),
        fee_code_prefix_(job.mapping.Read("费用代号" + unit.tax_method_suffix, "其他措施")) {}

  void Write(platform::db::DataSet& rows, const UnitRows& row) {
    for (rows.first(); !rows.eof(); rows.next()) {
      // A row with neither name nor number is dropped in a fee-table pass, while the whole-unit
      // pass leaves it to the amount test. Both filters run before MeasureOf, which advances the
      // counters, so left-out rows leave no gap in the fee codes.
      if (!whole_unit_ && platform::Trim(row.Text("项目输出")).empty() && platform::Trim(row.Text("编号")).empty())
        continue;
      if (row.Number("费用") == 0.0 && !(job_.IsBid() && !job_.skip_zero_measures)) continue;
      AppendMeasure(job_, part_, MeasureOf(row));
    }
  }

 private:
  MeasureRow MeasureOf(const UnitRows& row) {
    const std::string output = row.Text("项目输出");
    const std::string name = platform::Trim(output);
    const std::string basis = row.Has("计算基础") ? row.Text("计算基础") : std::string();
    MeasureRow measure;
    measure.seq = platform::Trim(row.Text("编号"));
    // The counter moves only for rows without 编号: if the second and fourth row have none, they get
    // 1 and 2.
    if (measure.seq.empty()) measure.seq = std::to_string(++unnumbered_);
    // Only the written name changes; the rate rules and the category look-up below still use the
    // host's name.
    measure.name = name == "脚手架工程费" ? "脚手架搭拆费" : name;
    measure.unit = "项";
    measure.fee_code = fee_code_prefix_ + std::to_string(++written_);
    measure.basis = TranslateFeeVariable(job_, unit_, basis.empty() ? output : basis);
    measure.amount = FormatRounded(row.Number("费用"), 2);
    if (whole_unit_) {
      measure.base = measure.amount;
      measure.rate = "100";
    } else {
      FeeTableBaseAndRate(row, name, measure);
    }
    measure.category = std::to_string(LeadingInteger32(job_.mapping.Read("措施项目费用类别", name)));
    // The remark is the row's 计算基础 whatever the standard: a table without it ends the export here.
    measure.remark = row.Text("计算基础");
    return measure;
  }

  // Later assignments override earlier ones: first the base from the formula, then the special
  // cases that take 费用 itself as base. A safety fee charged at its amount and 暗室施工增加费 under 安装2015
  // set base and rate together, so a 费用 of 300 is written as 300 at 100. For other 暗室施工 rows the
  // base changes only when the rate is blank or 100. A rate still blank at the end becomes 100.
  void FeeTableBaseAndRate(const UnitRows& row, const std::string& name, MeasureRow& measure) const {
    const std::string rate_text = row.Rendered("费率");
    const bool install_darkroom = unit_.quota_rule_name == "安装2015" && name == "暗室施工增加费";
    measure.base = FormulaBase(row);
    if (ContainsText(row.Text("项目输出"), "暗室施工") && (rate_text.empty() || rate_text == "100"))
      measure.base = row.Rendered("费用");
    if (SafetyFeeAtItsAmount(unit_, name) || install_darkroom) measure.base = row.Rendered("费用");
    measure.rate = WithoutPercent(rate_text);
    if (SafetyFeeAtItsAmount(unit_, name) || install_darkroom) measure.rate = "100";
    if (measure.rate.empty()) measure.rate = "100";
  }

  const ExportContext& job_;
  UnitContext& unit_;
  platform::xml::Node part_;
  const bool whole_unit_;
  const std::string fee_code_prefix_;
  int unnumbered_ = 0;  // rows without 编号 numbered so far
  int written_ = 0;     // rows written so far
};

// The tender's rows of a fee-standard pass with the bid's amounts from 费用_总价措施表专业.
class TenderMeasures {
 public:
  // Needs a pass with a fee standard, since Write dereferences it in its first filter;
  // WriteTotalPriceMeasures sends whole-unit passes to HostMeasures instead.
  TenderMeasures(const ExportContext& job, UnitContext& unit, platform::xml::Node part, const FeeStandardPass& pass)
      : job_(job), unit_(unit), part_(part), pass_(pass) {}

  void Write(platform::db::DataSet& rows, const UnitRows& row) {
    for (rows.first(); !rows.eof(); rows.next()) {
      if (!NamesFeeStandard(job_, *pass_.fee_standard, row.Text("专业取费"))) continue;
      const std::string name = row.Text("名称");
      FirstRow bid;
      const bool matched = FindFirstRow(
          unit_, unit_.summary_db, unit_.SummaryDbFile(), std::string(kFeeTableMeasures),
          SqlTrimmed("项目输出") + R"( = ? AND "清单" = '措施' AND "取费信息" = ?)", {name, pass_.fee_table_key}, bid);
      // A tender row without a matching bid row counts as 0: it is dropped when zero measures are
      // skipped, otherwise MeasureOf gets a null bid and leaves base and amount at 0 or empty.
      const double amount = matched ? bid.row->Number("费用") : 0.0;
      if (job_.skip_zero_measures && amount == 0.0) continue;
      AppendMeasure(job_, part_, MeasureOf(row, name, matched ? &*bid.row : nullptr));
    }
  }

 private:
  MeasureRow MeasureOf(const UnitRows& tender, const std::string& name, const UnitRows* bid) const {
    MeasureRow measure;
    measure.seq = platform::Trim(tender.Rendered("序号"));
    measure.name = platform::Trim(name);
    measure.unit = platform::Trim(tender.Text("单位"));
    measure.fee_code = platform::Trim(tender.Rendered("费用代号"));
    if (job_.new_standard) {
      measure.basis = tender.Has("计算基础") ? platform::Trim(tender.Text("计算基础")) : std::string();
      if (measure.basis.empty()) measure.basis = TranslateFeeVariable(job_, unit_, name);
    }

    double rate = 0.0;
    if (bid) {
      measure.base = FormulaBase(*bid);
      measure.amount = FormatRounded(bid->Number("费用"), 2);
      rate = LeadingNumber(WithoutPercent(bid->Rendered("费率")));
      if (rate == 0.0) rate = 100.0;
    }
    // The texts are compared as numbers, so 1200 and 1200.00 count as equal. Without a bid row
    // both are empty and equal, which gives such a row the rate 100 too.
    if (LeadingNumber(measure.base) == LeadingNumber(measure.amount)) rate = 100.0;
    // Must follow the rate steps above: with base 5000, amount 300 and a blank rate, the rate has
    // become 100 by now and the base is brought to 300.
    if (ContainsText(name, "暗室施工") && rate == 100.0) measure.base = measure.amount;
    const bool safety_fee = SafetyFeeAtItsAmount(unit_, name);
    if (safety_fee) measure.base = measure.amount;
    const bool install_darkroom = unit_.quota_rule_name == "安装2015" && ContainsText(name, "暗室施工");
    if (install_darkroom) measure.base = bid ? bid->Rendered("费用") : std::string();
    measure.rate = safety_fee || install_darkroom ? "100" : FloatToStr(rate);

    const std::string category = tender.Rendered("费用类别");
    measure.category = category.empty() ? "0" : category;
    measure.remark = platform::Trim(tender.Text("备注"));
    return measure;
  }

  const ExportContext& job_;
  UnitContext& unit_;
  platform::xml::Node part_;
  const FeeStandardPass& pass_;
};

}  // namespace

void WriteUnitPriceMeasures(const ExportContext& job, UnitContext& unit, platform::xml::Node pass_element,
                            const FeeStandardPass& pass) {
  platform::xml::Node part = pass_element.AddChild(measures::kUnitPricePart);
  platform::db::DataSet* rows = unit.SummaryTableInSortOrder(kBillTable);
  if (!rows) return;
  const UnitRows row(unit, *rows, std::string(kBillTable));
  // The data set is not opened here and may stand anywhere, so it is rewound first. The break
  // leaves the cursor on the found row, where UnitPriceWalk begins; a rewind in between would
  // bring the rows before it into the measures.
  for (rows->first(); !rows->eof(); rows->next()) {
    if (row.Text("名称") == "单价措施项目") break;
  }
  if (rows->eof()) return;
  UnitPriceWalk(job, unit, part, pass).Write(*rows, row);
}

void WriteTotalPriceMeasures(const ExportContext& job, UnitContext& unit, platform::xml::Node pass_element,
                             const FeeStandardPass& pass) {
  platform::xml::Node part = pass_element.AddChild(measures::kLumpSumPart);
  platform::db::DataSet rows;
  // Tested before the tender table, so the whole-unit pass takes the host's table even in a bid
  // with tender rows.
  if (pass.whole_unit()) {
    constexpr std::string_view kTable = "费用_总价措施表";
    if (!DbOpenTable(unit.summary_db, rows, kTable, "Sort")) return;
    OpenUnitQuery(unit, unit.summary_db, rows, kTable,
                  R"(SELECT * FROM "费用_总价措施表" WHERE "清单" = '措施' ORDER BY "Sort")");
    HostMeasures(job, unit, part, true).Write(rows, UnitRows(unit, rows, std::string(kTable)));
  } else if (job.IsBid() && DbTableExists(unit.WorkDbFile(), kTenderMeasures)) {
    if (!DbOpenTable(unit.work_db, rows, kTenderMeasures, "Sort")) return;
    TenderMeasures(job, unit, part, pass).Write(rows, UnitRows(unit, rows, std::string(kTenderMeasures)));
  } else {
    if (!DbOpenTable(unit.summary_db, rows, kFeeTableMeasures, "Sort")) return;
    OpenUnitQuery(unit, unit.summary_db, rows, kFeeTableMeasures,
                  R"(SELECT * FROM "费用_总价措施表专业" WHERE "清单" = '措施' AND "取费信息" = ? ORDER BY "Sort")",
                  {pass.fee_table_key});
    HostMeasures(job, unit, part, false).Write(rows, UnitRows(unit, rows, std::string(kFeeTableMeasures)));
  }
}

void WriteMeasureSection(const ExportContext& job, UnitContext& unit, platform::xml::Node section) {
  for (const FeeStandardPass& pass : FeeStandardPasses(unit)) {
    platform::xml::Node element = section.AddChild(measures::kGroup);
    SetInteger(element, exchange_format::fee_standard::kId, pass.id);
    WriteUnitPriceMeasures(job, unit, element, pass);
    WriteTotalPriceMeasures(job, unit, element, pass);
  }
}

}  // namespace xml_export
