// A regional unit project: its 工程项目 row, then its sections in one transaction, among them the fee
// standards and the fee summary.
#include <array>
#include <string>
#include <vector>

#include "browse/staging_load.h"
#include "browse/ztb_import.h"
#include "browse/ztb_sections.h"
#include "common/exchange_format.h"
#include "platform/db/transaction.h"

namespace browse {

namespace {

using platform::xml::Node;
namespace section = exchange_format::section;
namespace fee_summary = exchange_format::fee_summary;

// The sections a unit always hands to its reader (a missing one as a null node), in order.
struct SectionReader {
  std::string_view element;
  void (*read)(platform::db::Connection&, std::int64_t, Node);
};
// Both tables pair an element name with a reader of one shared signature, so a new section needs a
// row here and no change to the loop in ImportZtbUnitProject. The readers of this table run before
// those of kMaterialLists.
constexpr std::array<SectionReader, 7> kSections{{
    {section::kFeeStandards, ImportZtbFeeStandards},
    {section::kFeeSummary, ImportZtbFeeSummary},
    {section::kResourceSummary, ImportZtbResourceSummary},
    {section::kBoq, ImportZtbBoqSection},
    {section::kMeasures, ImportZtbMeasures},
    {section::kOtherItems, ImportZtbOtherItems},
    {section::kDayWork, ImportZtbDayWork},
}};
// The material lists, read only when the unit has them.
constexpr std::array<SectionReader, 4> kMaterialLists{{
    {section::kEvaluationMaterials, ImportZtbEvaluationMaterials},
    {section::kProvisionalMaterials, ImportZtbProvisionalMaterials},
    {section::kEmployerMaterials, ImportZtbEmployerMaterials},
    {section::kContractorMaterials, ImportZtbContractorMaterials},
}};

constexpr std::array<AttributeColumn, 9> kFeeSummaryColumns{{
    {fee_summary::kSeq, "序号", false},
    {fee_summary::kCategory, "费用类别", true},
    {fee_summary::kCode, "费用代码", true},
    {fee_summary::kName, "费用名称", true},
    {fee_summary::kBasis, "计算基础", false},
    {fee_summary::kBase, "计算基数", false},
    {fee_summary::kRate, "费率", true},
    {fee_summary::kAmount, "金额", false},
    {fee_summary::kRemark, "备注", false},
}};

}  // namespace

// Writes the unit's own row first, because every section row carries the 工程ID that this row
// yields. The sections are then read in table order, and the commit is reached only after each
// reader has returned.
void ImportZtbUnitProject(platform::db::Connection& connection, Node unit, const std::string& serial,
                          std::int64_t parent_key) {
  std::int64_t project_id = 0;
  {
    StagingRows tree;
    // Without an opened 工程项目 table there is no 工程ID to hang rows on, so no section is read either.
    if (!tree.Open(connection, "工程项目")) return;
    tree.Append();
    for (std::string_view name : exchange_format::unit::kAttributes) tree.SetRequired(name, unit, name);
    tree.SetInteger("LEVEL", 3);
    tree.SetInteger("PARENT", parent_key);
    tree.Set("序号", serial);
    // The calculation checks select their unit projects from 工程项目 by this Mark, and the project
    // totals tell a unit from a 单项工程 by it.
    tree.Set("Mark", "定额");
    tree.Post();
    // The id exists once the row is posted, so it is taken after Post and kept outside the block,
    // which ends the use of the tree's rows before the update below.
    project_id = tree.LastRowId();
  }
  // The statement has no where clause: it gives every row of the tree its own rowid as 工程ID, the
  // new unit's row included.
  connection.execute("update 工程项目 set 工程ID=rowid");

  // Opened after the tree row is written, so it covers the section rows and not the 工程项目 row.
  platform::db::Transaction transaction(connection);
  for (const SectionReader& section : kSections) section.read(connection, project_id, unit.Child(section.element));
  for (const SectionReader& list : kMaterialLists) {
    // Unlike the loop above, an absent list is skipped here and its reader is not called with a
    // null node.
    if (const Node element = unit.Child(list.element)) list.read(connection, project_id, element);
  }
  transaction.commit();
}

void ImportZtbFeeStandards(platform::db::Connection& connection, std::int64_t project_id, Node element) {
  if (element.IsNull()) return;
  StagingRows standards;
  if (!standards.Open(connection, "取费标准")) return;
  for (const Node& child : element.Children()) {
    namespace format = exchange_format::fee_standard;
    // Read ahead of Append, so that a missing attribute ends the load before a row has been
    // started.
    const bool is_default = RequiredBooleanAttribute(child, format::kIsDefault);
    standards.Append();
    standards.SetInteger("工程ID", project_id);
    standards.SetRequired("取费标准ID", child, format::kId);
    standards.SetRequired("取费标准名称", child, format::kName);
    standards.SetRequired("定额库号", child, format::kQuotaLibraryNo);
    standards.SetInteger("是否默认取费", is_default ? 1 : 0);
    standards.Post();
  }
}

// Each child of the section groups the rows of one fee standard. Its id is handed down and written
// on all rows below it, at whatever depth they stand.
void ImportZtbFeeSummary(platform::db::Connection& connection, std::int64_t project_id, Node element) {
  if (element.IsNull()) return;
  for (const Node& part : element.Children()) {
    ImportZtbFeeSummaryRows(connection, project_id, RequiredAttribute(part, exchange_format::fee_standard::kId), part);
  }
}

void ImportZtbFeeSummaryRows(platform::db::Connection& connection, std::int64_t project_id,
                             std::string_view fee_standard_id, Node element) {
  if (element.IsNull()) return;
  StagingRows rows;
  if (!rows.Open(connection, "费用汇总")) return;
  // Depth first with a stack of its own (a file may nest its rows deeply): each level is the list of
  // the children still to write.
  std::vector<std::vector<Node>> levels{element.Children()};
  // Runs in step with `levels`: next[i] is the index of the first child in levels[i] not yet
  // written. Both are pushed and popped together.
  std::vector<std::size_t> next{0};
  while (!levels.empty()) {
    // All rows of this level are written, so the walk goes back to the level above, where the
    // index already points past the parent.
    if (next.back() == levels.back().size()) {
      levels.pop_back();
      next.pop_back();
      continue;
    }
    // The index moves on before any children are pushed, so the walk later resumes at the next
    // sibling. With A holding A1 and A2, followed by B, the rows are written A, A1, A2, B: a
    // parent comes before its children.
    const Node row = levels.back()[next.back()++];
    rows.Append();
    rows.SetInteger("工程ID", project_id);
    rows.Set("取费标准ID", fee_standard_id);
    SetAttributeColumns(rows, row, kFeeSummaryColumns);
    rows.Post();
    // One kLine child is enough to descend; a row without one is a leaf and adds no level.
    if (row.Child(fee_summary::kLine)) {
      levels.push_back(row.Children());
      next.push_back(0);
    }
  }
}

}  // namespace browse
