/*
 * Writes one division per fee-standard pass, filled from one of two sources. A bid whose work
 * database has the tender's summary table follows the tender's lines and looks up each one's
 * amount in the host's rows; every other export turns the host's rows themselves into lines. Both
 * sources find the host table through HostTableOf, build a FeeLine and hand it to AppendFeeLine.
 * The unit's fee-table list must be filled beforehand, because a pass's key is resolved through
 * it.
 */
#include "export/fee_summary.h"

#include <optional>

#include "common/db_helpers.h"
#include "common/exchange_format.h"
#include "common/number_forms.h"
#include "common/text_helpers.h"
#include "export/xml_elements.h"
#include "platform/text.h"

namespace xml_export {

namespace {

constexpr std::string_view kTenderTable = "招标_费用汇总";
constexpr std::string_view kSafetyFee = "安全文明施工费";
constexpr std::string_view kSocialInsurance = "社会保险费";

// The host's summary rows of a pass: the whole unit's 费用_专业汇总表, or the fee table of the pass's
// key. None when SpecialtyFeeTables has no line for that key.
struct HostTable {
  // Borrowed from the unit, so a HostTable must not outlive it.
  platform::db::Connection* connection;
  std::string file;
  std::string table;
};

std::optional<HostTable> HostTableOf(UnitContext& unit, const FeeStandardPass& pass) {
  if (pass.whole_unit()) return HostTable{&unit.summary_db, unit.SummaryDbFile(), "费用_专业汇总表"};
  const std::optional<std::string> table = unit.FeeTableOfKey(pass.fee_table_key);
  if (!table) return std::nullopt;
  return HostTable{&unit.work_db, unit.WorkDbFile(), *table};
}

// The base of a host row: its 费用, or for a rate line (系统计算式 with "%") the part of the formula
// before its first "*".
std::string HostRowBase(const UnitRows& row) {
  const std::string formula = row.Text("系统计算式");
  if (!ContainsText(formula, "%")) return FormatRounded(row.Number("费用"), 2);
  return SystemFormulaBase(row, formula);
}

// Numbers are held as finished text, because the sources mix rounded amounts, rendered rates and
// fixed values such as "0" and "100".
struct FeeLine {
  std::string seq;
  std::int32_t category = 0;
  std::string code;
  std::string name;
  std::string basis;  // 计算基础, written only in the new standard
  std::string base;
  std::string rate;
  std::string amount;
  std::string remark;
};

void AppendFeeLine(const ExportContext& job, platform::xml::Node division, const FeeLine& line) {
  namespace format = exchange_format::fee_summary;
  platform::xml::Node element = division.AddChild(format::kLine);
  element.SetAttribute(format::kSeq, line.seq);
  SetInteger(element, format::kCategory, line.category);
  element.SetAttribute(format::kCode, line.code);
  element.SetAttribute(format::kName, line.name);
  if (job.new_standard) element.SetAttribute(format::kBasis, line.basis);
  element.SetAttribute(format::kBase, line.base);
  element.SetAttribute(format::kRate, line.rate);
  element.SetAttribute(format::kAmount, line.amount);
  element.SetAttribute(format::kRemark, line.remark);
}

// ---- Host source --------------------------------------------------------------------------------------

bool LeftOutOfSummary(const UnitContext& unit, const UnitRows& row) {
  // The trimmed group must match exactly, while the output text is only searched. A 措施 row stays
  // only when its output names the safety fee, and a 规费、税金 row is dropped under the general tax
  // method alone.
  const std::string group = platform::Trim(row.Text("清单"));
  const std::string output = row.Text("项目输出");
  if (group == "安防" || group == "系数" || group == "其他") return true;
  if (group == "措施" && !ContainsText(output, kSafetyFee)) return true;
  return ContainsText(output, "规费、税金") && unit.tax_method_suffix == "_一般计税法";
}

class HostDivision {
 public:
  HostDivision(const ExportContext& job, UnitContext& unit, const FeeStandardPass& pass)
      : job_(job), unit_(unit), pass_(pass) {}

  void Write(platform::xml::Node division) {
    const std::optional<HostTable> host = HostTableOf(unit_, pass_);
    // The caller has already added the division, so a key without a table leaves an empty element
    // with its id.
    if (!host) return;
    platform::db::DataSet rows;
    if (!DbOpenTable(*host->connection, rows, host->table, "Sort")) return;
    const UnitRows row(unit_, rows, host->table);
    // Sort order matters beyond the sequence numbers: a line can share the 社会保险费 base only if it
    // comes after that line.
    for (rows.first(); !rows.eof(); rows.next()) {
      if (!LeftOutOfSummary(unit_, row)) AppendFeeLine(job_, division, LineOf(row));
    }
  }

 private:
  FeeLine LineOf(const UnitRows& row) {
    const std::string output = row.Text("项目输出");
    // Text before the first "=", so "A=B" gives "A"; without one, find returns npos and substr
    // keeps the whole text.
    const std::string line_name = output.substr(0, output.find('='));
    const FeeLineStandard standard = FeeCodeStandardName(job_, unit_, platform::Trim(line_name));
    const std::string basis = row.Text("计算基础");
    const std::string amount = FormatRounded(row.Number("费用"), 2);

    FeeLine line;
    // Advanced only for rows that are kept, so the numbers run 1, 2, 3 without gaps within a
    // division.
    line.seq = std::to_string(++counter_);
    line.category = standard.category;
    line.code = standard.code.empty() ? platform::Trim(row.Rendered("顺号")) : standard.code;
    // FeeCodeStandardName already falls back to the name it was given, so the full output text is
    // used only when the part before "=" is blank.
    line.name = standard.name.empty() ? platform::Trim(output) : standard.name;
    // Must precede BaseOf, which compares the current row's basis with the held one.
    if (ContainsText(line_name, kSocialInsurance)) held_basis_ = basis;
    if (job_.new_standard) line.basis = TranslateFeeVariable(job_, unit_, basis.empty() ? output : basis);
    line.base = BaseOf(row, line_name, basis, amount);
    // A tender shows base and amount as 0 but keeps the rate worked out below.
    if (line.base.empty() || job_.IsTender()) line.base = "0";

    std::string rate = "100";
    // The two cases excluded here are those in which BaseOf returns the amount itself, so a rate
    // of 100 keeps base times rate equal to the amount.
    if (!pass_.whole_unit() && !SafetyFeeAtItsAmount(unit_, line_name)) {
      rate = row.Rendered("费率");
      ReplaceAll(rate, "%", "");
      if (rate.empty()) rate = "100";
    }
    line.rate = rate;
    line.amount = job_.IsTender() ? "0" : amount;
    line.remark = pass_.whole_unit() ? "" : basis;
    return line;
  }

  // The base of a fee standard's line; lines that only carry an amount and a rate get amount / rate, and
  // those sharing the 社会保险费 line's basis get exactly its base.
  std::string BaseOf(const UnitRows& row, const std::string& line_name, const std::string& basis,
                     const std::string& amount) {
    if (pass_.whole_unit()) return amount;
    if (SafetyFeeAtItsAmount(unit_, line_name)) return amount;
    std::string base = HostRowBase(row);
    const std::string rate = row.Text("费率");
    // A base that differs from the amount came from the rate formula and stands. An equal one
    // means the row gave no separate base, and without a rate there is nothing to divide by.
    if (base != amount || platform::Trim(rate).empty()) return base;
    if (!held_base_.empty() && platform::Trim(held_basis_) == platform::Trim(basis)) {
      base = held_base_;
    } else {
      // The brackets keep the rate text together as one divisor: a fee of 90 at 9% becomes
      // "90/(9%)", which is 1000 with the percent sign read as hundredths.
      const std::string formula = row.Rendered("费用") + "/(" + rate + ")";
      base = FormatRounded(EvaluateFormula(row, formula), 2);
    }
    // Stored for the later rows of this division, which then repeat this figure instead of
    // dividing again and differing by rounding.
    if (ContainsText(line_name, kSocialInsurance)) held_base_ = base;
    return base;
  }

  const ExportContext& job_;
  UnitContext& unit_;
  const FeeStandardPass& pass_;
  int counter_ = 0;
  std::string held_base_;   // the 社会保险费 line's derived base, for the lines sharing its basis
  std::string held_basis_;  // that line's 计算基础
};

// ---- Tender source ------------------------------------------------------------------------------------

class TenderDivision {
 public:
  TenderDivision(const ExportContext& job, UnitContext& unit, const FeeStandardPass& pass)
      : job_(job), unit_(unit), pass_(pass), host_(HostTableOf(unit, pass)) {}

  void Write(platform::db::DataSet& tender_rows, platform::xml::Node division) {
    const UnitRows row(unit_, tender_rows, std::string(kTenderTable));
    // The same data set serves every division in turn, so it is rewound here for each pass.
    for (tender_rows.first(); !tender_rows.eof(); tender_rows.next()) {
      if (BelongsToDivision(row.Text("专业取费"))) AppendFeeLine(job_, division, LineOf(row));
    }
  }

 private:
  bool BelongsToDivision(std::string_view fee_table) const {
    // A pass without a key owner takes the rows marked with the whole-unit key; otherwise the row
    // must name the owner's fee standard.
    if (!pass_.key_owner) return platform::Trim(fee_table) == kWholeUnitKey;
    return NamesFeeStandard(job_, *pass_.key_owner, fee_table);
  }

  FeeLine LineOf(const UnitRows& tender) {
    const std::string name = tender.Text("费用名称");
    FeeLine line;
    line.seq = platform::Trim(tender.Rendered("序号"));
    line.category = LeadingInteger32(tender.Rendered("费用类别"));
    line.code = platform::Trim(tender.Rendered("费用代码"));
    line.name = platform::Trim(name);
    if (job_.new_standard) {
      const std::string basis = tender.Has("计算基础") ? platform::Trim(tender.Text("计算基础")) : std::string();
      line.basis = TranslateFeeVariable(job_, unit_, basis.empty() ? name : basis);
    }

    // These defaults describe a tender line with no host row. In a fee standard's division it ends
    // with base "100", amount "0" and the tender's own rate.
    std::optional<std::string> base;
    std::string amount = "0";
    std::optional<double> rate;
    FirstRow host;
    if (FindHostRow(name, host)) {
      base = HostRowBase(*host.row);
      amount = FormatRounded(host.row->Number("费用"), 2);
      if (!pass_.whole_unit()) {
        std::string rate_text = host.row->Rendered("费率");
        ReplaceAll(rate_text, "%", "");
        const double value = LeadingNumber(rate_text);
        // "9%" has become "9" and gives 9; an empty or zero rate counts as 100.
        rate = value == 0.0 ? 100.0 : value;
      }
    }
    // Overrides whatever the host row gave, so base and amount are the same text at 100 percent.
    if (pass_.whole_unit() || SafetyFeeAtItsAmount(unit_, name)) {
      base = amount;
      rate = 100.0;
    }
    line.base = base.value_or("100");
    // Has to come last: for a zero amount the tender's rate replaces even the 100 set just above.
    // The test is numeric, so "0.00" counts as zero too.
    if (LeadingNumber(amount) == 0.0) rate = tender.Number("费率");
    line.rate = FloatToStr(rate.value_or(0.0));
    line.amount = amount;
    line.remark = platform::Trim(tender.Text("备注"));
    return line;
  }

  // The host row that answers a tender line: the safety fee and the provisional sum within a line are
  // found by the text after the line's "：", the others by their whole name.
  bool FindHostRow(const std::string& name, FirstRow& found) {
    if (!host_) return false;
    // The provisional sum is recognised with either the half-width or the full-width colon.
    if (ContainsText(name, kSafetyFee) || ContainsText(name, "其中:暂估价") || ContainsText(name, "其中：暂估价")) {
      constexpr std::string_view kColon = "：";
      const auto colon = name.find(kColon);
      std::string search = colon == std::string::npos ? name : name.substr(colon + kColon.size());
      // Splitting at the full-width colon removes it, so "其中：暂估价" is searched as ":暂估价" and the
      // host text must have a half-width colon before the words.
      if (ContainsText(search, "暂估价")) search = ":" + search;
      return FindFirstRow(unit_, *host_->connection, host_->file, host_->table,
                          "instr(" + SqlTrimmed("项目输出") + ", ?) > 0", {search}, found);
    }
    const std::string wanted = pass_.whole_unit() ? name : platform::Trim(name);
    return FindFirstRow(unit_, *host_->connection, host_->file, host_->table, SqlTrimmed("项目输出") + " = ?",
                        {wanted}, found);
  }

  const ExportContext& job_;
  UnitContext& unit_;
  const FeeStandardPass& pass_;
  const std::optional<HostTable> host_;
};

}  // namespace

// Makes three lookups under the same name, of which only the code depends on the tax method. A
// blank standard name is replaced by the name asked for, while a missing code stays empty for the
// caller to fill.
FeeLineStandard FeeCodeStandardName(const ExportContext& job, const UnitContext& unit, std::string_view name) {
  FeeLineStandard standard;
  standard.category = LeadingInteger32(job.mapping.Read("费用对照及使用要求表", name));
  standard.code = job.mapping.Read("费用代号" + unit.tax_method_suffix, name);
  standard.name = job.mapping.Read("费用标准名称", name);
  if (platform::Trim(standard.name).empty()) standard.name = std::string(name);
  return standard;
}

void WriteFeeSummary(const ExportContext& job, UnitContext& unit, platform::xml::Node section) {
  const bool tender_lines = job.IsBid() && DbTableExists(unit.WorkDbFile(), kTenderTable);
  platform::db::DataSet tender_rows;
  // A tender table that exists but cannot be opened ends the section before any division is added;
  // it does not fall back to the host's rows.
  if (tender_lines && !DbOpenTable(unit.work_db, tender_rows, kTenderTable, "Sort")) return;
  for (const FeeStandardPass& pass : FeeStandardPasses(unit)) {
    platform::xml::Node division = section.AddChild(exchange_format::fee_summary::kGroup);
    // Uses the id attribute of the fee-standard rows, which ties the division to its standard.
    SetInteger(division, exchange_format::fee_standard::kId, pass.id);
    if (tender_lines) {
      TenderDivision(job, unit, pass).Write(tender_rows, division);
    } else {
      // A new object for each pass, so the line counter and the held social-insurance base start
      // afresh and never carry over between fee standards.
      HostDivision(job, unit, pass).Write(division);
    }
  }
}

}  // namespace xml_export
