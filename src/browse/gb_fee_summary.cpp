// The fee summary of a national unit into 费用汇总: every line and group line of UnitWorksSummary as
// one flat list, a group's row before the rows of its members, at any depth.
#include <array>
#include <vector>

#include "browse/gb_sections.h"
#include "browse/staging_load.h"
#include "browse/staging_memo.h"
#include "common/exchange_format_national.h"

namespace national = exchange_format::national;

namespace browse {

namespace {

constexpr std::string_view kGroupElement = national::kUnitWorksSummaryGroup;

constexpr std::array<AttributeColumn, 7> kColumns = {{
    {"费用名称", national::kName, true}, {"计算基数", national::kQtyFormula, false}, {"费率", national::kRate, false}, {"金额", national::kTotal, false},
    {"费用代码", national::kCode, true}, {"费用类别", national::kKind, true},         {"备注", national::kRemark, false},
}};

}  // namespace

// The members of the groups are walked with a stack of their own: no nesting of the file can
// exhaust the call stack.
void ImportGbFeeSummary(platform::db::Connection& staging, std::int64_t unit_id,
                        platform::xml::Node summary) {
  if (!summary) return;
  StagingRows rows;
  if (!rows.Open(staging, "费用汇总")) return;
  std::vector<platform::xml::Node> pending;  // lines still to write, the next one last
  auto push_members = [&pending](platform::xml::Node node) {
    const std::vector<platform::xml::Node> members = node.Children();
    pending.insert(pending.end(), members.rbegin(), members.rend());
  };
  push_members(summary);
  while (!pending.empty()) {
    const platform::xml::Node line = pending.back();
    pending.pop_back();
    rows.Append();
    rows.SetInteger("工程ID", unit_id);
    SetAttributeColumns(rows, line, kColumns);
    rows.Post();
    if (line.Name() == kGroupElement) push_members(line);
  }
}

}  // namespace browse
