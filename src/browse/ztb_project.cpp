// The project level of a regional load: 项目信息, 编制表, 其他费用 and the project tree's root and
// 单项工程 rows; the units go to ImportZtbUnitProject.
#include <array>
#include <string>

#include "browse/staging_load.h"
#include "browse/ztb_import.h"
#include "common/db_helpers.h"
#include "common/db_journal.h"
#include "common/exchange_format.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace browse {

namespace {

using platform::xml::Node;

constexpr std::string_view kHeadingClass = "类";
constexpr std::string_view kProjectMark = "项目";
constexpr std::string_view kOtherMark = "其他";

// The attributes of the three party elements, in the order their rows are written.
constexpr std::array<std::string_view, 18> kPartyAttributes{
    "招标人",   "工程造价咨询人", "招标方法定代表人或其授权人", "工程造价咨询方法定代表人或其授权人",
    "编制人",   "复核人",         "编制时间",                   "复核时间",
    "招标控制价", "投标人",       "法定代表人或其授权人",       "投标总价",
    "投标工期", "投标保证金",     "质量承诺",                   "项目经理",
    "总造价",   "投标报价"};

// The order in which the parties are written. Each is looked up by name in the root, so their
// order in the loaded file does not matter.
constexpr std::array<std::string_view, 3> kPartyElements{"招标信息", "招标控制价信息", "投标信息"};

// Appends and posts one 项目信息 row; `rows` must already be open. Only a heading gets 分类, so that
// column tells a section title from an ordinary name and value pair.
void AppendInfoRow(StagingRows& rows, std::string_view name, std::string_view value, std::string_view mark,
                   bool heading = false) {
  rows.Append();
  rows.Set("属性名称", name);
  rows.Set("属性值", value);
  if (heading) rows.Set("分类", kHeadingClass);
  rows.Set("Mark", mark);
  rows.Post();
}

// 项目信息 emptied, then the root rows: the heading, four required attributes, two optional ones.
void WriteRootInfo(StagingRows& info, platform::db::Connection& connection, Node root) {
  // `info` belongs to the caller and stays open after a normal return, ready for the party
  // headings. An early return here or after the clear leaves the root rows unwritten.
  if (!info.Open(connection, "项目信息")) return;
  DbClearQueryTable(info.rows());
  if (!info.Open(connection, "项目信息")) return;
  AppendInfoRow(info, "项目信息", "", kProjectMark, true);
  for (std::string_view name : {"项目编号", "项目名称", "数据标准", "文件类型"}) {
    // The attribute is read before the row is appended, so a missing one throws without starting
    // its row. The rows already posted stay, as no transaction covers them.
    AppendInfoRow(info, name, RequiredAttribute(root, name), kProjectMark);
  }
  for (std::string_view name : {"计税方式", "版本号"}) {
    // Absent and empty differ: an attribute that is there but empty still gets its row, with an
    // empty 属性值.
    const platform::xml::AttributeText value = root.Attribute(name);
    if (!value.missing) AppendInfoRow(info, name, value.text, kProjectMark);
  }
}

// The project tree below the root row: 单项工程 with their units, units directly under the root.
void WriteProjectTree(platform::db::Connection& connection, Node root, std::int64_t root_key) {
  StagingRows tree;
  const bool tree_open = tree.Open(connection, "工程项目");
  int single_items = 0;
  const std::size_t children = root.ChildCount();
  for (std::size_t k = 1; k <= children; ++k) {
    const Node child = root.Child(k - 1);
    const std::string_view name = child.Name();
    // A substring test, so an element name that merely contains the word matches too. It comes
    // before the unit test and wins when a name contains both.
    if (name.find(exchange_format::kSingleProjectElement) != std::string_view::npos) {
      ++single_items;
      // Counts 单项工程 only, so party or fee elements standing before them do not shift the number.
      // The third unit of the second 单项工程 gets "1.2.3".
      const std::string serial = "1." + std::to_string(single_items);
      std::int64_t key = 0;
      if (tree_open) {
        tree.Append();
        tree.SetRequired("工程名称", child, "工程名称");
        tree.SetRequired("总造价", child, "总造价");
        tree.SetInteger("LEVEL", 2);
        tree.SetInteger("PARENT", root_key);
        tree.Set("序号", serial);
        tree.Post();
        // Read after Post, since the rowid is that of the row just written. The units below take
        // it as their parent key; it stays 0 when 工程项目 did not open.
        key = tree.LastRowId();
      }
      const std::size_t units = child.ChildCount();
      for (std::size_t m = 1; m <= units; ++m) {
        // Every child of a 单项工程 is passed on as a unit, whatever its element name.
        ImportZtbUnitProject(connection, child.Child(m - 1), serial + "." + std::to_string(m), key);
      }
    } else if (name.find(exchange_format::kUnitElement) != std::string_view::npos) {
      ImportZtbUnitProject(connection, child, "1." + std::to_string(k), root_key);
    }
  }
}

}  // namespace

void ImportZtbPartyInfo(platform::db::Connection& connection, Node element) {
  StagingRows info;
  if (!info.Open(connection, "项目信息")) return;
  // Walks the fixed list, not the element's own attributes: one list serves all three parties, and
  // an attribute outside it is not loaded.
  for (std::string_view name : kPartyAttributes) {
    const platform::xml::AttributeText value = element.Attribute(name);
    if (!value.missing) AppendInfoRow(info, name, value.text, kProjectMark);
  }
}

void ImportZtbOtherInfo(platform::db::Connection& connection, Node element) {
  StagingRows info;
  StagingRows notes;
  // Both tables must open before any row is read; if either fails, neither receives anything.
  if (!info.Open(connection, "项目信息") || !notes.Open(connection, "编制表")) return;
  for (const Node& child : element.Children()) {
    const std::string name = RequiredAttribute(child, "属性名称");
    // Trimming serves the comparison only; 名称 below stores the name with its blanks.
    if (platform::TrimView(name) == "编制说明") {
      notes.Append();
      notes.Set("名称", name);
      notes.SetRequired("内容", child, "属性值");
      notes.Post();
    } else {
      AppendInfoRow(info, name, RequiredAttribute(child, "属性值"), kOtherMark);
    }
  }
}

void ImportZtbOtherFees(platform::db::Connection& connection, Node element) {
  static constexpr std::array<AttributeColumn, 7> kColumns{{
      {"项目名称", "项目名称", true},
      {"工作内容", "工作内容", false},
      {"单位", "单位", false},
      {"工程量", "工程量", false},
      {"单价", "单价", false},
      {"合价", "合价", true},
      {"说明", "说明", false},
  }};
  StagingRows fees;
  if (!fees.Open(connection, "其他费用")) return;
  for (const Node& child : element.Children()) {
    fees.Append();
    SetAttributeColumns(fees, child, kColumns);
    fees.Post();
  }
}

void ImportZtbProject(platform::db::Connection& connection, const std::string& database, Node root, int& load_ok) {
  if (!DbOpen(connection, database)) {
    platform::ui::ShowMessage(WithUnusedJournal("汇总库打开失败，请尝试重新计算！", database));
    return;
  }
  {
    StagingRows info;
    WriteRootInfo(info, connection, root);
    for (std::string_view party : kPartyElements) {
      const Node element = root.Child(party);
      if (element.IsNull()) continue;
      // Checked only once a party is found: a file without parties passes even if 项目信息 did not
      // open.
      if (!info.IsOpen()) throw LoadError("表“项目信息”没有打开，无法写入“" + std::string(party) + "”");
      // The heading is posted before the call, so it precedes the party's attribute rows, which go
      // in through a second StagingRows on the same table.
      AppendInfoRow(info, party, "", kProjectMark, true);
      ImportZtbPartyInfo(connection, element);
    }
  }
  if (const Node other_info = root.Child("项目其他信息")) ImportZtbOtherInfo(connection, other_info);
  if (const Node other_fees = root.Child("项目其他费用")) ImportZtbOtherFees(connection, other_fees);

  std::int64_t root_key = 0;
  {
    // The root row is posted first because its rowid is the PARENT of the whole second level.
    StagingRows tree;
    if (tree.Open(connection, "工程项目")) {
      tree.Append();
      tree.Set("工程名称", "工程项目");
      tree.SetInteger("LEVEL", 1);
      tree.Set("序号", "1");
      tree.SetInteger("PARENT", 0);
      tree.Post();
      root_key = tree.LastRowId();
    }
  }
  WriteProjectTree(connection, root, root_key);

  // Runs after all sections are written, because it numbers rows by the rowids they have by then.
  RenumberStagingRows(connection);
  // Every tree row carries its own rowid as 工程ID, also in a file without units or with a 单项工程
  // after the last unit, so choosing any node selects by a real id.
  connection.execute("update 工程项目 set 工程ID=rowid");
  // Reached only if nothing above threw. No path here sets 0, so the caller must clear the flag
  // before the call.
  load_ok = 1;
}

}  // namespace browse
