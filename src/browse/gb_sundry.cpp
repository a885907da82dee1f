// The other items of a national unit (Sundry) into 其他项目: for each of its five sections a top row,
// then a row for every group and item element below it, numbered by their places; the provisional
// materials also into 甲方指定暂估价材料.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "browse/gb_rows.h"
#include "browse/gb_sections.h"
#include "browse/staging_load.h"
#include "browse/staging_memo.h"
#include "common/text_helpers.h"
#include "common/exchange_format_national.h"

namespace national = exchange_format::national;

namespace browse {

namespace {

// One write into a column of a row; a column written twice keeps the later value.
struct ColumnWrite {
  // kOptional leaves the column as it was when the element lacks the attribute, while kRequired
  // ends the load. kFixed stores the entry's own text, and kPrefix stores the number worked out
  // from the element's place in the tree.
  enum Source { kOptional, kRequired, kFixed, kPrefix };
  std::string_view column;
  Source source;
  // Stays empty for kPrefix, whose text comes from the walk and not from the table.
  std::string_view value = {};  // the attribute, or the fixed text
};
using W = ColumnWrite;

// The span only points at its list of writes, so the list must outlive the RowKind; the constexpr
// arrays below last for the whole program.
struct RowKind {
  std::string_view element;  // matched exactly
  std::span<const ColumnWrite> writes;
};

// The element names and column lists that tell the shared walk in ImportSundrySection how to treat
// one section. The three kinds differ in name and columns only; the depth of an element plays no
// part in choosing its kind.
struct SundrySection {
  RowKind top, group, item;
};

// ---- 暂列金额 --------------------------------------------------------------------------------------
constexpr ColumnWrite kSumsTop[] = {{"序号", W::kOptional, national::kCode}, {"名称", W::kRequired, national::kName},
                                    {"单位", W::kFixed, "项"},      {"合价", W::kOptional, national::kTotal},
                                    {"费用代号", W::kOptional, national::kCode}, {"备注", W::kOptional, national::kRemark}};
// The order of entries matters here. 单价 first takes Total and is then replaced by Price if there
// is one: Total 500 with Price 50 stores 50, and Total 500 alone stores 500. The fixed 项 follows
// Unit, so a group's 单位 ends as 项 whatever the attribute holds.
constexpr ColumnWrite kSumsGroup[] = {
    {"序号", W::kPrefix},  {"名称", W::kRequired, national::kName},   {"单位", W::kOptional, national::kUnit},
    {"单位", W::kFixed, "项"}, {"单价", W::kRequired, national::kTotal}, {"单价", W::kOptional, national::kPrice},
    {"合价", W::kRequired, national::kTotal}, {"结算金额", W::kOptional, national::kSettlementTotal}, {"Mark", W::kFixed, "项"},
    {"工程量", W::kOptional, national::kQuantity}, {"计算基数", W::kOptional, national::kQtyFormula}, {"费率", W::kOptional, national::kRate},
    {"费用类别", W::kOptional, national::kKind}, {"费用代号", W::kOptional, national::kCode}, {"备注", W::kOptional, national::kRemark}};
// Falls back from Price to Total for 单价 as the group does, but keeps the element's own Unit and
// writes no Mark.
constexpr ColumnWrite kSumsItem[] = {
    {"序号", W::kPrefix},  {"名称", W::kRequired, national::kName},   {"单位", W::kOptional, national::kUnit},
    {"单价", W::kRequired, national::kTotal}, {"单价", W::kOptional, national::kPrice}, {"合价", W::kRequired, national::kTotal},
    {"结算金额", W::kOptional, national::kSettlementTotal}, {"工程量", W::kOptional, national::kQuantity},
    {"计算基数", W::kOptional, national::kQtyFormula}, {"费率", W::kOptional, national::kRate}, {"费用类别", W::kOptional, national::kKind},
    {"费用代号", W::kOptional, national::kCode}, {"备注", W::kOptional, national::kRemark}};

// ---- 专业工程暂估价 ----------------------------------------------------------------------------------
constexpr ColumnWrite kSpecialtyTop[] = {
    {"序号", W::kOptional, national::kCode}, {"名称", W::kRequired, national::kName}, {"单位", W::kFixed, "项"},
    {"暂估金额", W::kOptional, national::kProvisionalTotal}, {"结算金额", W::kOptional, national::kSettlementTotal},
    {"差额", W::kOptional, national::kTotalDifference}, {"费用代号", W::kOptional, national::kCode}, {"备注", W::kOptional, national::kRemark}};
// The fixed 项 comes after Unit and so decides 单位. Mark 项 tells a group row from an item row, which
// gets an empty Mark.
constexpr ColumnWrite kSpecialtyGroup[] = {
    {"序号", W::kPrefix}, {"名称", W::kRequired, national::kName}, {"工程内容", W::kOptional, national::kContent},
    {"单位", W::kOptional, national::kUnit}, {"单位", W::kFixed, "项"}, {"暂估金额", W::kOptional, national::kProvisionalTotal},
    {"结算金额", W::kOptional, national::kSettlementTotal}, {"差额", W::kOptional, national::kTotalDifference},
    {"费用代号", W::kOptional, national::kCode}, {"费用类别", W::kOptional, national::kKind}, {"备注", W::kOptional, national::kRemark},
    {"Mark", W::kFixed, "项"}};
constexpr ColumnWrite kSpecialtyItem[] = {
    {"序号", W::kPrefix}, {"名称", W::kRequired, national::kName}, {"工程内容", W::kOptional, national::kContent},
    {"单位", W::kOptional, national::kUnit}, {"工程量", W::kOptional, national::kQuantity}, {"计算基数", W::kOptional, national::kQtyFormula},
    {"单价", W::kOptional, national::kPrice}, {"费率", W::kOptional, national::kRate}, {"暂估金额", W::kOptional, national::kProvisionalTotal},
    {"结算金额", W::kOptional, national::kSettlementTotal}, {"差额", W::kOptional, national::kTotalDifference},
    {"费用代号", W::kOptional, national::kCode}, {"费用类别", W::kOptional, national::kKind}, {"备注", W::kOptional, national::kRemark},
    {"Mark", W::kFixed, ""}};

// ---- 计日工 ------------------------------------------------------------------------------------------
constexpr ColumnWrite kDayWorkTop[] = {
    {"序号", W::kPrefix}, {"序号", W::kOptional, national::kCode}, {"名称", W::kRequired, national::kName},
    {"单位", W::kOptional, national::kUnit}, {"单位", W::kFixed, "项"}, {"暂定合价", W::kOptional, national::kProvisionalTotal},
    {"合价", W::kOptional, national::kTotal}, {"费用代号", W::kOptional, national::kCode}, {"备注", W::kOptional, national::kRemark}};
// 序号 is the place number even when the group has a Code; the Code goes to 费用代号 alone.
constexpr ColumnWrite kDayWorkGroup[] = {
    {"序号", W::kPrefix}, {"名称", W::kRequired, national::kName}, {"单位", W::kOptional, national::kUnit},
    {"暂定合价", W::kOptional, national::kProvisionalTotal}, {"合价", W::kOptional, national::kTotal},
    {"费用代号", W::kOptional, national::kCode}, {"备注", W::kOptional, national::kRemark}, {"Mark", W::kFixed, "项"}};
// Unlike the items of the other sections, a day work item takes 序号 from its own Number attribute.
// There is no kPrefix entry to fall back on, so an item without Number gets no 序号 from this list.
constexpr ColumnWrite kDayWorkItem[] = {
    {"序号", W::kOptional, national::kNumber}, {"名称", W::kRequired, national::kName}, {"型号规格", W::kOptional, national::kSpecification},
    {"单位", W::kOptional, national::kUnit}, {"暂定数量", W::kOptional, national::kProvisionalQuantity},
    {"数量", W::kOptional, national::kQuantity}, {"单价", W::kOptional, national::kPrice},
    {"暂定合价", W::kOptional, national::kProvisionalTotal}, {"合价", W::kOptional, national::kTotal},
    {"备注", W::kOptional, national::kRemark}, {"Mark", W::kFixed, ""}};

// ---- 总承包服务费: an item's Quantity goes to 综合单价 and its Rate to 数量 ---------------------------
constexpr ColumnWrite kAttendanceTop[] = {
    {"序号", W::kPrefix}, {"序号", W::kOptional, national::kCode}, {"名称", W::kRequired, national::kName}, {"单位", W::kFixed, "项"},
    {"合价", W::kOptional, national::kTotal}, {"费用类别", W::kOptional, national::kKind}, {"费用代号", W::kOptional, national::kCode},
    {"备注", W::kOptional, national::kRemark}};
constexpr ColumnWrite kAttendanceGroup[] = {
    {"序号", W::kPrefix}, {"序号", W::kOptional, national::kCode}, {"名称", W::kRequired, national::kName},
    {"合价", W::kOptional, national::kTotal}, {"费用类别", W::kOptional, national::kKind}, {"费用代号", W::kOptional, national::kCode},
    {"备注", W::kOptional, national::kRemark}, {"Mark", W::kFixed, "项"}};
// An item keeps its place number in 序号, with no Code to replace it.
constexpr ColumnWrite kAttendanceItem[] = {
    {"序号", W::kPrefix}, {"名称", W::kRequired, national::kName}, {"工程内容", W::kOptional, national::kContent},
    {"综合单价", W::kOptional, national::kQuantity}, {"计算基数", W::kOptional, national::kQtyFormula}, {"数量", W::kOptional, national::kRate},
    {"合价", W::kOptional, national::kTotal}, {"费用类别", W::kOptional, national::kKind}, {"备注", W::kOptional, national::kRemark},
    {"Mark", W::kFixed, ""}};

// 合价 is filled from the provisional total here, not from Total as in the top rows of the other
// sections that have this column. No entry uses kPrefix.
constexpr ColumnWrite kProvisionalMaterialTop[] = {
    {"序号", W::kOptional, national::kCode}, {"名称", W::kRequired, national::kName}, {"单位", W::kFixed, "项"},
    {"合价", W::kOptional, national::kProvisionalTotal}, {"费用代号", W::kOptional, national::kCode}, {"备注", W::kOptional, national::kRemark}};

// Name is the one required attribute: a material without it ends the load, while any other missing
// value is passed over.
constexpr std::array<AttributeColumn, 13> kMaterialColumns = {{
    {"名称", national::kName, true},        {"编码", national::kNumber, false},      {"规格", national::kSpecification, false},
    {"单位", national::kUnit, false},       {"暂估数量", national::kProvisionalQuantity, false}, {"确认数量", national::kQuantity, false},
    {"单价", national::kProvisionalPrice, false}, {"确认单价", national::kPrice, false}, {"单价差额", national::kPriceDifference, false},
    {"暂估合价", national::kProvisionalTotal, false}, {"确认合价", national::kTotal, false}, {"合价差额", national::kTotalDifference, false},
    {"备注", national::kRemark, false},
}};

// Each element below the top is compared with these names, so an item may stand directly under the
// top or inside groups nested to any depth.
const SundrySection kProvisionalSums{{national::kProvisionalSums, kSumsTop},
                                     {national::kProvisionalSumsGroup, kSumsGroup},
                                     {national::kProvisionalSumsItem, kSumsItem}};
const SundrySection kSpecialty{{national::kSpecialtyProvisionalPrice, kSpecialtyTop},
                               {national::kSpecialtyProvisionalPriceGroup, kSpecialtyGroup},
                               {national::kSpecialtyProvisionalPriceItem, kSpecialtyItem}};
const SundrySection kDayWork{{national::kDayWorkRate, kDayWorkTop}, {national::kDayWorkRateGroup, kDayWorkGroup}, {national::kDayWorkRateItem, kDayWorkItem}};
const SundrySection kAttendance{{national::kMainContractorAttendance, kAttendanceTop},
                                {national::kMainContractorAttendanceGroup, kAttendanceGroup},
                                {national::kMainContractorAttendanceItem, kAttendanceItem}};

// Appends and posts one row of 其他项目. `rows` must already be open on that table, and `prefix`
// matters only to lists with a kPrefix entry.
void WriteRow(platform::db::Connection& staging, StagingRows& rows, std::int64_t unit_id, platform::xml::Node element,
              std::span<const ColumnWrite> writes, const std::string& prefix) {
  // Read again for every row, because the table is shared by all sections and units and the
  // previous row has been posted by now. Sort therefore runs on through the whole table instead of
  // starting again at 1 for each section.
  const std::int64_t sort = NextSort(staging, "其他项目");
  rows.Append();
  rows.SetInteger("工程ID", unit_id);
  rows.SetInteger("Sort", sort);
  // Entries are applied strictly in list order; the lists rely on this wherever a later entry
  // overrides a default.
  for (const ColumnWrite& write : writes) {
    switch (write.source) {
      case ColumnWrite::kOptional:
        rows.SetOptional(write.column, element, write.value);
        break;
      case ColumnWrite::kRequired:
        rows.SetRequired(write.column, element, write.value);
        break;
      case ColumnWrite::kFixed:
        rows.Set(write.column, write.value);
        break;
      case ColumnWrite::kPrefix:
        rows.Set(write.column, prefix);
        break;
    }
  }
  rows.Post();
}

// The child's number: the element's number, a full stop and the child's place, unless the element's
// number begins with the whole number 0 (the top element's "0"): then the place alone.
std::string ChildPrefix(const std::string& prefix, int place) {
  // Places start at 1, so only the top's "0" has a leading 0. Its second child becomes "2", and
  // the third child of that one "2.3", whose leading number is 2 and which therefore goes on to
  // "2.3.1".
  return LeadingInteger(prefix) != 0 ? prefix + "." + std::to_string(place) : std::to_string(place);
}

// The section element and everything below it, depth first, with a stack of its own. Every child
// counts for the numbering, whether it gives a row or not.
void ImportSundrySection(platform::db::Connection& staging, std::int64_t unit_id,
                         platform::xml::Node top, const SundrySection& section) {
  // A unit without this section gives a null node here and simply gets no rows.
  if (!top) return;
  StagingRows rows;
  if (!rows.Open(staging, "其他项目")) return;
  struct Pending {
    platform::xml::Node element;
    std::string prefix;
  };
  // A top list that has a kPrefix entry stores this "0" as 序号 unless the Code written after it
  // takes its place.
  std::vector<Pending> pending{{top, "0"}};
  while (!pending.empty()) {
    // Taken out of the vector before pop_back destroys the entry and before the pushes below can
    // move the storage.
    const Pending next = std::move(pending.back());
    pending.pop_back();
    const std::string_view name = next.element.Name();
    // An element matching none of the three names gives no row, yet its children are still
    // visited. With a group, an unknown element and an item as children of the top, the rows are
    // numbered 1 and 3.
    for (const RowKind* kind : {&section.top, &section.group, &section.item})
      if (name == kind->element) WriteRow(staging, rows, unit_id, next.element, kind->writes, next.prefix);
    const std::vector<platform::xml::Node> children = next.element.Children();
    // Pushed last to first, so the first child is popped next and its whole subtree is done before
    // its sibling. This keeps Sort in document order. The test comes before the decrement takes
    // effect, so the unsigned index ends after 0 without being used wrapped round.
    for (size_t i = children.size(); i-- > 0;)
      pending.push_back({children[i], ChildPrefix(next.prefix, static_cast<int>(i) + 1)});
  }
}

// Does not use the section walk: the top gives one row of 其他项目, and its direct children go to a
// table of their own, whatever their element names. Nothing deeper is read.
void ImportProvisionalMaterial(platform::db::Connection& staging, std::int64_t unit_id,
                               platform::xml::Node top) {
  if (!top) return;
  {
    // The inner block ends the use of 其他项目 before the materials table is opened.
    StagingRows rows;
    if (!rows.Open(staging, "其他项目")) return;
    // The empty prefix is never stored, as this list has no kPrefix entry.
    WriteRow(staging, rows, unit_id, top, kProvisionalMaterialTop, "");
  }
  StagingRows materials;
  // The top row has been posted by this point and stays when the materials table cannot be opened;
  // the rest of the unit is still imported.
  if (!materials.Open(staging, "甲方指定暂估价材料")) return;
  int place = 0;
  for (const platform::xml::Node material : top.Children()) {
    materials.Append();
    materials.SetInteger("工程ID", unit_id);
    // Counts from 1 for each call, so Sort orders the materials within one 工程ID and repeats
    // between units, unlike the running Sort of 其他项目.
    materials.SetInteger("Sort", ++place);
    SetAttributeColumns(materials, material, kMaterialColumns);
    materials.Post();
  }
}

}  // namespace

// Called inside the transaction of ImportGbUnitWorks, so a required attribute missing in any
// section undoes the whole unit, including the sections already written here.
void ImportGbSundry(platform::db::Connection& staging, std::int64_t unit_id,
                    platform::xml::Node sundry) {
  if (!sundry) return;
  // The order of these calls is the order of the sections in 其他项目, since each row takes the next
  // free Sort. Child returns a null node for an absent section, which the callees skip, so later
  // sections move up without a gap in Sort.
  ImportSundrySection(staging, unit_id, sundry.Child(national::kProvisionalSums), kProvisionalSums);
  ImportProvisionalMaterial(staging, unit_id, sundry.Child(national::kProvisionalMaterial));
  ImportSundrySection(staging, unit_id, sundry.Child(national::kSpecialtyProvisionalPrice), kSpecialty);
  ImportSundrySection(staging, unit_id, sundry.Child(national::kDayWorkRate), kDayWork);
  ImportSundrySection(staging, unit_id, sundry.Child(national::kMainContractorAttendance), kAttendance);
}

}  // namespace browse
