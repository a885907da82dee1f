#include "precheck/solutions.h"

#include <string>
#include <vector>

#include "common/ini.h"
#include "common/material_memo.h"
#include "common/text_helpers.h"

namespace precheck {

using checks::compare::DefineTenderDataTable;
using checks::compare::TenderDataKind;


using platform::forms::MemTable;

namespace {

// The current row's field; empty when the table has no row.
std::string CurrentText(const MemTable& table, std::string_view field) {
  return table.Eof() ? std::string() : table.FieldText(field);
}

// The columns filled from the fields of a line, in field order.
std::vector<std::string_view> LayoutOf(TenderDataKind kind, std::size_t field_count) {
  switch (kind) {
    case TenderDataKind::kItems:
      return {"工程ID", "工程名称", "清单编号", "清单名称", "单位", "工程量", "取费标准ID", "记录"};
    case TenderDataKind::kOther:
      return {"工程ID", "工程名称", "序号", "名称", "单位", "合价", "取费标准ID", "费用类别", "记录"};
    case TenderDataKind::kFees:
      // The short form of a project name, unit project or fee standard has exactly five fields.
      if (field_count == 5) return {"工程ID", "工程名称", "序号", "名称", "记录"};
      return {"工程ID", "工程名称", "序号", "名称", "费率", "取费标准ID", "费用类别", "记录"};
  }
  return {};
}

}  // namespace

std::string SolutionsFile(std::string_view host_folder) { return std::string(host_folder) + "\\Zjk.INI"; }

void ShowSolution(const MemTable& result, platform::forms::Memo& memo, std::string_view zjk_file) {
  if (!result.Active()) return;
  const std::string value = IniReadString(zjk_file, CurrentText(result, "解决方案"), "解决方法", "");
  memo.lines = SplitText(value, FieldSeparator);
}

void FillTenderData(const MemTable& result, MemTable& data, TenderDataKind kind) {
  if (!result.Active()) return;
  const std::vector<std::string> lines = SplitLines(CurrentText(result, "招标数据"));
  DefineTenderDataTable(data, kind);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> fields = SplitText(lines[i], FieldSeparator);
    const std::vector<std::string_view> layout = LayoutOf(kind, fields.size());
    data.Append();
    data.SetNumber("Sort", static_cast<double>(i + 1));
    for (std::size_t f = 0; f < fields.size() && f < layout.size(); ++f) data.SetText(layout[f], fields[f]);
    // In the short form the fee standard's id is also its 序号.
    if (kind == TenderDataKind::kFees && fields.size() == 5) data.SetText("取费标准ID", fields[2]);
    data.Post();
  }
  data.First();
}

}  // namespace precheck
