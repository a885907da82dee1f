// The drawing rules of the browse grids and trees: row, column and draw state -> style.
#include <gtest/gtest.h>

#include <map>

#include "browse/draw_rules.h"

namespace {

using browse::CellState;
using browse::GridRules;
using browse::WindowStandard;
using platform::forms::Alignment;
using platform::forms::CellCanvas;
using platform::forms::Color;
namespace colors = platform::forms::colors;

// Draw puts these two colours on the canvas before the rule runs, and kPlain repeats them, so a
// rule that changes nothing compares equal to kPlain.
constexpr Color kGridText = colors::kWindowText;
constexpr Color kGridBrush = colors::kWindow;

// The four canvas properties a drawing rule may change. The defaulted comparison covers them all,
// so a single EXPECT_EQ also catches a wrong brush or alignment behind a right colour.
struct Style {
  bool bold;
  Color color;
  Color brush;
  Alignment alignment;
  bool operator==(const Style&) const = default;
};

// The grid's own drawing of a cell of a centred column.
const Style kPlain{false, kGridText, kGridBrush, Alignment::kCenter};

// One cell to draw and the style it must end with. The row lists just the fields that matter to
// the case; Draw reads the others as empty.
struct Case {
  const char* name;
  GridRules rules;
  WindowStandard standard;
  std::map<std::string, std::string> row;
  std::string column;
  CellState state;
  Style expected;
};

// Puts the case name and column into the failure message, since many cases share one assertion.
std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name << " / " << c.column; }

// Prepares a canvas as the grid would for a centred column, lets DrawGridCell change it and
// returns what it left there. Each call starts from a new canvas, so no style carries over from
// one case to the next.
Style Draw(const Case& c) {
  CellCanvas canvas;
  canvas.font.color = kGridText;
  canvas.brush = kGridBrush;
  canvas.alignment = Alignment::kCenter;
  // Stands in for the grid's current record. A field missing from the map gives an empty string,
  // the same answer as a field that is present but empty.
  const browse::RowField row = [&c](std::string_view field) {
    const auto found = c.row.find(std::string(field));
    return found == c.row.end() ? std::string() : found->second;
  };
  browse::DrawGridCell(c.rules, c.standard, row, c.column, c.state, canvas);
  return {canvas.font.bold, canvas.font.color, canvas.brush, canvas.alignment};
}

constexpr auto R = WindowStandard::kRegional;
constexpr auto N = WindowStandard::kNational;
// The marked styles are left-aligned while the canvas starts centred, so these cases also prove
// that the rule sets the alignment, not just the font.
const Style kBoldRed{true, colors::kRed, kGridBrush, Alignment::kLeft};
const Style kBoldBlue{true, colors::kBlue, kGridBrush, Alignment::kLeft};
const Style kBoldNavy{true, colors::kNavy, kGridBrush, Alignment::kLeft};
const Style kCurrent{true, colors::kWhite, colors::kHighlight, Alignment::kLeft};
// Amount columns are right-aligned and not bold, even in a row whose text columns are bold.
const Style kAmountNavy{false, colors::kNavy, kGridBrush, Alignment::kRight};
const CellState kNone{};
const CellState kCurrentCell{true, true, true, false};
// Differs from kCurrentCell in the second and fourth flags. On the same 部 row, kCurrentCell gives
// white on the highlight brush, while this state keeps the bold blue on the plain brush.
const CellState kMultiSelectedInCurrentColumn{true, false, true, true};

// The style depends on row and column together: with Mark 段 the column OO turns bold red, but 工程量
// in the same row stays plain. The current cell matters only for some rows: a 定额 row keeps its
// plain look there, while a 部 row turns white on highlight.
TEST(GridRules, EachGridMarksItsRows) {
  // Near misses pin down how values are compared. Fee classes match as exact text, so "1" is
  // marked but "01" and " 1" are not. Among the other items "1" and an empty 序号 count as top level
  // and "1.2" does not. A 项 unit turns a top item red only under the national standard and without
  // a fee class; with class "1" it is navy again.
  const Case cases[] = {
      // 分部分项, 单价措施, 主要清单
      {"段", GridRules::kBill, R, {{"Mark", "段"}}, "OO", kNone, kBoldRed},
      {"contains 段", GridRules::kBill, R, {{"Mark", "税前段"}}, "名称", kNone, kBoldRed},
      {"段 quantity", GridRules::kBill, R, {{"Mark", "段"}}, "工程量", kNone, kPlain},
      {"部", GridRules::kBill, N, {{"Mark", "部"}}, "编号", kNone, kBoldBlue},
      {"项", GridRules::kBill, R, {{"Mark", "项"}}, "单位", kNone, kBoldNavy},
      {"描述", GridRules::kBill, R, {{"Mark", "描述"}}, "Mark", kNone, kBoldNavy},
      {"定额", GridRules::kBill, R, {{"Mark", "定额"}}, "名称", kCurrentCell,
       {false, kGridText, kGridBrush, Alignment::kCenter}},
      {"部 current cell", GridRules::kBill, R, {{"Mark", "部"}}, "名称", kCurrentCell, kCurrent},
      {"部 multi-selected", GridRules::kBill, R, {{"Mark", "部"}}, "名称", kMultiSelectedInCurrentColumn, kBoldBlue},
      // 费用汇总
      {"fee class 1", GridRules::kFeeSummary, R, {{"费用类别", "1"}}, "费用代码", kNone, kBoldNavy},
      {"fee class 21 national name", GridRules::kFeeSummary, N, {{"费用类别", "21"}}, "费用名称", kNone, kBoldNavy},
      {"fee class national code", GridRules::kFeeSummary, N, {{"费用类别", "1"}}, "费用代码", kNone, kPlain},
      {"fee class 2", GridRules::kFeeSummary, R, {{"费用类别", "2"}}, "序号", kNone, kPlain},
      {"fee class 01", GridRules::kFeeSummary, R, {{"费用类别", "01"}}, "序号", kNone, kPlain},
      {"fee class blank 1", GridRules::kFeeSummary, R, {{"费用类别", " 1"}}, "序号", kNone, kPlain},
      {"fee amount", GridRules::kFeeSummary, R, {{"费用类别", "2"}}, "金额", kNone, kAmountNavy},
      // 其他项目
      {"top item", GridRules::kOtherItems, R, {{"序号", "1"}}, "名称", kNone, kBoldNavy},
      {"empty 序号", GridRules::kOtherItems, R, {{"序号", ""}}, "单位", kNone, kBoldNavy},
      {"sub item", GridRules::kOtherItems, R, {{"序号", "1.2"}}, "名称", kNone, kPlain},
      {"sub item amount", GridRules::kOtherItems, R, {{"序号", "1.2"}}, "合价", kNone, kAmountNavy},
      {"top item amount", GridRules::kOtherItems, R, {{"序号", "1"}}, "合价", kCurrentCell,
       {false, colors::kNavy, colors::kHighlight, Alignment::kRight}},
      {"top item rate", GridRules::kOtherItems, R, {{"序号", "1"}}, "费率", kNone, kPlain},
      {"national lump sum", GridRules::kOtherItems, N, {{"序号", "1"}, {"单位", "项"}}, "名称", kNone, kBoldRed},
      {"national with class", GridRules::kOtherItems, N, {{"序号", "1"}, {"单位", "项"}, {"费用类别", "1"}}, "名称",
       kNone, kBoldNavy},
      {"regional lump sum", GridRules::kOtherItems, R, {{"序号", "1"}, {"单位", "项"}}, "名称", kNone, kBoldNavy},
      // 建设项目信息
      {"heading", GridRules::kProjectInfo, R, {{"分类", "类"}}, "属性值", kNone, kBoldBlue},
      {"plain info", GridRules::kProjectInfo, R, {{"分类", ""}}, "属性值", kNone, kPlain},
      // 单项工程汇总
      {"root", GridRules::kProjectSummary, R, {{"Parent", "0"}}, "工程名称", kNone, kBoldBlue},
      {"root amount", GridRules::kProjectSummary, R, {{"Parent", "0"}}, "总造价", kNone,
       {false, colors::kBlue, kGridBrush, Alignment::kRight}},
      {"single item", GridRules::kProjectSummary, R, {{"Parent", "1"}}, "序号", kNone, kBoldNavy},
      {"unit", GridRules::kProjectSummary, R, {{"Parent", "2"}, {"Mark", "定额"}}, "工程名称", kNone, kPlain},
      {"unit amount", GridRules::kProjectSummary, R, {{"Parent", "2"}, {"Mark", "定额"}}, "建筑面积", kNone,
       {false, kGridText, kGridBrush, Alignment::kRight}},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each failing case by name.
  for (const Case& c : cases) EXPECT_EQ(Draw(c), c.expected) << c;
}

// In the project tree, children take precedence over selection: the selected level 1 item with
// children is navy, while the selected level 2 leaf is blue. In the section tree a level 0 item is
// bold with or without children and turns blue only when selected.
TEST(TreeRules, RootsAndSelectedItems) {
  // The first four members are passed to DrawTreeItem; the last three are what the canvas must
  // hold afterwards.
  struct TreeCase {
    browse::TreeRules rules;
    int level;
    bool has_children;
    bool selected;
    bool bold;
    Color color;
    Color brush;
  };
  constexpr Color kTree = colors::kWindow;
  const TreeCase cases[] = {
      {browse::TreeRules::kProjectTree, 0, true, false, true, colors::kBlue, kTree},
      {browse::TreeRules::kProjectTree, 1, true, true, true, colors::kNavy, kTree},
      {browse::TreeRules::kProjectTree, 1, false, false, false, colors::kWindowText, kTree},
      {browse::TreeRules::kProjectTree, 2, false, true, false, colors::kBlue, kTree},
      {browse::TreeRules::kSectionTree, 0, true, false, true, colors::kWindowText, kTree},
      {browse::TreeRules::kSectionTree, 0, false, true, true, colors::kBlue, kTree},
      {browse::TreeRules::kSectionTree, 1, false, false, false, colors::kWindowText, kTree},
  };
  for (const TreeCase& c : cases) {
    platform::forms::ItemCanvas canvas;
    canvas.selected = c.selected;
    // A selected item starts with the highlight colours, as a tree control would hand it over. As
    // each case expects the kTree brush, the rule has to paint over the highlight and not merely
    // leave the canvas alone.
    canvas.font.color = c.selected ? colors::kHighlightText : colors::kWindowText;
    canvas.brush = c.selected ? colors::kHighlight : kTree;
    browse::DrawTreeItem(c.rules, c.level, c.has_children, c.selected, kTree, canvas);
    EXPECT_EQ(canvas.font.bold, c.bold) << c.level << c.selected;
    EXPECT_EQ(canvas.font.color, c.color) << c.level << c.selected;
    EXPECT_EQ(canvas.brush, c.brush) << c.level << c.selected;
  }
}

}  // namespace
