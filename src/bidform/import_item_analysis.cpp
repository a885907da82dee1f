// The resource analysis of one bill item (its 工料机分析表) as the 材料 memo of the item's row.
#include <string>
#include <string_view>

#include "bidform/import_context.h"
#include "bidform/import_support.h"
#include "bidform/quota_lookups.h"
#include "bidform/resource_index.h"
#include "common/exchange_format.h"
#include "common/material_memo.h"
#include "platform/xml.h"

namespace {

// The kind of a resource that the unit's 工料机 does not list, told by the fee its name speaks of; the
// last match wins. Empty when the name names none.
std::string KindByName(std::string_view name) {
  std::string kind;
  if (name.find("人工费") != std::string_view::npos) kind = "人工";
  if (name.find("材料费") != std::string_view::npos) kind = "材料";
  if (name.find("机械费") != std::string_view::npos) kind = "机械";
  return kind;
}

// One analysis row as a memo line: its price in both price fields, supplier and kind from 工料机.
// A row without a code is a fee (其他费用 and the like).
MaterialMemoLine AnalysisLine(platform::xml::Node detail, bidform::ResourceIndex& resources,
                              ImportIssues& issues) {
  AttributeReader read(detail, issues);
  MaterialMemoLine line;
  namespace bill = exchange_format::bill;
  line.code = read.Required(bill::kResourceCode);
  line.name = read.Required(bill::kResourceName);
  line.unit = read.Required(bill::kUnit);
  line.base_price = read.Required(bill::kPrice);
  line.price = line.base_price;
  line.quantity = read.Required(bill::kQuantity);
  if (line.code.empty()) {
    line.kind = "费用";
  } else if (const bidform::ResourceRow* resource = resources.First(line.code)) {
    line.kind = resource->mark;
    line.supplier = resource->supplier;
  } else {
    line.kind = KindByName(line.name);
  }
  return line;
}

}  // namespace

void bidform::ImportItemAnalysis(bidform::ImportContext& import, platform::db::DataSet& target,
                                 const std::string& unit_dir, const std::string&,
                                 platform::xml::Node analysis) {
  if (!analysis || target.field("Mark").as_text() != "项") return;
  auto lookups = bidform::QuotaLookupsFor(import, unit_dir);
  bidform::ResourceIndex& resources = lookups->Resources();
  MaterialMemoWriter memo(MemoLayoutFor(import.host_is_v17, import.ini_says_v16),
                          MemoBreaks::kAfterEveryLine);
  for (platform::xml::Node detail : analysis.Children())
    memo.Add(AnalysisLine(detail, resources, import.ImportReport));
  target.edit();
  target.field("材料").set_text(memo.text());
  target.post();
}
