// The fee summary of a unit: every 费用汇总明细 down to the fourth level into 招标_费用汇总, the rates
// of the statutory fees and the tax into 招标费率表, and on a control-price import every row at any
// depth into the unit's fee tables (总价_工程总价汇总表 and the 专业_ tables), which are copied from
// the template's 取费表 when the unit lacks them.
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bidform/import_context.h"
#include "bidform/import_support.h"
#include "common/db_helpers.h"
#include "common/table_copy.h"
#include "platform/db/column_type.h"
#include "platform/db/transaction.h"
#include "platform/xml.h"
#include "platform/xml_walker.h"

namespace {

using bidform::FeeStandardLookup;
using platform::xml::Node;

// Rows nested deeper than this reach the fee tables only.
constexpr int kDeepestTenderLevel = 4;

// The fee name of a 费用汇总分部: "工程总价" for the unit as a whole, else the professional fee table
// of its fee standard (empty when the unit lists no such standard).
std::string FeeName(std::string_view fee_standard_id, const FeeStandardLookup& lookup) {
  if (fee_standard_id == FeeStandardLookup::kWholeUnitId)
    return std::string(FeeStandardLookup::kWholeUnitName);
  return lookup.ProfessionalFeeTable(fee_standard_id);
}

std::string FeeTableName(std::string_view fee_standard_id, const std::string& fee_name) {
  return fee_standard_id == FeeStandardLookup::kWholeUnitId ? "总价_工程总价汇总表" : "专业_" + fee_name;
}

// 清单 of a fee-table row: the statutory fees and the tax are the categories 8 to 19. A category that
// is no whole number counts as none of them.
std::string_view ListingOf(std::string_view category) {
  auto value = platform::db::ConvertText(platform::db::Storage::kInteger, category, nullptr);
  if (value.is_null()) return "打印";
  auto number = value.as_int64();
  return number >= 8 && number <= 19 ? "规费" : "打印";
}

// A 费用汇总分部 with what the whole section needs of it.
struct FeePart {
  Node element;
  std::string fee_standard_id;
  std::string fee_name;
  std::string fee_table;  // control-price import only
};

// The attributes of a 费用汇总明细 that the tender tables take.
struct SummaryRow {
  std::string number;                // 序号
  std::string category;              // 费用类别
  std::string code;                  // 费用代码
  std::string name;                  // 费用名称
  std::optional<std::string> basis;  // 计算基础, when the row has it
  std::string rate;                  // 费率
  std::string remark;                // 备注
};

SummaryRow ReadSummaryRow(Node element, ImportIssues& issues) {
  AttributeReader read(element, issues);
  SummaryRow row;
  row.number = read.Required("序号");
  row.category = read.Required("费用类别");
  row.code = read.Required("费用代码");
  row.name = read.Required("费用名称");
  if (read.Has("计算基础")) row.basis = read.Optional("计算基础");
  row.rate = read.Required("费率");
  row.remark = read.Required("备注");
  return row;
}

// The two tender tables of the section and the running Sort of 招标_费用汇总, which goes on across
// all 费用汇总分部 of the unit.
class TenderFeeTables {
 public:
  TenderFeeTables(RowWriter& summary, RowWriter& rates, ImportIssues& issues)
      : summary_(summary), rates_(rates), issues_(issues) {}

  // The rows of one 费用汇总分部 down to the fourth level, every row before its own children. The
  // rates kept are those of the rows under the group of the statutory fees and the tax (a first-level
  // row), whatever their own parents are called.
  void StorePart(Node part, const std::string& fee_name) {
    struct Level {
      bool statutory = false;
    };
    platform::xml::WalkElements(part, Level{}, [&](Node element, const Level& level, int depth) {
      SummaryRow row = ReadSummaryRow(element, issues_);
      if (depth > 1 && level.statutory) StoreRateRow(row, fee_name);
      StoreSummaryRow(row, fee_name);
      std::optional<Level> inner;
      if (depth < kDeepestTenderLevel)
        inner = depth == 1 ? Level{row.name.find("规费") != std::string::npos &&
                                   row.name.find("税金") != std::string::npos}
                           : level;
      return inner;
    });
  }

 private:
  void StoreSummaryRow(const SummaryRow& row, const std::string& fee_name) {
    summary_.Append();
    summary_.SetNumber("Sort", ++sort_);
    summary_.Set("序号", row.number);
    summary_.Set("费用类别", row.category);
    summary_.Set("费用代码", row.code);
    summary_.Set("费用名称", row.name);
    if (row.basis) summary_.Set("计算基础", *row.basis);
    summary_.Set("费率", row.rate);
    summary_.Set("备注", row.remark);
    summary_.Set("专业取费", fee_name);
    summary_.Post();
  }

  void StoreRateRow(const SummaryRow& row, const std::string& fee_name) {
    rates_.Append();
    rates_.Set("名称", row.name);
    rates_.Set("费率", row.rate);
    rates_.Set("取费信息", fee_name);
    rates_.Set("标志", "规费");
    rates_.Post();
  }

  RowWriter& summary_;
  RowWriter& rates_;
  ImportIssues& issues_;
  int sort_ = 0;
};

// Appends 费用汇总明细 rows at any depth to one fee table, each row followed by its descendants.
class FeeTableRows {
 public:
  FeeTableRows(RowWriter& table, ImportIssues& issues) : table_(table), issues_(issues) {
    // The rows of the import follow whatever the table holds: Sort goes on from the largest one there,
    // taken as a whole number.
    platform::db::DataSet& rows = table_.rows();
    rows.last();
    if (!rows.eof()) sort_ = std::trunc(table_.Field("Sort").as_double());
  }

  // Rows nest as deep as the file nests them; the children of `parent` are at `depth`.
  void AppendChildren(Node parent, int depth) {
    platform::xml::WalkElements(parent, platform::xml::NoState{},
                                [&](Node child, platform::xml::NoState, int level) {
                                  Append(child, depth + level - 1);
                                  return std::optional(platform::xml::NoState{});
                                });
  }

 private:
  void Append(Node element, int depth) {
    AttributeReader read(element, issues_);
    // Rows down to the fourth level were read for the tender tables, which noted what they lacked;
    // of them only 金额, which no tender table takes, is noted here, so a row is counted once.
    const bool noted_before = depth <= kDeepestTenderLevel;
    auto text = [&](std::string_view name) {
      return noted_before ? read.Optional(name) : read.Required(name);
    };
    std::string name = text("费用名称");
    table_.Append();
    table_.SetNumber("Sort", ++sort_);
    table_.Set("顺号", text("序号"));
    table_.Set("项目输出", name);
    table_.Set("项目", name);
    table_.Set("费率", text("费率") + "%");
    table_.Set("费用", read.Required("金额"));
    table_.Set("编号", "");
    table_.Set("清单", ListingOf(text("费用类别")));
    table_.Set("计算基础", text("备注"));
    table_.Post();
  }

  RowWriter& table_;
  ImportIssues& issues_;
  double sort_ = 0;
};

}  // namespace

void bidform::ImportTenderFeeSummary(bidform::ImportContext& import, const std::string& unit_dir,
                                     Node fee_summary) {
  if (!fee_summary) return;
  auto rates = OpenSectionTable(import.SqConDw, "招标费率表", import.ImportReport, "Sort");
  if (!rates) return;
  auto summary = OpenSectionTable(import.SqConDw, "招标_费用汇总", import.ImportReport, "Sort");
  if (!summary) return;

  const bool control_price = import.BidFormMode == ::BidFormMode::ImportControlPrice;
  // The professional fee table needs the unit's GxZb.Gf only, not the mapping file.
  const IniSnapshot no_mapping;
  const FeeStandardLookup lookup(unit_dir, no_mapping);
  std::vector<FeePart> parts;
  for (Node element : fee_summary.Children()) {
    FeePart part{element, AttributeReader(element, import.ImportReport).Required("取费标准ID"), {}, {}};
    part.fee_name = FeeName(part.fee_standard_id, lookup);
    if (control_price) part.fee_table = FeeTableName(part.fee_standard_id, part.fee_name);
    parts.push_back(std::move(part));
  }

  // A fee table the unit lacks is copied from the template with its rows, once; one that exists keeps
  // its rows. The copies run before the section's transaction, on connections of their own.
  if (control_price) {
    const std::string template_db = bidform::TemplateWorkDb(import.RootFolder);
    const std::string unit_db = import.SqConDw.file();
    for (const auto& part : parts)
      if (!DbTableExists(unit_db, part.fee_table))
        DbCopyTableAcross(template_db, "取费表", unit_db, part.fee_table);
  }

  platform::db::Transaction transaction(import.SqConDw);
  TenderFeeTables tender(*summary, *rates, import.ImportReport);
  for (const auto& part : parts) {
    tender.StorePart(part.element, part.fee_name);
    if (control_price) ImportFeeSummaryLevel(import, part.fee_table, part.element);
  }
  transaction.commit();
}

void bidform::ImportFeeSummaryLevel(bidform::ImportContext& import, const std::string& fee_table,
                                    Node level) {
  auto table = OpenSectionTable(import.SqConDw, fee_table, import.ImportReport, "Sort");
  if (!table) return;
  FeeTableRows(*table, import.ImportReport).AppendChildren(level, 1);
}
