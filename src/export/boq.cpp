#include "export/boq.h"

#include <string>

#include "export/bill_items.h"
#include "export/xml_elements.h"
#include "platform/text.h"

namespace xml_export {

namespace {

platform::xml::Node AddDivision(platform::xml::Node parent, const std::string& code, const std::string& name,
                                bool pre_tax) {
  platform::xml::Node division = parent.AddChild("分部");
  division.SetAttribute("编号", code);
  division.SetAttribute("名称", name);
  division.SetAttribute("备注", "");
  SetBoolean(division, "是否税前项目", pre_tax);
  return division;
}

bool HasItemRow(platform::db::DataSet& rows, const UnitRows& row) {
  for (rows.first(); !rows.eof(); rows.next()) {
    if (row.Text("Mark") == "项") return true;
  }
  return false;
}

// The walk of one bill table: divisions, the wrapper division, and the fee table of the items.
class BoqWalk {
 public:
  BoqWalk(const ExportContext& job, UnitContext& unit, platform::xml::Node section, bool pre_tax)
      : job_(job), unit_(unit), section_(section), pre_tax_(pre_tax), items_(job, unit) {}

  void Write(platform::db::DataSet& rows, const UnitRows& row) {
    if (!items_.Open()) return;
    for (rows.first(); !rows.eof(); rows.next()) {
      const std::string mark = row.Text("Mark");
      if (mark == "类") {
        if (row.Text("名称") == "单价措施项目") return;
      } else if (mark == "段") {
        fee_table_ = platform::Trim(row.Text("名称"));
      } else if (mark == "部") {
        Division(row);
      } else if (mark == "项") {
        Item(row);
      } else if (mark == "定额" && !row.Text("编号").empty()) {
        items_.WriteQuota(row);
      }
    }
  }

 private:
  void Division(const UnitRows& row) {
    if (pre_tax_ && !wrapper_) wrapper_ = AddDivision(section_, "", "税前项目", true);
    current_ = AddDivision(pre_tax_ ? wrapper_ : section_, row.Text("编号"), row.Text("名称"), pre_tax_);
    division_seen_ = true;
  }

  void Item(const UnitRows& row) {
    if (row.Text("编号").empty() || items_.LeavesOut(row)) {
      items_.ForgetItem();
      return;
    }
    if (!wrapper_ && !division_seen_) {
      wrapper_ = AddDivision(section_, "", pre_tax_ ? "税前项目" : "分部工程", pre_tax_);
      current_ = wrapper_;
    }
    items_.WriteItem(current_, row, FeeStandardIdOf(row));
  }

  // The item's fee table: the last 段 row's, else the item's own 汇总_专业取费 (when the table has the
  // column), else the default; it stays current until the next 段 row.
  std::int32_t FeeStandardIdOf(const UnitRows& row) {
    if (fee_table_.empty() && row.Has("汇总_专业取费")) fee_table_ = row.Text("汇总_专业取费");
    if (fee_table_.empty()) fee_table_ = unit_.default_specialty_fee_table;
    for (const FeeStandardLine& line : unit_.fee_standards) {
      if (NamesFeeStandard(job_, line, fee_table_)) return line.id != 0 ? line.id : unit_.default_fee_standard_id;
    }
    return unit_.default_fee_standard_id;
  }

  const ExportContext& job_;
  UnitContext& unit_;
  platform::xml::Node section_;
  const bool pre_tax_;
  BillItemWriter items_;
  std::string fee_table_;          // the fee table of the items that follow
  platform::xml::Node wrapper_;    // the division the writer made itself, at most one
  platform::xml::Node current_;    // the division the next item goes into
  bool division_seen_ = false;
};

}  // namespace

void WriteBoqTable(const ExportContext& job, UnitContext& unit, platform::xml::Node section, std::string_view table,
                   bool pre_tax) {
  platform::db::DataSet* rows = unit.SummaryTableInSortOrder(table);
  if (!rows) return;
  const UnitRows row(unit, *rows, std::string(table));
  if (!HasItemRow(*rows, row) && !job.IsBid()) return;
  BoqWalk(job, unit, section, pre_tax).Write(*rows, row);
}

void WriteBoqSection(const ExportContext& job, UnitContext& unit, platform::xml::Node section) {
  WriteBoqTable(job, unit, section, "预算_分部和措施表", false);
  WriteBoqTable(job, unit, section, "预算_税前表", true);
}

}  // namespace xml_export
