// A regional unit project: its 工程项目 row, then its sections in one transaction, among them the fee
// standards and the fee summary.
#include <array>
#include <string>
#include <vector>

#include "browse/staging_load.h"
#include "browse/ztb_import.h"
#include "browse/ztb_sections.h"
#include "platform/db/transaction.h"

namespace browse {

namespace {

using platform::xml::Node;

constexpr std::array<std::string_view, 8> kUnitAttributes{
    "工程名称", "建筑面积", "总造价", "安全文明施工费", "建安劳保费", "暂估合价", "定额库编号", "清单规范"};

// The sections a unit always hands to its reader (a missing one as a null node), in order.
struct SectionReader {
  std::string_view element;
  void (*read)(platform::db::Connection&, std::int64_t, Node);
};
constexpr std::array<SectionReader, 7> kSections{{
    {"取费标准", ImportZtbFeeStandards},
    {"费用汇总", ImportZtbFeeSummary},
    {"工料机汇总", ImportZtbResourceSummary},
    {"分部分项", ImportZtbBoqSection},
    {"措施项目", ImportZtbMeasures},
    {"其他项目", ImportZtbOtherItems},
    {"计日工", ImportZtbDayWork},
}};
// The material lists, read only when the unit has them.
constexpr std::array<SectionReader, 4> kMaterialLists{{
    {"甲方指定评标材料", ImportZtbEvaluationMaterials},
    {"甲方指定暂估价材料", ImportZtbProvisionalMaterials},
    {"发包人提供材料和工程设备一览表", ImportZtbEmployerMaterials},
    {"承包人提供主要材料和工程设备", ImportZtbContractorMaterials},
}};

constexpr std::array<AttributeColumn, 9> kFeeSummaryColumns{{
    {"序号", "序号", false},
    {"费用类别", "费用类别", true},
    {"费用代码", "费用代码", true},
    {"费用名称", "费用名称", true},
    {"计算基础", "计算基础", false},
    {"计算基数", "计算基数", false},
    {"费率", "费率", true},
    {"金额", "金额", false},
    {"备注", "备注", false},
}};

}  // namespace

void ImportZtbUnitProject(platform::db::Connection& connection, Node unit, const std::string& serial,
                          std::int64_t parent_key) {
  std::int64_t project_id = 0;
  {
    StagingRows tree;
    if (!tree.Open(connection, "工程项目")) return;
    tree.Append();
    for (std::string_view name : kUnitAttributes) tree.SetRequired(name, unit, name);
    tree.SetInteger("LEVEL", 3);
    tree.SetInteger("PARENT", parent_key);
    tree.Set("序号", serial);
    tree.Set("Mark", "定额");
    tree.Post();
    project_id = tree.LastRowId();
  }
  connection.execute("update 工程项目 set 工程ID=rowid");

  platform::db::Transaction transaction(connection);
  for (const SectionReader& section : kSections) section.read(connection, project_id, unit.Child(section.element));
  for (const SectionReader& list : kMaterialLists) {
    if (const Node element = unit.Child(list.element)) list.read(connection, project_id, element);
  }
  transaction.commit();
}

void ImportZtbFeeStandards(platform::db::Connection& connection, std::int64_t project_id, Node element) {
  if (element.IsNull()) return;
  StagingRows standards;
  if (!standards.Open(connection, "取费标准")) return;
  for (const Node& child : element.Children()) {
    const bool is_default = RequiredBooleanAttribute(child, "是否默认取费");
    standards.Append();
    standards.SetInteger("工程ID", project_id);
    for (std::string_view name : {"取费标准ID", "取费标准名称", "定额库号"}) standards.SetRequired(name, child, name);
    standards.SetInteger("是否默认取费", is_default ? 1 : 0);
    standards.Post();
  }
}

void ImportZtbFeeSummary(platform::db::Connection& connection, std::int64_t project_id, Node element) {
  if (element.IsNull()) return;
  for (const Node& part : element.Children()) {
    ImportZtbFeeSummaryRows(connection, project_id, RequiredAttribute(part, "取费标准ID"), part);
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
  std::vector<std::size_t> next{0};
  while (!levels.empty()) {
    if (next.back() == levels.back().size()) {
      levels.pop_back();
      next.pop_back();
      continue;
    }
    const Node row = levels.back()[next.back()++];
    rows.Append();
    rows.SetInteger("工程ID", project_id);
    rows.Set("取费标准ID", fee_standard_id);
    SetAttributeColumns(rows, row, kFeeSummaryColumns);
    rows.Post();
    if (row.Child("费用汇总明细")) {
      levels.push_back(row.Children());
      next.push_back(0);
    }
  }
}

}  // namespace browse
