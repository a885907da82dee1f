// The project tree of a national file: ConstructionSummary > ConstructionCost >
// ProjectInstallationWorkCost, whose sections (nested to any depth) hold the units. Every section
// gets a row of 工程项目_Gb; every unit is imported whole before the next child of its section.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "browse/gb_rows.h"
#include "browse/gb_sections.h"
#include "browse/staging_load.h"
#include "browse/staging_memo.h"
#include "common/text_helpers.h"
#include "platform/db/transaction.h"
#include "common/exchange_format_national.h"

namespace national = exchange_format::national;

namespace browse {

namespace {

constexpr std::string_view kSection = national::kSectionalWorks;
constexpr std::string_view kUnit = national::kUnitWorks;

constexpr std::array<AttributeColumn, 10> kSectionColumns = {{
    {"工程名称", national::kName, true},      {"工程编号", national::kNumber, false},    {"标段名称", national::kSegment, false},
    {"总造价", national::kTotal, false},      {"专业类别", national::kSpecialty, false}, {"建设规模", national::kScale, false},
    {"建设规模单位", national::kScaleUnit, false}, {"占整个项目比例", national::kRatios, false}, {"费用代号", national::kCode, false},
    {"备注", national::kRemark, false},
}};

constexpr auto Contains = ContainsText;

// A tree element still to import: a section with its level, or a unit.
struct Pending {
  platform::xml::Node element;
  bool is_section;
  std::int64_t parent_key;
  int level;
  std::string number;
};

// The section's row with the Sort `next_sort`, which then moves on, through `rows` (opened on 工程项目_Gb
// when it is not open yet: opening it anew per row would prepare its statements anew per row); returns
// its KEY (0 when the table could not be opened).
std::int64_t WriteSectionRow(platform::db::Connection& staging, StagingRows& rows, const Pending& section,
                             std::int64_t& next_sort) {
  if (!rows.IsOpen() && !rows.Open(staging, "工程项目_Gb")) return 0;
  rows.Append();
  rows.SetInteger("Sort", next_sort++);
  SetAttributeColumns(rows, section.element, kSectionColumns);
  rows.SetInteger("LEVEL", section.level);
  rows.SetInteger("PARENT", section.parent_key);
  rows.Set("序号", section.number);
  SetSummaryOfCost(rows, section.element, false);
  rows.Post();
  return rows.LastRowId();
}

// The sections and units among a section's children, numbered by one counter in document order; a
// child whose name holds both words is both, section first.
void AddChildren(std::vector<Pending>& pending, const Pending& section, std::int64_t key) {
  std::vector<Pending> children;
  int n = 0;
  for (const platform::xml::Node child : section.element.Children()) {
    if (Contains(child.Name(), kSection))
      children.push_back({child, true, key, section.level + 1, section.number + "." + std::to_string(++n)});
    if (Contains(child.Name(), kUnit)) children.push_back({child, false, key, 0, section.number + "." + std::to_string(++n)});
  }
  pending.insert(pending.end(), children.rbegin(), children.rend());
}

// Depth first in document order, with a stack of its own: no nesting of sections can exhaust the
// call stack. The project-level resources and evaluation materials come after every unit.
void ImportInstallationWorkCost(platform::db::Connection& staging, std::int64_t project_key,
                                platform::xml::Node works) {
  std::vector<Pending> first_level;
  int i = 0;
  for (const platform::xml::Node child : works.Children())
    if (Contains(child.Name(), kSection)) first_level.push_back({child, true, project_key, 2, "1." + std::to_string(++i)});
  std::vector<Pending> pending(first_level.rbegin(), first_level.rend());
  // The section rows met since the last unit are written in one transaction, committed before the
  // next unit (which runs in a transaction of its own): a row apiece would wait on the disk for each.
  std::optional<platform::db::Transaction> sections;
  // The Sort of the next row: the table's last one read once, not per row (a search of the whole table
  // per nested section grows with the square of the nesting), and again after each unit.
  std::int64_t next_sort = NextSort(staging, "工程项目_Gb");
  StagingRows section_rows;
  while (!pending.empty()) {
    const Pending next = std::move(pending.back());
    pending.pop_back();
    if (next.is_section) {
      if (!sections) sections.emplace(staging);
      AddChildren(pending, next, WriteSectionRow(staging, section_rows, next, next_sort));
      continue;
    }
    if (sections) {
      sections->commit();
      sections.reset();
    }
    ImportGbUnitWorks(staging, next.element, next.number, next.parent_key);
    next_sort = NextSort(staging, "工程项目_Gb");
  }
  if (sections) sections->commit();
  if (!works.Child(national::kLabourMaterialsEquipmentsMachinesSummary).IsNull()) ImportGbResourceSummary(staging, 0, works);
  if (!works.Child(national::kBidEvaluationMainMaterial).IsNull()) ImportGbEvaluationMaterials(staging, 0, works);
}

}  // namespace

void ImportGbConstructionSummary(platform::db::Connection& staging, std::int64_t project_key,
                                 platform::xml::Node summary) {
  const platform::xml::Node works = summary.Child(national::kConstructionCost).Child(national::kProjectInstallationWorkCost);
  if (works) ImportInstallationWorkCost(staging, project_key, works);
}

}  // namespace browse
