// The project-fact and material comparisons of the five-point pre-check.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "checks/five_point.h"
#include "checks/scratch_store.h"
#include "common/keyed_rows.h"

using checks::FivePointRun;

std::string FivePointRun::CompareProjectInfo() {
  const std::vector<checks::FactRow> facts = checks::ReadFactRows(FDZtb);
  if (facts.empty()) return {};
  // The first-loaded file (the tender) is the reference; only its facts are looked for in the other.
  const std::string& reference = facts.front().mark;
  std::set<std::pair<std::string, std::int64_t>> other_facts;  // (名称, 文件类型) of the other file
  for (const checks::FactRow& fact : facts) {
    if (fact.mark != reference) other_facts.emplace(fact.name, fact.file_type);
  }
  std::string text;
  for (const checks::FactRow& fact : facts) {
    if (fact.mark != reference) break;
    // The bid must state the fact under a file type other than the tender's.
    const auto first = other_facts.lower_bound({fact.name, INT64_MIN});
    bool found = false;
    for (auto at = first; at != other_facts.end() && at->first == fact.name; ++at) {
      if (at->second != fact.file_type) found = true;
    }
    if (!found) text += "投标文件不存在该项：" + fact.name + "\r\n";
  }
  return text;
}

std::string FivePointRun::CompareMaterials() {
  const std::vector<checks::MaterialRow> tender = checks::ReadMaterialRows(FDZtb, checks::kTenderMaterials);
  const std::vector<checks::MaterialRow> bid = checks::ReadMaterialRows(FDZtb, checks::kBidMaterials);
  using Key = std::array<std::string_view, 3>;
  KeyedRows first_bid;
  for (size_t i = 0; i < bid.size(); ++i) first_bid.Add(Key{bid[i].project, bid[i].mark, bid[i].code}, i);

  std::string text;
  for (const checks::MaterialRow& t : tender) {
    const std::string head = "【" + t.project + "】 【" + t.mark + " 】";
    const std::optional<size_t> found = first_bid.Find(Key{t.project, t.mark, t.code});
    if (!found) {
      text += head + t.code + "...缺项\r\n";
      continue;
    }
    const checks::MaterialRow& b = bid[*found];
    if (t.name != b.name) text += head + t.code + "：" + t.name + " ...名称不符\r\n";
    if (t.unit != b.unit) text += head + t.code + "：" + t.name + " ...单位不符\r\n";
  }
  // The evaluation and contractor lists carry prices: a bid price of 0 (or none) is a finding.
  for (const checks::MaterialRow& b : bid) {
    const bool priced = b.mark.find("评标") != std::string::npos || b.mark.find("承包人") != std::string::npos;
    if (priced && b.price.as_double() == 0.0)
      text += "【" + b.project + "】 【" + b.mark + " 】" + b.code + b.name + "...单价=0...缺项\r\n";
  }
  return text;
}
