// kdxml precheck: the pre-check window run as a user runs it: the bid file (and the tender file) opened
// with the window's buttons, "开始预检" pressed, the seven counts and every finding printed.
#include <charconv>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kdxml/host_commands.h"
#include "kdxml/host_file_kind.h"
#include "kdxml/host_hints.h"
#include "kdxml/host_session.h"
#include "kdxml/json_output.h"
#include "kdxml/text_table.h"
#include "platform/db/value.h"
#include "platform/forms/grid.h"
#include "platform/forms/mem_table.h"
#include "platform/ui_batch.h"
#include "precheck/result_grids.h"
#include "precheck/precheck_window.h"

namespace kdxml_host {

namespace {

struct PrecheckOptions {
  std::string bid;
  std::string tender;
  std::string locate;  // TABLE:ROW, a finding to double-click after the run
  bool json = false;
};

// A result tab: its table, the summary button's caption and the count label.
struct ResultTab {
  const char* table;
  platform::forms::MemTable& rows;
  platform::forms::Button& button;
  platform::forms::Label& label;
};

std::vector<ResultTab> ResultTabs(precheck::TFormZtbWty& window) {
  return {{"MemTableDj", window.Tables.Dj, window.SpeedButton4, window.RzLabel5},
          {"MemTableJs", window.Tables.Js, window.SpeedButton5, window.RzLabel6},
          {"MemTableZh", window.Tables.Zh, window.SpeedButton6, window.RzLabel7},
          {"MemTableQfW", window.Tables.QfW, window.SpeedButton7, window.RzLabel8},
          {"MemTableFbW", window.Tables.FbW, window.SpeedButton8, window.RzLabel9},
          {"MemTableCsW", window.Tables.CsW, window.SpeedButton9, window.RzLabel10},
          {"MemTableQtW", window.Tables.QtW, window.SpeedButton10, window.RzLabel11}};
}

// The definition of a field of the table; null when the table has no field of that name.
const platform::forms::FieldDef* FieldOf(const platform::forms::MemTable& table, std::string_view name) {
  for (const platform::forms::FieldDef& field : table.fields())
    if (field.name == name) return &field;
  return nullptr;
}

bool IsNumeric(const platform::forms::FieldDef& field) {
  return field.type == platform::forms::FieldType::kFloat || field.type == platform::forms::FieldType::kInteger;
}

// A field of the current row as shown: a number in its shortest form, a text as it is; empty for an
// empty field.
std::string ShownField(const platform::forms::MemTable& table, std::string_view name) {
  const platform::forms::FieldDef* field = FieldOf(table, name);
  if (field == nullptr || table.IsNull(field->name)) return {};
  if (IsNumeric(*field)) return platform::db::FormatNumber(table.Number(field->name).value_or(0));
  return table.FieldText(field->name);
}

// A tab's findings under its grid's titles: the titles in the grid's column order, and each row as an
// object of title to value.
Json GridRowsJson(const char* table_name, platform::forms::MemTable& rows) {
  const auto& columns = precheck::ResultGridColumns(table_name);
  Json titles = Json::array();
  for (const platform::forms::GridColumn& column : columns) titles.push_back(column.title);
  Json cells = Json::array();
  for (rows.First(); rows.Active() && !rows.Eof(); rows.Next()) {
    Json row = Json::object();
    for (const platform::forms::GridColumn& column : columns) {
      const platform::forms::FieldDef* field = FieldOf(rows, column.field);
      row[column.title] = field != nullptr ? FieldJson(rows, *field) : Json();
    }
    cells.push_back(std::move(row));
  }
  return {{"columns", std::move(titles)}, {"rows", std::move(cells)}};
}

// Where a double click on a finding led: the window's page, then the viewer's node, its tab and the
// current row of the tab's query (-1 when the tab shows no query).
struct Located {
  std::string page;
  std::string node;
  std::string project_id;
  std::string sheet;
  long row = -1;
  // The tender-data table the window filled for the finding (MemTableFbzW for a finding of MemTableFbW
  // or MemTableFbzW); null on a tab without one.
  platform::forms::MemTable* tender_data = nullptr;
};

// A finding asked for by --locate: the table, the row, and the result table the row counts in (the
// table itself, or the result table above a tender-data table).
struct FindingSpec {
  std::string table;
  std::size_t row = 0;
  std::string result_suffix;  // "FbW" for MemTableFbW and MemTableFbzW
  bool tender_data = false;
};

constexpr std::string_view kTablePrefix = "MemTable";

// TABLE:ROW ("MemTableFbW:3"); nullopt when it is not that form or names none of the eleven tables.
std::optional<FindingSpec> ParseFindingSpec(precheck::TFormZtbWty& window, const std::string& spec) {
  const auto colon = spec.rfind(':');
  FindingSpec finding;
  finding.table = spec.substr(0, colon == std::string::npos ? spec.size() : colon);
  if (colon != std::string::npos) {
    const std::string number = spec.substr(colon + 1);
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), finding.row);
    if (error != std::errc() || end != number.data() + number.size() || number.empty()) return std::nullopt;
  }
  if (!finding.table.starts_with(kTablePrefix) || !window.Has(finding.table)) return std::nullopt;
  const std::string suffix = finding.table.substr(kTablePrefix.size());
  finding.tender_data = suffix.ends_with("zW");
  finding.result_suffix = finding.tender_data ? suffix.substr(0, suffix.size() - 2) + "W" : suffix;
  return finding;
}

// Double-clicks the finding (a row the result table has). A tender-data table (MemTableFbzW) shows the
// tender's rows of that row of the result table above it: the result row is pressed, then the tender row
// double-clicked.
Located DoubleClickFinding(precheck::TFormZtbWty& window, const FindingSpec& finding) {
  auto& result_grid = window.Get<platform::forms::Grid>("DBGridEh" + finding.result_suffix);
  result_grid.MouseDown(finding.row);
  auto& grid = window.Get<platform::forms::Grid>("DBGridEh" + finding.table.substr(kTablePrefix.size()));
  if (finding.tender_data) grid.MouseDown(0);
  grid.DoubleClick();

  browse::TFormReadZtb& viewer = finding.tender_data ? *window.TenderViewer : *window.BidViewer;
  Located located;
  located.page = window.RzPageControl1.active_page()->caption;
  if (const auto* node = viewer.TreeViewXm.selected()) located.node = node->text;
  located.project_id = viewer.SelectedProjectId;
  const platform::forms::TabSheet* sheet = viewer.RzPageControl1.active_page();
  located.sheet = sheet ? sheet->caption : std::string();
  const platform::forms::QueryRowSource* query = viewer.SheetQuery(viewer.SheetOf(sheet));
  if (query != nullptr && query->Active()) located.row = static_cast<long>(query->CurrentRow());
  // The four five-unification tabs show the finding's tender rows in the grid below it.
  const std::string tender_data_table =
      std::string(kTablePrefix) + finding.result_suffix.substr(0, finding.result_suffix.size() - 1) + "zW";
  if (finding.result_suffix.ends_with("W") && window.Has(tender_data_table))
    located.tender_data = &window.Get<platform::forms::MemTable>(tender_data_table);
  return located;
}

// The rows of a table under the titles of the grid that shows it, in the grid's column order.
void PrintGridRows(std::string_view table_name, platform::forms::MemTable& rows, std::ostream& out) {
  const auto& columns = precheck::ResultGridColumns(table_name);
  std::vector<std::string> titles;
  for (const platform::forms::GridColumn& column : columns) titles.push_back(column.title);
  std::vector<std::vector<TextCell>> cells;
  for (rows.First(); rows.Active() && !rows.Eof(); rows.Next()) {
    std::vector<TextCell>& row = cells.emplace_back();
    for (const platform::forms::GridColumn& column : columns) {
      TextCell& cell = row.emplace_back();
      cell.text = ShownField(rows, column.field);
      cell.alignment = column.alignment;
    }
  }
  PrintTextTable(out, titles, cells, false);
}

void PrintLocated(const Located& located, std::ostream& out) {
  out << "located: " << located.page << " | " << located.node << " (" << located.project_id << ") | "
      << located.sheet << " | row " << located.row << '\n';
  if (located.tender_data == nullptr) return;
  out << "招标文件数据 (" << located.tender_data->name() << "):\n";
  PrintGridRows(located.tender_data->name(), *located.tender_data, out);
}

Json LocatedJson(const Located& located) {
  Json json = {{"page", located.page},
               {"node", located.node},
               {"project_id", located.project_id},
               {"sheet", located.sheet},
               {"row", located.row}};
  if (located.tender_data != nullptr)
    json["tender_data"] = GridRowsJson(located.tender_data->name().c_str(), *located.tender_data);
  return json;
}

void PrintJson(precheck::TFormZtbWty& window, const std::vector<std::string>& messages,
               const std::optional<Located>& located, std::ostream& out) {
  const std::vector<ResultTab> tabs = ResultTabs(window);
  Json counts = Json::array();
  Json tables = Json::object();
  for (const ResultTab& tab : tabs) {
    counts.push_back({{"table", tab.table},
                      {"label", tab.button.caption},
                      {"caption", tab.label.visible ? tab.label.caption : std::string()},
                      {"count", tab.rows.RecordCount()}});
    tables[tab.table] = GridRowsJson(tab.table, tab.rows);
  }
  Json document = {{"messages", MessagesJson(messages)}, {"counts", std::move(counts)}, {"tables", std::move(tables)}};
  if (located) document["located"] = LocatedJson(*located);
  WriteJson(out, document);
}

// Each tab's count, then its findings under the titles of the tab's grid.
void PrintText(precheck::TFormZtbWty& window, std::ostream& out) {
  for (const ResultTab& tab : ResultTabs(window)) {
    out << tab.button.caption << ' ' << (tab.label.visible ? tab.label.caption : std::string()) << '\n';
    if (tab.rows.Active()) PrintGridRows(tab.table, tab.rows, out);
  }
}

// Answers the next open dialog with the file.
void AnswerOpenDialog(platform::ui::BatchBackend& batch, const std::string& file) {
  platform::ui::BatchAnswer open;
  open.kind = platform::ui::PromptKind::kOpenFile;
  open.reply.accepted = true;
  open.reply.value = file;
  batch.Add(open);
}

}  // namespace

void AddPrecheckCommand(CLI::App& app, HostOptions& options) {
  auto* command = app.add_subcommand("precheck", "pre-check a bid or control-price file, and compare it with its tender");
  auto precheck_options = std::make_shared<PrecheckOptions>();
  command->add_option("BID", precheck_options->bid,
                      "the bid or control-price file (.GXTB) or a filing file (.XML) of the regional standard "
                      "(a national-standard file is refused: browse --national shows it)")
      ->required();
  command->add_option("--tender", precheck_options->tender, "the tender file (.GXZB) for the five-unification check");
  command->add_option("--locate", precheck_options->locate,
                      "double-click a finding after the run, TABLE:ROW (MemTableFbW:0; MemTableFbzW:0 for the "
                      "tender's rows of that finding), and print where the browse window shows it");
  command->add_flag("--json", precheck_options->json, "write the messages, counts and findings as JSON");
  command->callback([&options, precheck_options] {
    const std::string root = RequireRoot(options);
    NoteUnexpectedKind(precheck_options->bid, {FileKind::kBid, FileKind::kControlPrice}, "precheck BID");
    if (!precheck_options->tender.empty())
      NoteUnexpectedKind(precheck_options->tender, {FileKind::kTender}, "precheck --tender");
    std::ostringstream hidden;
    platform::ui::BatchBackend batch({}, precheck_options->json ? hidden : std::cout);
    HostUi ui(batch, precheck_options->json ? MessageOutput::kJson : MessageOutput::kText);
    LoadHostSettings(root);
    precheck::TFormZtbWty window;
    window.FormShow();
    AnswerOpenDialog(batch, precheck_options->bid);
    window.RzBitBtn1Click();
    // A tender given that the window could not load leaves the five-unification check unrun.
    bool tender_loaded = true;
    if (!precheck_options->tender.empty()) {
      AnswerOpenDialog(batch, precheck_options->tender);
      window.RzBitBtn2Click();
      tender_loaded = window.SqConXmzb.is_open();
    }
    window.RzBitBtn3Click();
    bool findings = false;
    for (const ResultTab& tab : ResultTabs(window)) findings |= tab.rows.Active() && tab.rows.RecordCount() > 0;
    const bool ran = window.RzLabel5.visible;
    std::optional<Located> located;
    // A row the table does not have: the run went through, its results are printed, then this note.
    std::string no_such_row;
    if (!precheck_options->locate.empty()) {
      const std::optional<FindingSpec> finding = ParseFindingSpec(window, precheck_options->locate);
      if (!finding) {
        Note("no finding " + precheck_options->locate + " to locate");
        window.FormClose();
        options.exit_code = 2;
        return;
      }
      auto& results = window.Get<platform::forms::MemTable>(std::string(kTablePrefix) + finding->result_suffix);
      const std::size_t count = results.Active() ? results.RecordCount() : 0;
      if (finding->row < count)
        located = DoubleClickFinding(window, *finding);
      else
        no_such_row = "no finding " + precheck_options->locate + " to locate: " + results.name() + " has " +
                      std::to_string(count) + " rows";
    }
    if (precheck_options->json) {
      // The JSON object carries every note shown, the missing row's among them.
      if (!no_such_row.empty()) Note(no_such_row);
      PrintJson(window, ShownMessages(), located, std::cout);
    } else {
      PrintText(window, std::cout);
      if (located) PrintLocated(*located, std::cout);
      if (!no_such_row.empty()) Note(no_such_row);
    }
    window.FormClose();
    options.exit_code = ran && !findings && tender_loaded && no_such_row.empty() ? 0 : 1;
  });
}

}  // namespace kdxml_host
