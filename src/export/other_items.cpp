/*
 * Writes the other items of a unit pass by pass from one of two sources, chosen once for the whole
 * section. HostPass reads the host's fee table, numbers the rows itself and nests the detail lists
 * under the matching top rows. TenderPass keeps the tender's numbering, rebuilds the nesting from
 * its dots, and decides row by row whether the tender's or the bid's amounts count. Both hand
 * OtherItem texts to AppendOtherItem, whose returned element can become the parent of deeper rows.
 * The detail lists are opened once and shared by the passes, so each walk over them starts with a
 * rewind.
 */
#include "export/other_items.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "common/db_helpers.h"
#include "common/exchange_format.h"
#include "common/number_forms.h"
#include "common/text_helpers.h"
#include "export/xml_elements.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace xml_export {

namespace {

constexpr std::string_view kAttendanceGroup = "总承包服务费";

std::string WithoutDots(std::string text) {
  ReplaceAll(text, ".", "");
  return text;
}

// The three detail lists of the host source, and what tells them apart.
enum class DetailList { kProvisionalSums, kSpecialistWorks, kAttendance };

struct DetailTable {
  std::string_view table;
  std::string_view top_row_name;  // the top-level row under which the list is nested
  DetailList list;
};

// The position links an entry to its opened data set: WriteOtherSection opens lists[i] from entry
// i, and WriteTopRow pairs them again by the same index.
constexpr DetailTable kDetailTables[] = {
    {"其他_暂列表", "暂列金额", DetailList::kProvisionalSums},
    {"其他_专业表", "专业工程暂估价", DetailList::kSpecialistWorks},
    {"其他_承包表", "总承包服务费", DetailList::kAttendance},
};

// The attributes of one 其他项目明细 in their written order.
struct OtherItem {
  std::string seq;
  std::string name;
  std::string fee_code;
  std::string unit;
  std::string basis;  // 计算基础, written only in the new standard
  std::string base;
  std::string rate;
  std::string amount;
  std::string remark;
  std::string category;
};

// Writes the texts as they are, so the callers put 0 into an empty base, rate or amount
// beforehand.
platform::xml::Node AppendOtherItem(const ExportContext& job, platform::xml::Node parent, const OtherItem& item) {
  namespace format = exchange_format::other_items;
  platform::xml::Node element = parent.AddChild(format::kLine);
  element.SetAttribute(format::kSeq, item.seq);
  element.SetAttribute(format::kName, item.name);
  element.SetAttribute(format::kFeeCode, item.fee_code);
  element.SetAttribute(format::kUnit, item.unit);
  if (job.new_standard) element.SetAttribute(format::kBasis, item.basis);
  element.SetAttribute(format::kBase, item.base);
  element.SetAttribute(format::kRate, item.rate);
  element.SetAttribute(format::kAmount, item.amount);
  element.SetAttribute(format::kRemark, item.remark);
  element.SetAttribute(format::kCategory, item.category);
  return element;
}

// ---- Host source --------------------------------------------------------------------------------------

// What one pass of the host source carries from row to row.
class HostPass {
 public:
  HostPass(const ExportContext& job, UnitContext& unit, const FeeStandardPass& pass, platform::xml::Node element,
           std::vector<platform::db::DataSet>& lists)
      : job_(job), unit_(unit), pass_(pass), element_(element), lists_(lists),
        fee_code_prefix_(job.mapping.Read("费用代号" + unit.tax_method_suffix, "其他项目")) {}

  void Write() {
    platform::db::DataSet rows;
    if (!OpenTopRows(rows)) return;
    const UnitRows row(unit_, rows, std::string(TopTable()));
    for (rows.first(); !rows.eof(); rows.next()) {
      const std::string stored = row.Text("项目输出");
      const std::string name = platform::Trim(stored);
      if (name == "机械台班停滞费" || name == "停工窝工人工补贴") continue;
      // The 暂估价 row is dropped only from the whole-unit table and only in the new standard. Like
      // the two names above it is dropped before WriteTopRow counts, so the numbering has no gap.
      if (stored == "暂估价" && pass_.id == 0 && job_.new_standard) continue;
      WriteTopRow(row, stored, name);
    }
  }

 private:
  // Goes by the ID, not by whole_unit(), so a fee standard whose ID is 0 also reads the table of
  // the whole unit.
  std::string_view TopTable() const { return pass_.id == 0 ? "费用_其他项目表" : "费用_其他项目表专业"; }

  // The top-level rows of the pass; false when the host's table is missing ("打开库出错").
  bool OpenTopRows(platform::db::DataSet& rows) {
    const std::string table(TopTable());
    if (!DbTableExists(unit_.SummaryDbFile(), table)) {
      DbOpenFailed("打开库出错", unit_.SummaryDbFile(), table);
      return false;
    }
    std::string sql = "SELECT * FROM " + platform::db::QuoteIdentifier(table) +
                      R"( WHERE "清单" = '其他' AND "Mark" = '项')";
    std::vector<platform::db::Value> values;
    if (pass_.id != 0) {
      sql += R"( AND "取费信息" = ?)";
      values.emplace_back(pass_.fee_table_key);
    }
    OpenUnitQuery(unit_, unit_.summary_db, rows, table, sql + R"( ORDER BY "Sort")", std::move(values));
    return true;
  }

  void WriteTopRow(const UnitRows& row, const std::string& stored, const std::string& name) {
    OtherItem item;
    item.seq = std::to_string(++counter_);
    item.name = name;
    item.fee_code = fee_code_prefix_ + WithoutDots(item.seq);
    item.unit = "项";
    if (job_.new_standard) item.basis = TranslateFeeVariable(job_, unit_, stored);
    // In a tender the amounts are 0 except for these two, whose sums stand. The base is 费用 itself
    // at 100 percent, so base and amount are equal.
    const bool keeps_amount_in_tender = ContainsText(name, "专业工程暂估价") || ContainsText(name, "暂列金额");
    item.base = job_.IsTender() && !keeps_amount_in_tender ? "0" : row.Rendered("费用");
    if (item.base.empty()) item.base = "0";
    item.rate = "100";
    item.amount = item.base;
    item.category = job_.mapping.Read("其他项目费用类别", stored, "0");
    platform::xml::Node top = AppendOtherItem(job_, element_, item);
    for (std::size_t i = 0; i < std::size(kDetailTables); ++i) {
      if (ContainsText(name, kDetailTables[i].top_row_name)) WriteDetails(kDetailTables[i], lists_[i], top, item.seq);
    }
  }

  // The rows of one 其他_ list under a top-level row, as far as they belong to the default fee table.
  void WriteDetails(const DetailTable& list, platform::db::DataSet& rows, platform::xml::Node top,
                    const std::string& top_seq) {
    const UnitRows row(unit_, rows, std::string(list.table));
    const bool attendance = list.list == DetailList::kAttendance;
    int written = 0;      // rows (in 其他_承包表: "项" rows) written in this walk
    int under_group = 0;  // 其他_承包表: rows written since the last "项" row (or since the start)
    platform::xml::Node last_one_dot;
    for (rows.first(); !rows.eof(); rows.next()) {
      const std::string mark = row.Text("Mark");
      if (job_.IsTender() && row.Text("编号").empty() && row.Text("名称").empty()) continue;
      if (mark == "段") {
        current_section_ = row.Text("取费信息");
        continue;
      }
      // Together these tests let a row through only in a pass whose fee table is the unit's
      // default. While no 段 row has set a section, current_section_ takes the pass's own key;
      // after one, a section of another fee table is skipped. What remains equals the pass's key
      // and is then compared with the default.
      if (!current_section_.empty() && current_section_ != pass_.fee_table_key) continue;
      if (mark == "合计" || (!attendance && mark == "项")) continue;
      if (current_section_.empty()) current_section_ = pass_.fee_table_key;
      if (platform::Trim(current_section_) != platform::Trim(unit_.default_specialty_fee_table)) continue;

      const bool group_row = attendance && mark == "项";
      std::string seq;
      // Under top row 3, an 项 row of 其他_承包表 gets 3.1 and the rows after it 3.1.1 and 3.1.2, until
      // the next 项 row gets 3.2 and restarts the last number. The other two lists, and an 其他_承包表
      // without 项 rows, count 3.1, 3.2 and so on.
      if (!attendance || group_row) {
        seq = top_seq + "." + std::to_string(++written);
        under_group = 0;
      } else if (written > 0) {
        seq = top_seq + "." + std::to_string(written) + "." + std::to_string(++under_group);
      } else {
        seq = top_seq + "." + std::to_string(++under_group);
      }
      OtherItem item;
      item.seq = seq;
      item.name = platform::Trim(row.Text("名称"));
      item.fee_code = fee_code_prefix_ + WithoutDots(seq);
      item.unit = group_row ? "项" : "元";
      // A row of 其他_承包表 is written as unit price and quantity, with 数量 in the rate attribute; the
      // other lists give the total at 100 percent.
      item.base = FormatRounded(row.Number(attendance ? "综合单价" : "综合合价"), 2);
      if (attendance) {
        item.rate = row.Rendered("数量");
        if (item.rate.empty()) item.rate = "0";
      } else {
        item.rate = "100";
      }
      item.amount = attendance && job_.IsTender() ? "0" : FormatRounded(row.Number("综合合价"), 2);
      item.remark = row.Rendered("备注");
      item.category = list.list == DetailList::kProvisionalSums   ? "2"
                      : list.list == DetailList::kSpecialistWorks ? "6"
                      : group_row                                 ? "8"
                                                                  : "0";
      // top_seq has no dot, so two dots mean a row inside a group: 3.1.2 goes under the element of
      // 3.1. last_one_dot is local to the walk, so a group never receives rows of another list.
      const bool two_dots = CountOccurrences(seq, ".") == 2;
      platform::xml::Node element = AppendOtherItem(job_, two_dots && last_one_dot ? last_one_dot : top, item);
      if (!two_dots) last_one_dot = element;
    }
  }

  const ExportContext& job_;
  UnitContext& unit_;
  const FeeStandardPass& pass_;
  platform::xml::Node element_;
  std::vector<platform::db::DataSet>& lists_;
  const std::string fee_code_prefix_;
  int counter_ = 0;
  std::string current_section_;  // the fee table of the last 段 row, carried through the pass
};

// ---- Tender source ------------------------------------------------------------------------------------

class TenderPass {
 public:
  TenderPass(const ExportContext& job, UnitContext& unit, platform::xml::Node element, const FeeStandardPass& pass)
      : job_(job), unit_(unit), element_(element), pass_(pass),
        fee_table_key_(WholeUnit() ? std::string(kWholeUnitKey) : pass.fee_table_key) {}

  void Write() {
    constexpr std::string_view kTable = "招标_其他项目";
    platform::db::DataSet rows;
    if (!DbOpenTable(unit_.work_db, rows, kTable, "Sort")) return;
    const UnitRows row(unit_, rows, std::string(kTable));
    // Each level keeps the last row written at it; a row goes under the last row one level up, or the
    // nearest shallower one when that level has none.
    std::vector<platform::xml::Node> levels = {element_};
    for (rows.first(); !rows.eof(); rows.next()) {
      if (!BelongsToPass(row.Text("专业取费"))) continue;
      const std::string seq = row.Rendered("序号");
      const std::size_t depth =
          std::min<std::size_t>({static_cast<std::size_t>(CountOccurrences(seq, ".")), levels.size() - 1, 2});
      levels.resize(depth + 1);
      levels.push_back(AppendOtherItem(job_, levels[depth], ItemOf(row, seq)));
    }
  }

 private:
  // The pass with 取费标准ID 0 (the unit as a whole, or a fee standard whose ID is 0) takes the rows the
  // tender filed under "工程总价" and the whole unit's amounts.
  bool WholeUnit() const { return pass_.id == 0; }

  bool BelongsToPass(std::string_view fee_table) const {
    if (WholeUnit()) return platform::Trim(fee_table) == kWholeUnitKey;
    return NamesFeeStandard(job_, *pass_.fee_standard, fee_table);
  }

  // Must be called once per row of the pass in sort order, because keeps_tender_values_ and group_
  // carry over from the rows before.
  OtherItem ItemOf(const UnitRows& row, const std::string& seq) {
    OtherItem item;
    item.seq = seq;
    const std::string name = row.Text("名称");
    item.name = name;
    item.fee_code = row.Rendered("费用代号");
    item.unit = row.Rendered("单位");
    if (job_.new_standard)
      item.basis = row.Has("计算基础") ? row.Text("计算基础") : TranslateFeeVariable(job_, unit_, name);

    double base = 0.0;
    double amount = 0.0;
    std::string rate = "0";
    const std::string category_text = row.Rendered("费用类别");
    const int category = LeadingInteger32(category_text);
    const bool tender_category = category == 1 || category == 2 || category == 3 || category == 5 || category == 6;
    // Categories 1, 2, 3, 5 and 6 switch to the tender's numbers, other nonzero ones back to the
    // bid's, and 0 leaves the choice as it was. So rows with 0 after a row of category 2 keep the
    // tender's numbers, until a row of category 7, say, ends that.
    if (tender_category) {
      keeps_tender_values_ = true;
    } else {
      if (category != 0) keeps_tender_values_ = false;
      LookUpBidAmounts(name, seq, category, base, amount, rate);
    }
    if (keeps_tender_values_) {
      base = LeadingNumber(row.Text("计算基数"));
      amount = row.Number("合价");
    }
    item.base = FloatToStr(base);
    // A rate found for the bid wins unless it is 0; otherwise the tender's 费率 is used.
    item.rate = LeadingNumber(rate) != 0.0 ? rate : row.Rendered("费率");
    if (item.rate.empty()) item.rate = "0";
    item.amount = FloatToStr(amount);
    item.remark = platform::Trim(row.Text("备注"));
    item.category = category_text.empty() ? "0" : category_text;
    return item;
  }

  // The bid's own amounts of a row that does not keep the tender's values.
  void LookUpBidAmounts(const std::string& name, const std::string& seq, int category, double& base,
                        double& amount, std::string& rate) {
    // The three look-ups below run in turn and are not exclusive: a later hit overwrites the
    // amounts of an earlier one, and without a hit the caller's zeros stand.
    FirstRow found;
    if (ContainsText(name, "材料暂估价") || category == 4) {
      const bool whole_unit = WholeUnit();
      const std::string condition = SqlTrimmed("项目输出") + " = '材料暂估价'" +
                                    (whole_unit ? "" : R"( AND "Mark" = '项' AND "取费信息" = ?)");
      std::vector<platform::db::Value> values;
      if (!whole_unit) values.emplace_back(fee_table_key_);
      if (FindFirstRow(unit_, unit_.summary_db, unit_.SummaryDbFile(),
                    whole_unit ? "费用_其他项目表" : "费用_其他项目表专业", condition, std::move(values), found)) {
        base = amount = found.row->Number("费用");
      }
    }
    if (ContainsText(name, "计日工") || ContainsText(name, "机械台班停滞费") || ContainsText(name, "停工窝工人工补贴") ||
        category == 9) {
      const std::string condition = SqlTrimmed("项目输出") + " = ?";
      bool hit = false;
      if (WholeUnit()) {
        hit = FindFirstRow(unit_, unit_.summary_db, unit_.SummaryDbFile(), "费用_专业汇总表", condition, {name}, found);
      } else if (auto table = unit_.FeeTableOfKey(fee_table_key_)) {
        hit = FindFirstRow(unit_, unit_.work_db, unit_.WorkDbFile(), *table, condition, {name}, found);
      }
      if (hit) base = amount = found.row->Number("费用");
    }
    // The clearing must come before the setting, so that a top row named 总承包服务费 opens its group
    // again at once. With rows 4, 4.1 and 5, where only 4 carries that name, 4 and 4.1 are looked
    // up in 其他_承包表 and 5 ends the group.
    if (group_ == kAttendanceGroup && seq.find('.') == std::string::npos) group_.clear();
    if (ContainsText(name, kAttendanceGroup)) group_ = kAttendanceGroup;
    if (category == 7 || category == 8 || group_ == kAttendanceGroup) {
      const std::string list = "其他_承包表";
      if (FindFirstRow(unit_, unit_.work_db, unit_.WorkDbFile(), list, SqlTrimmed("名称") + " = ?", {name},
                    found)) {
        base = found.row->Number("综合单价");
        amount = found.row->Number("综合合价");
        rate = found.row->Rendered("数量");
      } else if (category == 7 && (fee_table_key_ == platform::Trim(unit_.default_specialty_fee_table) ||
                                   WholeUnit())) {
        // A category 7 row that no name matches takes the list's total at 100 percent, but only
        // for the whole unit or the default fee table, the one to which HostPass ties the list's
        // rows as well.
        if (FindFirstRow(unit_, unit_.work_db, unit_.WorkDbFile(), list, R"("Mark" = '合计')", {}, found)) {
          base = amount = found.row->Number("综合合价");
          rate = "100";
        }
      }
    }
  }

  const ExportContext& job_;
  UnitContext& unit_;
  platform::xml::Node element_;
  const FeeStandardPass& pass_;
  // Its initializer calls WholeUnit(), which reads pass_, so pass_ must stay declared before it.
  const std::string fee_table_key_;
  bool keeps_tender_values_ = false;  // the last row of category 1, 2, 3, 5 or 6 keeps the tender's numbers
  std::string group_;                 // "总承包服务费" while its group's rows are written
};

}  // namespace

int CountOccurrences(std::string_view text, std::string_view part) {
  // Without this guard the loop would not end, since an empty part is found again at the same
  // position. Otherwise the search resumes behind each hit, so "aa" occurs once in "aaa".
  if (part.empty()) return 0;
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

void WriteOtherItemRows(const ExportContext& job, UnitContext& unit, platform::xml::Node element,
                        const FeeStandardPass& pass) {
  TenderPass(job, unit, element, pass).Write();
}

void WriteOtherSection(const ExportContext& job, UnitContext& unit, platform::xml::Node section) {
  std::vector<platform::db::DataSet> lists(std::size(kDetailTables));
  for (std::size_t i = 0; i < lists.size(); ++i) {
    // All the lists are opened before a pass element is added, even where the tender's rows are
    // used later, so a failure leaves no half-written section.
    if (!DbOpenTable(unit.work_db, lists[i], kDetailTables[i].table, "Sort")) return;
  }
  const bool tender_rows = job.IsBid() && DbTableExists(unit.WorkDbFile(), "招标_其他项目");
  for (const FeeStandardPass& pass : FeeStandardPasses(unit)) {
    platform::xml::Node element = section.AddChild(exchange_format::other_items::kGroup);
    SetInteger(element, exchange_format::fee_standard::kId, pass.id);
    if (tender_rows) {
      WriteOtherItemRows(job, unit, element, pass);
    } else {
      HostPass(job, unit, pass, element, lists).Write();
    }
  }
}

}  // namespace xml_export
