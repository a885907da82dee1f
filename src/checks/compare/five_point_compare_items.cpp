// The item comparison of the five-point pre-check: bill items, measures and fee-summary rows (no
// heading), other items, day work and fee rates, tender rows against bid rows. Every lookup takes the
// first matching row in load order, through an index built once per table.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks/compare/compare_frame.h"
#include "checks/five_point.h"
#include "checks/scratch_store.h"
#include "common/keyed_rows.h"
#include "common/number_forms.h"
#include "common/scoped_window.h"
#include "common/text_helpers.h"
#include "platform/text.h"

using checks::FivePointRun;

namespace {

using checks::ComparisonRow;
using Key = std::array<std::string_view, 3>;
using Index = KeyedRows;

// Quantities and amounts count as equal within this margin: 10 against 10.00005 gives no finding,
// 10 against 10.001 does.
constexpr double kAmountTolerance = 0.0001;
// Rates need a far tighter margin than amounts: 3.5 against 3.50001 differs by 0.00001, which is
// reported here but would pass under kAmountTolerance.
constexpr double kRateTolerance = 0.0000001;

// The first row (in load order) of every key among the rows that `take` accepts.
template <class KeyOf, class Take>
Index FirstRows(const std::vector<ComparisonRow>& rows, KeyOf key_of, Take take) {
  // The stored positions are those in the full `rows`, not among the accepted rows, so a caller
  // can use a found position directly on the vector it passed in.
  Index index;
  index.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    if (take(rows[i])) index.Add(key_of(rows[i]), i);
  }
  return index;
}

// The section is part of this key, so equal codes in two sections of one project stay apart. The
// parts are views into the row's own strings, so a key must not outlive its row.
Key ByCode(const ComparisonRow& row) { return {row.project, row.section, row.code}; }
// This key leaves the section out: rows of different sections with the same project, mark and name
// fall together, and each caller narrows the sections through its index or its row filters.
Key ByName(const ComparisonRow& row) { return {row.project, row.mark, row.name}; }
bool AnyRow(const ComparisonRow&) { return true; }

double Number(const platform::db::Value& value) { return value.as_double(); }
std::string NumberText(const platform::db::Value& value) { return FloatToStr(value.as_double()); }
// A stored value's text: the empty text for no value.
std::string StoredText(const platform::db::Value& value) {
  return value.is_null() ? std::string() : FloatToStr(value.as_double());
}

// These two sections have comparisons of their own by name, so the bill comparison leaves them out
// on both sides to keep a row from being reported twice.
bool IsOtherOrDayWork(const ComparisonRow& row) { return row.section == "其他项目" || row.section == "计日工"; }

// Every line ends in CR LF, the last one too; AppendSection counts on that for its spacing.
std::string LinesText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Sections after the first go under their heading, after two empty lines when the report holds text.
void AppendSection(std::string& report, std::string_view heading, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  if (!platform::TrimView(report).empty()) {
    // The text so far already ends its last line, so these two line breaks show as two empty lines
    // before the heading.
    report += "\r\n\r\n " + std::string(heading) + "\r\n";
  } else {
    // Assigning instead of appending drops a report of nothing but blanks, so the first section
    // with findings starts the text with its heading.
    report = std::string(heading) + "\r\n";
  }
  report += LinesText(lines);
}

// The comparison of `tender` with `bid` through the one comparison loop, each row's match the first
// row of the other side with its key.
template <class KeyOf>
checks::compare::RowComparison ComparisonOf(const std::vector<ComparisonRow>& tender, const std::vector<ComparisonRow>& bid,
                                            const Index& bid_index, const Index& tender_index, KeyOf key_of) {
  // Only the sizes and the two lookups are set here; the caller adds the row filters and the
  // callbacks. The lookups hold references to both row vectors and both indexes, so these must
  // stay alive until CompareRows has returned; only `key_of` is copied.
  checks::compare::RowComparison rows;
  rows.tender_rows = tender.size();
  rows.bid_rows = bid.size();
  rows.bid_match = [&bid_index, &tender, key_of](std::size_t t) { return bid_index.Find(key_of(tender[t])); };
  rows.tender_match = [&tender_index, &bid, key_of](std::size_t b) { return tender_index.Find(key_of(bid[b])); };
  return rows;
}

std::vector<std::string> CompareBillItems(const std::vector<ComparisonRow>& tender,
                                          const std::vector<ComparisonRow>& bid) {
  std::vector<std::string> lines;
  // Both indexes cover every row, while the filters below only choose which rows are walked. A
  // walked row may therefore match one that the filter of the other side would skip.
  const Index bid_by_code = FirstRows(bid, ByCode, AnyRow);
  const Index tender_by_code = FirstRows(tender, ByCode, AnyRow);
  checks::compare::RowComparison rows = ComparisonOf(tender, bid, bid_by_code, tender_by_code, ByCode);
  rows.compares_tender_row = [&](std::size_t i) {
    const ComparisonRow& t = tender[i];
    // A tender row qualifies by its mark or by its unit, a bid row by its mark alone.
    return !IsOtherOrDayWork(t) && (t.mark == "项" || t.unit == "项");
  };
  rows.compares_bid_row = [&](std::size_t i) { return !IsOtherOrDayWork(bid[i]) && bid[i].mark == "项"; };
  rows.missing = [&](std::size_t i) {
    const ComparisonRow& t = tender[i];
    lines.push_back("【" + t.project + "】 " + t.section + "：" + t.code + " " + t.name + "...缺项");
  };
  rows.matched = [&](std::size_t i, std::size_t j) {
    const ComparisonRow& t = tender[i];
    const ComparisonRow& b = bid[j];
    // The item number comes from the bid row, so that the reader can find the line in the bid;
    // project, section and code are the tender's. One matched pair can give up to three lines:
    // name, unit and quantity.
    const std::string head = "【" + t.project + "】 " + t.section + " 第 " + b.seq + " 项：" + t.code;
    if (t.name != b.name) lines.push_back(head + "...名称不符：招标文件名称=" + t.name + " ● 软件名称=" + b.name);
    if (t.unit != b.unit) lines.push_back(head + "...单位不符：招标文件单位=" + t.unit + " ● 软件单位=" + b.unit);
    if (DiffersBeyond(Number(t.quantity), Number(b.quantity), kAmountTolerance)) {
      // For lump-sum measures the quantity field is worded as a rate, though it is still compared
      // with the amount tolerance.
      const std::string what = t.section == "总价措施" ? "费率" : "工程量";
      lines.push_back(head + "..." + what + "不符：招标文件" + what + "=" + NumberText(t.quantity) + " ● 软件" + what +
                      "=" + NumberText(b.quantity));
    }
  };
  rows.bid_row = [&](std::size_t j, std::optional<std::size_t> in_tender) {
    const ComparisonRow& b = bid[j];
    if (!in_tender) lines.push_back("【" + b.project + "】 " + b.section + "：" + b.code + " " + b.name + "...多项");
  };
  // The callbacks fill `lines` only while this runs, so it must come after all of them are set and
  // before the return.
  checks::compare::CompareRows(rows);
  return lines;
}

std::vector<std::string> CompareOtherItems(const std::vector<ComparisonRow>& tender,
                                           const std::vector<ComparisonRow>& bid, const Index& tender_by_name) {
  std::vector<std::string> lines;
  auto other = [](const ComparisonRow& row) { return row.section == "其他项目"; };
  // A bid row of another section cannot stand in for a missing 其他项目 row, because this index holds
  // that section only. The shared tender index holds all sections, so a bid row counts as added
  // only when no tender row at all has its key.
  const Index bid_by_name = FirstRows(bid, ByName, other);
  checks::compare::RowComparison rows = ComparisonOf(tender, bid, bid_by_name, tender_by_name, ByName);
  rows.compares_tender_row = [&](std::size_t i) { return other(tender[i]); };
  rows.compares_bid_row = [&](std::size_t j) { return other(bid[j]); };
  auto head = [&](const ComparisonRow& t) {
    return "【" + t.project + "】 取费标准名称=" + t.mark + "  " + t.code + " " + t.name;
  };
  rows.missing = [&](std::size_t i) { lines.push_back(head(tender[i]) + "...缺项"); };
  rows.matched = [&](std::size_t i, std::size_t j) {
    if (DiffersBeyond(Number(tender[i].quantity), Number(bid[j].quantity), kAmountTolerance))
      lines.push_back(head(tender[i]) + "...金额不符");
  };
  rows.bid_row = [&](std::size_t j, std::optional<std::size_t> in_tender) {
    const ComparisonRow& b = bid[j];
    if (!in_tender) lines.push_back("【" + b.project + "】 取费标准名称=" + b.mark + " " + b.code + " " + b.name + "...多项");
  };
  checks::compare::CompareRows(rows);
  return lines;
}

std::vector<std::string> CompareDayWork(const std::vector<ComparisonRow>& tender,
                                        const std::vector<ComparisonRow>& bid, const Index& tender_by_name) {
  std::vector<std::string> lines;
  auto day_work = [](const ComparisonRow& row) { return row.section == "计日工"; };
  // The bid side is searched in every section: only 工程名称, 标志 and 名称 must agree.
  const Index bid_by_name = FirstRows(bid, ByName, AnyRow);
  checks::compare::RowComparison rows = ComparisonOf(tender, bid, bid_by_name, tender_by_name, ByName);
  rows.compares_tender_row = [&](std::size_t i) { return day_work(tender[i]); };
  // The index above spans all sections, but only the bid's day-work rows are walked for empty
  // codes and additions.
  rows.compares_bid_row = [&](std::size_t j) { return day_work(bid[j]); };
  auto head = [&](const ComparisonRow& t) { return "【" + t.project + "】 取费标准名称=" + t.mark + "  " + t.code; };
  rows.missing = [&](std::size_t i) { lines.push_back(head(tender[i]) + "...缺项"); };
  rows.matched = [&](std::size_t i, std::size_t j) {
    const ComparisonRow& t = tender[i];
    if (DiffersBeyond(Number(t.quantity), Number(bid[j].quantity), kAmountTolerance))
      lines.push_back(head(t) + " " + t.name + "...数量不符");
  };
  rows.bid_row = [&](std::size_t j, std::optional<std::size_t> in_tender) {
    const ComparisonRow& b = bid[j];
    const std::string bid_head = "【" + b.project + "】 取费标准名称=" + b.mark + "：" + b.code + " " + b.name;
    // The two tests are independent: a bid row without a code that the tender also lacks gives two
    // lines, first 编码为空, then 多项.
    if (b.code.empty()) lines.push_back(bid_head + "...编码为空");
    if (!in_tender) lines.push_back(bid_head + "...多项");
  };
  checks::compare::CompareRows(rows);
  return lines;
}

std::vector<std::string> CompareRates(const std::vector<ComparisonRow>& tender, const std::vector<ComparisonRow>& bid) {
  using RateKey = std::array<std::string_view, 4>;
  // The category is not part of the key, so `first_tender` may return a tender row of another
  // category than the bid row's.
  auto key_of = [](const ComparisonRow& row) { return RateKey{row.project, row.mark, row.name, row.section}; };
  KeyedRows first_tender;
  // Kept apart from `first_tender` because the first row of a key may be of category 5 while a
  // later one is of 1 to 4; only the presence of such a row matters.
  KeyedRows has_category_1_to_4;
  for (size_t i = 0; i < tender.size(); ++i) {
    const RateKey key = key_of(tender[i]);
    first_tender.Add(key, i);
    const auto category = tender[i].category.as_int64();
    if (category >= 1 && category <= 4) has_category_1_to_4.Add(key, i);
  }
  std::vector<std::string> lines;
  for (const ComparisonRow& b : bid) {
    // The walk goes over the bid alone. As the mark is part of the key, only tender rows marked
    // 费率检查 can match.
    if ((b.section != "费用汇总" && b.section != "总价措施") || b.mark != "费率检查") continue;
    const RateKey key = key_of(b);
    // A category-5 rate that the tender lists under categories 1 to 4 is compared there.
    if (b.category.as_int64() == 5 && has_category_1_to_4.Contains(key)) continue;
    const std::optional<size_t> found = first_tender.Find(key);
    // A rate the tender lacks is passed over without a finding, and a tender rate the bid lacks is
    // never looked for.
    if (!found) continue;
    const ComparisonRow& t = tender[*found];
    if (DiffersBeyond(Number(b.quantity), Number(t.quantity), kRateTolerance)) {
      // A rate with no stored value leaves its place empty, so the line reads (%) instead of
      // showing a zero.
      lines.push_back("【" + b.project + "】" + b.section + "：" + b.name + "...投标文件费率=(" + StoredText(b.quantity) +
                      "%)!=招标文件费率(" + StoredText(t.quantity) + "%)");
    }
  }
  return lines;
}

}  // namespace

std::string FivePointRun::CompareTenderBidItems() {
  const std::vector<ComparisonRow> tender = checks::ReadComparisonRows(FDZtb, checks::kTenderTag);
  const std::vector<ComparisonRow> bid = checks::ReadComparisonRows(FDZtb, checks::kBidTag);
  std::string report;
  {
    const auto wait = ScopedWindow::Wait("正在检查清单项目...请稍候...");
    // The bill findings open the report without a heading. When there are none the report stays
    // empty, and the next section with findings starts it.
    report = LinesText(CompareBillItems(tender, bid));
  }
  // Built once over all tender rows and passed to both comparisons below, so it has to outlive
  // their blocks. Each block ends the life of its `wait` before the next one is made.
  const Index tender_by_name = FirstRows(tender, ByName, AnyRow);
  {
    const auto wait = ScopedWindow::Wait("正在检查其他项目...请稍候...");
    AppendSection(report, "[其他项目]", CompareOtherItems(tender, bid, tender_by_name));
  }
  {
    const auto wait = ScopedWindow::Wait("正在检查计日工...请稍候...");
    AppendSection(report, "[计日工]", CompareDayWork(tender, bid, tender_by_name));
  }
  AppendSection(report, "[费率检查]", CompareRates(tender, bid));
  return report;
}
