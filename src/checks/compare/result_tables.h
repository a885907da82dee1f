// The eleven in-memory tables of the pre-check window: seven result tables, one per result tab, and
// the four tender-data tables that show the tender's own row of a five-unification finding.
#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>

#include "platform/forms/form.h"
#include "platform/forms/mem_table.h"

namespace checks::compare {

// Which layout a tender-data table has.
enum class TenderDataKind { kItems, kOther, kFees };

struct ResultTables {
  platform::forms::MemTable& Dj;   // 清单单价为零
  platform::forms::MemTable& Js;   // 计算错误检查
  platform::forms::MemTable& Zh;   // 综合信息检查
  platform::forms::MemTable& FbW;  // 清单项目符合性检查
  platform::forms::MemTable& CsW;  // 措施项目符合性检查
  platform::forms::MemTable& QtW;  // 其他项目符合性检查
  platform::forms::MemTable& QfW;  // 五统一取费检查
  platform::forms::MemTable& FbzW;
  platform::forms::MemTable& CszW;
  platform::forms::MemTable& QtzW;
  platform::forms::MemTable& QfzW;
};

// Adds the eleven tables (MemTableDj ... MemTableQfzW) to a form, closed and without fields.
ResultTables AddResultTables(platform::forms::Form& form);

// Closes, redefines and empties the seven result tables, in the order Dj, Js, Zh, FbW, CsW, QtW, QfW:
// findings of an earlier run are gone. The tender-data tables are left as they are.
void DefineResultTables(const ResultTables& tables);

// Closes, redefines and empties one tender-data table with the columns of its kind.
void DefineTenderDataTable(platform::forms::MemTable& table, TenderDataKind kind);

// One field of a finding: a text set through the field's text setter (numeric fields convert it; the
// empty text leaves the field empty).
using FindingField = std::pair<std::string_view, std::string_view>;

// Appends a row, sets the given fields and posts it. std::out_of_range for a field the table lacks.
void AppendFinding(platform::forms::MemTable& table, std::initializer_list<FindingField> fields);

}  // namespace checks::compare
