#include "precheck/precheck_session.h"

#include <charconv>

#include "precheck/precheck_window.h"

namespace precheck {

namespace {

constexpr std::string_view kTablePrefix = "MemTable";

// A finding named by --locate's text: its table, its row, and the result table the row counts in (the
// table itself, or the result table above a tender-data table).
struct FindingRef {
  std::string table;
  std::size_t row = 0;
  std::string result_suffix;  // "FbW" for MemTableFbW and MemTableFbzW
  bool tender_data = false;
};

// TABLE:ROW; nullopt when the text is not of that form or names none of the window's tables.
std::optional<FindingRef> ParseFindingRef(const TFormZtbWty& window, std::string_view text) {
  const auto colon = text.rfind(':');
  FindingRef finding;
  finding.table = std::string(text.substr(0, colon == std::string_view::npos ? text.size() : colon));
  if (colon != std::string_view::npos) {
    const std::string_view number = text.substr(colon + 1);
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), finding.row);
    if (error != std::errc() || end != number.data() + number.size() || number.empty()) return std::nullopt;
  }
  if (!finding.table.starts_with(kTablePrefix) || !window.Has(finding.table)) return std::nullopt;
  const std::string suffix = finding.table.substr(kTablePrefix.size());
  finding.tender_data = suffix.ends_with("zW");
  finding.result_suffix = finding.tender_data ? suffix.substr(0, suffix.size() - 2) + "W" : suffix;
  return finding;
}

// Where the viewer of the finding's file shows it after the double click.
LocatedFinding ShownPlace(TFormZtbWty& window, const browse::TFormReadZtb& viewer) {
  LocatedFinding located;
  located.page = window.RzPageControl1.active_page()->caption;
  if (const auto* node = viewer.TreeViewXm.selected()) located.node = node->text;
  located.project_id = viewer.SelectedProjectId;
  const platform::forms::TabSheet* sheet = viewer.RzPageControl1.active_page();
  located.sheet = sheet ? sheet->caption : std::string();
  return located;
}

// Double-clicks the finding (a row the result table has). A tender-data table shows the tender's rows
// of the current row of the result table above it: that row is pressed, then the tender row
// double-clicked.
LocatedFinding DoubleClickFinding(TFormZtbWty& window, const FindingRef& finding) {
  auto& result_grid = window.Get<platform::forms::Grid>("DBGridEh" + finding.result_suffix);
  result_grid.MouseDown(finding.row);
  auto& grid = window.Get<platform::forms::Grid>("DBGridEh" + finding.table.substr(kTablePrefix.size()));
  if (finding.tender_data) grid.MouseDown(0);
  grid.DoubleClick();

  browse::TFormReadZtb& viewer = finding.tender_data ? *window.TenderViewer : *window.BidViewer;
  LocatedFinding located = ShownPlace(window, viewer);
  const platform::forms::QueryRowSource* query =
      viewer.SheetQuery(viewer.SheetOf(viewer.RzPageControl1.active_page()));
  if (query != nullptr && query->Active()) located.row = static_cast<long>(query->CurrentRow());
  // The four comparison tabs show the finding's tender rows in the grid below it.
  const std::string tender_data_table =
      std::string(kTablePrefix) + finding.result_suffix.substr(0, finding.result_suffix.size() - 1) + "zW";
  if (finding.result_suffix.ends_with("W") && window.Has(tender_data_table))
    located.tender_data = FindingTableOf(window.Get<platform::forms::MemTable>(tender_data_table));
  return located;
}

}  // namespace

PrecheckSession::PrecheckSession() : window_(std::make_unique<TFormZtbWty>()) { window_->FormShow(); }

PrecheckSession::~PrecheckSession() { window_->FormClose(); }

PrecheckOutcome PrecheckSession::Run(const PrecheckRequest& request) {
  PrecheckOutcome outcome = RunPrecheck(*window_, request);
  window_->ShowOutcome(outcome);
  return outcome;
}

bool PrecheckSession::Knows(std::string_view finding) const {
  return ParseFindingRef(*window_, finding).has_value();
}

LocateOutcome PrecheckSession::Locate(std::string_view text) {
  LocateOutcome outcome;
  const std::optional<FindingRef> finding = ParseFindingRef(*window_, text);
  if (!finding) return outcome;
  outcome.known = true;
  auto& results = window_->Get<platform::forms::MemTable>(std::string(kTablePrefix) + finding->result_suffix);
  outcome.result_table = results.name();
  outcome.result_rows = results.Active() ? results.RecordCount() : 0;
  if (finding->row < outcome.result_rows) outcome.located = DoubleClickFinding(*window_, *finding);
  return outcome;
}

}  // namespace precheck
