// kdxml precheck: the pre-check of a bid file (and its comparison with the tender file), the seven
// counts and every finding printed; --locate then shows where the browse window shows a finding.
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
#include "platform/forms/grid.h"
#include "platform/shared_folders/readable_file.h"
#include "platform/ui_batch.h"
#include "precheck/precheck_session.h"

namespace kdxml_host {

namespace {

struct PrecheckOptions {
  std::string bid;
  std::string tender;
  std::string locate;  // TABLE:ROW, a finding to double-click after the run
  bool json = false;
};

// A table of findings under its grid's titles: the titles in the grid's column order, and each row as
// an object of title to value.
Json FindingTableJson(const precheck::FindingTable& table) {
  Json titles = Json::array();
  for (const platform::forms::GridColumn& column : table.columns) titles.push_back(column.title);
  Json cells = Json::array();
  for (const std::vector<precheck::FindingCell>& values : table.rows) {
    Json row = Json::object();
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      const precheck::FindingCell& cell = values[i];
      row[table.columns[i].title] =
          cell.present ? FieldJson(cell.type, cell.null, cell.text, cell.number) : Json();
    }
    cells.push_back(std::move(row));
  }
  return {{"columns", std::move(titles)}, {"rows", std::move(cells)}};
}

constexpr const char* kFindingTables =
    " to locate: TABLE:ROW of MemTableDj, MemTableJs, MemTableZh, MemTableQfW, MemTableFbW, MemTableCsW, "
    "MemTableQtW, or a tender-data table MemTableQfzW, MemTableFbzW, MemTableCszW, MemTableQtzW";

// The rows of a table under the titles of the grid that shows it, in the grid's column order.
void PrintFindingTable(const precheck::FindingTable& table, std::ostream& out) {
  std::vector<std::string> titles;
  for (const platform::forms::GridColumn& column : table.columns) titles.push_back(column.title);
  std::vector<std::vector<TextCell>> cells;
  for (const std::vector<precheck::FindingCell>& values : table.rows) {
    std::vector<TextCell>& row = cells.emplace_back();
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      TextCell& cell = row.emplace_back();
      cell.text = values[i].Shown();
      cell.alignment = table.columns[i].alignment;
    }
  }
  PrintTextTable(out, titles, cells, false);
}

void PrintLocated(const precheck::LocatedFinding& located, std::ostream& out) {
  out << "located: " << located.page << " | " << located.node << " (" << located.project_id << ") | "
      << located.sheet << " | row " << located.row << '\n';
  if (!located.tender_data) return;
  out << "招标文件数据 (" << located.tender_data->name << "):\n";
  PrintFindingTable(*located.tender_data, out);
}

Json LocatedJson(const precheck::LocatedFinding& located) {
  Json json = {{"page", located.page},
               {"node", located.node},
               {"project_id", located.project_id},
               {"sheet", located.sheet},
               {"row", located.row}};
  if (located.tender_data) json["tender_data"] = FindingTableJson(*located.tender_data);
  return json;
}

// What of the run did not run because its file did not load, as one line; empty when both loaded, and
// when the run ended at a staging folder that could not be had, whose message says all (the files are
// not at fault).
std::string NotRun(const PrecheckOptions& files, const precheck::PrecheckOutcome& outcome) {
  if (outcome.staging_unavailable) return {};
  if (!outcome.bid_loaded) return "the bid file " + files.bid + " was not loaded: the pre-check did not run";
  if (!outcome.tender_loaded)
    return "the tender file " + files.tender + " was not loaded: the comparison with it did not run";
  return {};
}

// `not_run` (NotRun) makes the run one that did not run whole: "ran" false, "error" naming the file.
void PrintJson(const precheck::PrecheckOutcome& outcome, const std::string& not_run,
               const std::vector<std::string>& messages,
               const std::optional<precheck::LocatedFinding>& located, std::ostream& out) {
  Json counts = Json::array();
  Json tables = Json::object();
  for (const precheck::ResultTab& tab : outcome.tabs) {
    counts.push_back({{"table", tab.findings.name},
                      {"label", tab.heading},
                      {"caption", tab.count_caption},
                      {"count", tab.count}});
    tables[tab.findings.name] = FindingTableJson(tab.findings);
  }
  // "ran" false: the checks asked for did not all run to their end ("error" says what stopped them or
  // which file did not load), and a count of 0 is no finding of a check that ran.
  const bool ran = outcome.ran && not_run.empty();
  Json document = {{"messages", MessagesJson(messages)},
                   {"counts", std::move(counts)},
                   {"tables", std::move(tables)},
                   {"ran", ran},
                   {"error", ran ? Json(nullptr) : Json(not_run.empty() ? outcome.error : not_run)}};
  if (located) document["located"] = LocatedJson(*located);
  WriteJson(out, document);
}

// Each tab's count, then its findings under the titles of the tab's grid. A run that stopped shows the
// tables it filled so far, without counts; one that never started shows none.
void PrintText(const precheck::PrecheckOutcome& outcome, std::ostream& out) {
  for (const precheck::ResultTab& tab : outcome.tabs) {
    if (!outcome.ran && !tab.findings.open) continue;
    out << tab.heading << ' ' << tab.count_caption << '\n';
    if (tab.findings.open) PrintFindingTable(tab.findings, out);
  }
}

// The note of a finding the run did not give; empty when it was located.
std::string NoSuchRow(const std::string& finding, const precheck::LocateOutcome& outcome) {
  if (outcome.located) return {};
  return "no finding " + finding + " to locate: " + outcome.result_table + " has " +
         std::to_string(outcome.result_rows) + " rows";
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
    // What the run is given is checked before anything is loaded: a file that cannot be read is refused,
    // and the JSON object says that nothing ran; a mistyped --locate table is bad usage.
    for (const std::string& file : {precheck_options->bid, precheck_options->tender}) {
      if (file.empty()) continue;
      if (const platform::FileCheck readable = platform::CheckReadableFile(file); !readable) {
        RefuseCommand(options, readable.message);
        precheck::PrecheckOutcome refused;
        refused.error = readable.message;
        if (precheck_options->json) PrintJson(refused, {}, ShownMessages(), std::nullopt, std::cout);
        return;
      }
    }
    std::ostringstream hidden;
    platform::ui::BatchBackend batch({}, precheck_options->json ? hidden : std::cout);
    HostUi ui(batch, precheck_options->json ? MessageOutput::kJson : MessageOutput::kText);
    LoadHostSettings(root);
    precheck::PrecheckSession session;
    if (!precheck_options->locate.empty() && !session.Knows(precheck_options->locate))
      throw CLI::ValidationError("--locate", "no finding " + precheck_options->locate + kFindingTables);
    NoteUnexpectedKind(precheck_options->bid, {FileKind::kBid, FileKind::kControlPrice}, "precheck BID");
    if (!precheck_options->tender.empty())
      NoteUnexpectedKind(precheck_options->tender, {FileKind::kTender}, "precheck --tender");
    const precheck::PrecheckOutcome outcome = session.Run({precheck_options->bid, precheck_options->tender});
    std::optional<precheck::LocatedFinding> located;
    // A row the table does not have: the run went through, its results are printed, then this note.
    std::string no_such_row;
    if (!precheck_options->locate.empty()) {
      precheck::LocateOutcome locate = session.Locate(precheck_options->locate);
      no_such_row = NoSuchRow(precheck_options->locate, locate);
      located = std::move(locate.located);
    }
    // A file that did not load: the run is no clean one, and the note says so on one line.
    const std::string not_run = NotRun(*precheck_options, outcome);
    if (precheck_options->json) {
      // The JSON object carries every note shown, the missing row's among them.
      if (!not_run.empty()) Note(not_run);
      if (!no_such_row.empty()) Note(no_such_row);
      PrintJson(outcome, not_run, ShownMessages(), located, std::cout);
    } else {
      PrintText(outcome, std::cout);
      if (located) PrintLocated(*located, std::cout);
      if (!not_run.empty()) Note(not_run);
      if (!no_such_row.empty()) Note(no_such_row);
    }
    const bool done = outcome.ran && !outcome.HasFindings() && not_run.empty();
    options.exit_code = done && no_such_row.empty() ? 0 : 1;
  });
}

}  // namespace kdxml_host
