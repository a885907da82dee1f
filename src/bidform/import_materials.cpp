// The four material lists of a unit into their 招标_ tables: the employer's evaluation materials, the
// materials the employer supplies, the provisional-price materials (marked by whether the employer
// supplies them too) and the contractor's main materials priced by the information-price method.
// Each row of a list is appended after the table's rows and numbered 1, 2, 3 ... in Sort.
#include <string>
#include <string_view>
#include <vector>

#include "bidform/import_context.h"
#include "bidform/import_support.h"
#include "bidform/resource_kinds.h"
#include "common/column_map.h"
#include "common/exchange_format.h"
#include "common/table_index.h"
#include "platform/db/transaction.h"
#include "platform/xml.h"

namespace {

namespace materials = exchange_format::materials;

using platform::xml::Node;

// Appends one row per element, with Sort 1, 2, 3 ... and the columns that fill(read) writes.
template <typename Fill>
void AppendListRows(RowWriter& rows, const std::vector<Node>& items, ImportIssues& issues,
                    Fill fill) {
  int sort = 0;
  for (auto item : items) {
    rows.Append();
    rows.Set("Sort", std::to_string(++sort));
    fill(AttributeReader(item, issues));
    rows.Post();
  }
}

// The code and name of a row of the employer's and the contractor's lists: 编码 when the row has one,
// else its 序号; 名称规格型号 when the row has it, else 名称.
void WriteCodeAndName(RowWriter& rows, const AttributeReader& read, const std::string& number) {
  rows.Set("编号", read.Has(materials::kCode) ? read.Optional(materials::kCode) : number);
  rows.Set("名称",
           read.Has(materials::kSpecName) ? read.Optional(materials::kSpecName) : read.Required(materials::kName));
}

const ColumnMap kEvaluationColumns{
    {"编号", materials::kCode},
    {"名称", materials::kName},
    {"单位", materials::kUnit},
    {"基价", materials::kControlPrice},
    {"信息价", materials::kControlPrice},
    {"预算单价", materials::kControlPrice},
    {"Mark", materials::kKind, AttributePresence::kRequired, bidform::MaterialKindFromCode}};
const ColumnMap kEmployerColumns{{"单位", materials::kUnit},         {"数量", materials::kQuantity},
                                 {"预算单价", materials::kPrice},    {"控制价", materials::kPrice},
                                 {"交货方式", materials::kDelivery}, {"送达地点", materials::kDestination},
                                 {"备注", materials::kRemark}};
const ColumnMap kProvisionalColumns{{"编号", materials::kCode},      {"单位", materials::kUnit},
                                    {"基价", materials::kPrice},     {"信息价", materials::kPrice},
                                    {"预算单价", materials::kPrice}, {"备注", materials::kRemark}};
const ColumnMap kContractorColumns{{"单位", materials::kUnit},
                                   {"数量", materials::kQuantity},
                                   {"控制价", materials::kBasePrice},
                                   {"预算单价", materials::kBasePrice},
                                   {"差价", materials::kPriceDifference},
                                   {"风险系数", materials::kRiskFactor},
                                   {"备注", materials::kRemark}};

}  // namespace

void bidform::ImportEvaluationMaterials(bidform::ImportContext& import, const std::string&,
                                        platform::xml::Node list) {
  if (!list) return;
  auto rows = OpenSectionTable(import.SqConDw, "招标_甲评材料", import.ImportReport, "Sort");
  if (!rows) return;
  const auto items = list.Children();
  if (items.empty()) return;
  platform::db::Transaction transaction(import.SqConDw);
  AppendListRows(*rows, items, import.ImportReport,
                 [&](const AttributeReader& read) { kEvaluationColumns.Write(read, *rows); });
  transaction.commit();
}

void bidform::ImportEmployerMaterials(bidform::ImportContext& import, const std::string&,
                                      platform::xml::Node list) {
  if (!list) return;
  auto rows = OpenSectionTable(import.SqConDw, "招标_发包人材料", import.ImportReport, "Sort");
  if (!rows) return;
  const auto items = list.Children();
  if (items.empty()) return;
  platform::db::Transaction transaction(import.SqConDw);
  AppendListRows(*rows, items, import.ImportReport, [&](const AttributeReader& read) {
    const std::string number = read.Required(materials::kSeq);
    rows->Set("序号", number);
    WriteCodeAndName(*rows, read, number);
    kEmployerColumns.Write(read, *rows);
    rows->Set("供应方", "甲供");
  });
  transaction.commit();
}

// A provisional material that the employer supplies too is "甲供暂估" in both lists; the others are
// "乙供暂估". Names match as DbLocate matches them: whole, same case, and a name wider than the
// searched 名称 column matches nothing. Both lists are matched with every row they hold, rows of
// earlier imports included.
void bidform::ImportProvisionalMaterials(bidform::ImportContext& import, const std::string&,
                                         platform::xml::Node list) {
  if (!list) return;
  auto rows = OpenSectionTable(import.SqConDw, "招标_暂估材料", import.ImportReport, "Sort");
  if (!rows) return;
  auto employer = OpenSectionTable(import.SqConDw, "招标_发包人材料", import.ImportReport, "Sort");
  if (!employer) return;
  const auto items = list.Children();
  if (items.empty()) return;
  platform::db::Transaction transaction(import.SqConDw);

  const TableIndex employer_names(employer->rows(), "名称");
  AppendListRows(*rows, items, import.ImportReport, [&](const AttributeReader& read) {
    const std::string name = read.Required(materials::kName);
    rows->Set("名称", name);
    kProvisionalColumns.Write(read, *rows);
    rows->Set("供应方", employer_names.FindAsDbLocate(name) ? "甲供暂估" : "乙供暂估");
  });

  const TableIndex provisional_names(rows->rows(), "名称");
  auto employer_name = employer->Field("名称");
  for (employer->rows().first(); !employer->rows().eof(); employer->rows().next()) {
    if (!provisional_names.FindAsDbLocate(employer_name.as_text())) continue;
    employer->Edit();
    employer->Set("供应方", "甲供暂估");
    employer->Post();
  }
  transaction.commit();
}

// Only the information-price form of the list (差额调整方法 "造价信息差额调整法") is stored; the
// transaction runs, empty, for any other form.
void bidform::ImportContractorMaterials(bidform::ImportContext& import, const std::string&,
                                        platform::xml::Node list) {
  if (!list) return;
  auto rows = OpenSectionTable(import.SqConDw, "招标_承包人材料", import.ImportReport, "Sort");
  if (!rows) return;
  platform::db::Transaction transaction(import.SqConDw);
  if (AttributeReader(list, import.ImportReport).Required(materials::kAdjustmentMethod) == materials::kPriceInformationMethod) {
    AppendListRows(*rows, list.Children(), import.ImportReport, [&](const AttributeReader& read) {
      const std::string number = read.Required(materials::kSeq);
      rows->Set("序号", number);
      WriteCodeAndName(*rows, read, number);
      kContractorColumns.Write(read, *rows);
    });
  }
  transaction.commit();
}
