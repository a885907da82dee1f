/*
 * Decides weight, colour, background and alignment of grid cells and tree items from the row's
 * fields and the draw state. The Attach functions install handlers that gather this state at each
 * draw and pass it to DrawGridCell or DrawTreeItem; DrawGridCell hands over to the rule function
 * of the grid. The rules write to the canvas one after another, so a later one overrides what an
 * earlier one set, and amount rules therefore come last. Where no rule applies, the canvas stays
 * as it was handed in.
 */
#include "browse/draw_rules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <initializer_list>

namespace browse {

namespace {

using platform::forms::Alignment;
using platform::forms::CellCanvas;
using platform::forms::Color;
namespace colors = platform::forms::colors;

bool IsOneOf(std::string_view text, std::initializer_list<std::string_view> texts) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A field read as an integer as the data-access layer reads it: blanks around it allowed, no value and
// a text that is no whole number read 0.
long long IntegerOf(const std::string& text) {
  std::string_view view = text;
  while (!view.empty() && view.front() == ' ') view.remove_prefix(1);
  while (!view.empty() && view.back() == ' ') view.remove_suffix(1);
  long long value = 0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  // The whole text must be consumed: " 12 " gives 12, while "12.5" stops at the point and gives 0,
  // as does a number too large for long long.
  return error == std::errc() && end == view.data() + view.size() ? value : 0;
}

// A marked cell: the rule's weight and colour, the current cell white on the highlight colour, the
// text at the left.
void MarkCell(Color color, const CellState& state, CellCanvas& canvas) {
  canvas.font.bold = true;
  canvas.font.color = color;
  // With several rows selected, being selected is not enough: only the focused cell in the current
  // column gets the highlight, so the other selected rows keep the rule's colour.
  if ((state.selected && state.current_column && !state.multi_selection) || (state.focused && state.current_column)) {
    canvas.font.color = colors::kWhite;
    canvas.brush = colors::kHighlight;
  }
  canvas.alignment = Alignment::kLeft;
}

// An amount cell: regular weight, at the right, in the colour given (or the colour it has).
void AmountCell(const Color* color, CellCanvas& canvas) {
  canvas.font.bold = false;
  if (color != nullptr) canvas.font.color = *color;
  canvas.alignment = Alignment::kRight;
}

// Takes no column, so a row of this class is marked across its full width.
void ProjectInfoRules(const RowField& row, const CellState& state, CellCanvas& canvas) {
  if (row("分类") == "类") MarkCell(colors::kBlue, state, canvas);
}

void ProjectSummaryRules(const RowField& row, std::string_view column, const CellState& state, CellCanvas& canvas) {
  // An empty Parent also reads as 0, so such a row counts as a top row.
  const long long parent = IntegerOf(row("Parent"));
  if (parent == 0) MarkCell(colors::kBlue, state, canvas);
  if (parent != 0 && row("Mark").empty()) MarkCell(colors::kNavy, state, canvas);
  // Runs after the marking and passes no colour: an amount in a top row loses the bold and the
  // left alignment but stays blue, or white when it is the current cell.
  if (IsOneOf(column, {"建筑面积", "总造价", "安全文明施工费", "建安劳保费", "暂估合价"})) AmountCell(nullptr, canvas);
}

void BillRules(const RowField& row, std::string_view column, const CellState& state, CellCanvas& canvas) {
  if (!IsOneOf(column, {"OO", "Mark", "编号", "名称", "单位"})) return;
  const std::string mark = row("Mark");
  // Containment here, so any mark that includes 段 turns red; the marks below must match exactly.
  if (mark.find("段") != std::string::npos) MarkCell(colors::kRed, state, canvas);
  if (mark == "部") MarkCell(colors::kBlue, state, canvas);
  if (mark == "项" || mark == "描述") MarkCell(colors::kNavy, state, canvas);
}

void FeeSummaryRules(WindowStandard standard, const RowField& row, std::string_view column, const CellState& state,
                     CellCanvas& canvas) {
  // Compared as text, so a value matches only in exactly this spelling.
  const bool summary_row = IsOneOf(row("费用类别"), {"1", "3", "5", "6", "7", "8", "15", "20", "21"});
  const bool marked_column = standard == WindowStandard::kRegional ? IsOneOf(column, {"序号", "费用代码", "费用名称"})
                                                                   : column == "费用名称";
  if (summary_row && marked_column) MarkCell(colors::kNavy, state, canvas);
  if (column == "金额") AmountCell(&colors::kNavy, canvas);
}

void OtherItemsRules(WindowStandard standard, const RowField& row, std::string_view column, const CellState& state,
                     CellCanvas& canvas) {
  // The number's form gives the level: "2" is a top row, "2.1" is not. An empty 序号 has no point
  // either and counts as top.
  const bool top_row = row("序号").find('.') == std::string::npos;
  if (top_row && !IsOneOf(column, {"费用类别", "计算基数", "计算基础", "费率"})) {
    const bool lump_sum = standard == WindowStandard::kNational && row("费用类别").empty() && row("单位") == "项";
    MarkCell(lump_sum ? colors::kRed : colors::kNavy, state, canvas);
  }
  // Overrides the marking above, so 合价 is navy and regular even in a row otherwise marked red.
  if (column == "合价") AmountCell(&colors::kNavy, canvas);
}

}  // namespace

void DrawGridCell(GridRules rules, WindowStandard standard, const RowField& row, std::string_view column,
                  const CellState& state, CellCanvas& canvas) {
  switch (rules) {
    case GridRules::kProjectInfo: ProjectInfoRules(row, state, canvas); break;
    case GridRules::kProjectSummary: ProjectSummaryRules(row, column, state, canvas); break;
    case GridRules::kBill: BillRules(row, column, state, canvas); break;
    case GridRules::kFeeSummary: FeeSummaryRules(standard, row, column, state, canvas); break;
    case GridRules::kOtherItems: OtherItemsRules(standard, row, column, state, canvas); break;
  }
}

void AttachGridRules(platform::forms::Grid& grid, GridRules rules, WindowStandard standard) {
  // The rule set and the standard are captured by value, so the handler does not depend on this
  // call's arguments staying alive.
  grid.on_draw_cell = [rules, standard](const platform::forms::Grid& drawn, platform::forms::CellDraw& cell) {
    const CellState state{cell.selected, cell.focused, cell.data_col == drawn.selected_index,
                          drawn.MultiSelectionTop() != -1};
    // Fields are fetched only when a rule asks for them, from the grid's data source, which must
    // stand on the drawn row meanwhile. The reference to the grid is used only within this draw
    // call.
    const RowField row = [&drawn](std::string_view field) { return drawn.source->FieldText(field); };
    DrawGridCell(rules, standard, row, cell.column->field, state, cell.canvas);
  };
}

void DrawTreeItem(TreeRules rules, int level, bool has_children, bool selected, Color tree_color,
                  platform::forms::ItemCanvas& canvas) {
  // Set before the level rules, which may replace the font colour: a selected level-1 node with
  // children in the project tree ends up navy on the tree's background, while a selected root of a
  // section tree stays blue and becomes bold.
  if (selected) {
    canvas.font.color = colors::kBlue;
    canvas.brush = tree_color;
  }
  if (rules == TreeRules::kProjectTree) {
    if (level == 0 && has_children) {
      canvas.font.bold = true;
      canvas.font.color = colors::kBlue;
    } else if (level == 1 && has_children) {
      canvas.font.bold = true;
      canvas.font.color = colors::kNavy;
    }
  } else if (level == 0) {
    canvas.font.bold = true;
  }
}

void AttachTreeRules(platform::forms::TreeView& tree, TreeRules rules) {
  // Holds the tree by reference, so the tree must outlive the handler; its colour is read at each
  // draw, and a later change of it takes effect.
  tree.on_custom_draw = [&tree, rules](const platform::forms::TreeNode& node, platform::forms::ItemCanvas& canvas) {
    DrawTreeItem(rules, node.Level(), node.HasChildren(), canvas.selected, tree.color, canvas);
  };
}

}  // namespace browse
