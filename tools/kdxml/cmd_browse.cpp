// kdxml browse: a file opened in the browse window as a user opens it, the window's messages printed,
// the staging database named; then the project tree, or one sheet of one node as a table.
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "browse/regional_viewer.h"
#include "browse/national_viewer.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_hints.h"
#include "kdxml/host_session.h"
#include "kdxml/json_output.h"
#include "kdxml/terminal_text.h"
#include "kdxml/text_table.h"
#include "platform/shared_folders/paths.h"
#include "platform/ui_batch.h"
#include "platform/ui_status_line.h"

namespace kdxml_host {

namespace {

using browse::BrowseWindow;
using browse::Sheet;

struct BrowseOptions {
  std::string file;
  bool national = false;
  int slot = 0;
  std::string tab;
  std::string node;
  bool json = false;
};

void PrintTreeText(const std::vector<browse::TreeEntry>& tree, std::ostream& out) {
  for (const browse::TreeEntry& node : tree) {
    out << std::string(2 * static_cast<std::size_t>(node.level), ' ') << TerminalText(node.caption);
    if (node.project_id) out << "  [工程ID " << *node.project_id << "]";
    out << '\n';
  }
}

Json TreeJson(const std::vector<browse::TreeEntry>& tree, std::size_t index) {
  Json children = Json::array();
  for (const std::size_t child : tree[index].children) children.push_back(TreeJson(tree, child));
  return {{"caption", tree[index].caption}, {"id", tree[index].project_id.value_or("")}, {"children", std::move(children)}};
}

std::vector<std::vector<TextCell>> TextCells(const std::vector<std::vector<browse::SheetCell>>& rows) {
  std::vector<std::vector<TextCell>> cells;
  cells.reserve(rows.size());
  for (const auto& row : rows) {
    std::vector<TextCell>& line = cells.emplace_back();
    for (const browse::SheetCell& cell : row)
      line.push_back({cell.text, cell.alignment, cell.bold, cell.color, cell.background});
  }
  return cells;
}

void PrintSheet(const browse::SheetView& view, Sheet sheet, const std::string& node_path, bool json,
                std::ostream& out) {
  if (json) {
    Json document = {{"sheet", browse::SheetCaption(sheet)}, {"node", node_path}};
    if (!view.caption.empty()) document["caption"] = view.caption;
    if (view.memo) {
      document["text"] = view.text;
    } else {
      // The columns under the titles the text table shows (a title that repeats gets its field's name).
      std::vector<std::string> titles = view.titles;
      for (std::size_t c = 0; c < titles.size(); ++c)
        if (std::count(titles.begin(), titles.begin() + static_cast<std::ptrdiff_t>(c), titles[c]) > 0)
          titles[c] += " (" + view.fields[c] + ")";
      Json columns = Json::array();
      for (const std::string& title : titles) columns.push_back(title);
      Json rows = Json::array();
      for (const std::vector<browse::SheetCell>& cells : view.rows) {
        Json row = Json::object();
        for (std::size_t c = 0; c < cells.size(); ++c) row[titles[c]] = cells[c].text;
        rows.push_back(std::move(row));
      }
      document["columns"] = std::move(columns);
      document["rows"] = std::move(rows);
    }
    document["messages"] = MessagesJson(ShownMessages());
    WriteJson(out, document);
    return;
  }
  out << browse::SheetCaption(sheet) << " - " << TerminalText(node_path) << '\n';
  if (view.memo) {
    out << TerminalText(view.text) << '\n';
    return;
  }
  if (!view.caption.empty()) out << TerminalText(view.caption) << '\n';
  PrintTextTable(out, view.titles, TextCells(view.rows), StdoutShowsStyles());
}

// The sheet of --tab (its caption), chosen for the node of --node or, without one, for the first node
// that shows it. False after a refusal when either is unknown.
bool ShowSheet(BrowseWindow& window, const BrowseOptions& browse, HostUi& ui, std::ostream& out) {
  const Sheet sheet = browse::SheetByCaption(browse.tab);
  if (sheet == Sheet::kNone) {
    ui.Refuse("no sheet " + browse.tab);
    return false;
  }
  const std::vector<browse::TreeEntry> tree = window.ProjectTree();
  std::optional<std::size_t> node;
  if (!browse.node.empty()) {
    node = window.NodeIndexByName(browse.node);
    if (!node || !window.ChooseNodeShowing(*node, sheet)) {
      ui.Refuse((!node ? "no node " : "the node does not show the sheet: ") + browse.node);
      return false;
    }
  } else {
    for (std::size_t candidate = 0; candidate < tree.size() && !node; ++candidate)
      if (window.ChooseNodeShowing(candidate, sheet)) node = candidate;
    if (!node) {
      ui.Refuse("no node shows the sheet " + browse.tab);
      return false;
    }
  }
  PrintSheet(window.ShowSheet(sheet), sheet, tree[*node].path, browse.json, out);
  return true;
}

}  // namespace

void AddBrowseCommand(CLI::App& app, HostOptions& options) {
  auto* command = app.add_subcommand("browse", "load an exchange file into the browse window and show it");
  auto browse = std::make_shared<BrowseOptions>();
  command->add_option("FILE", browse->file, "the exchange file (regional by default)")->required();
  command->add_flag("--national", browse->national, "a filing file of the national standard");
  command->add_option("--slot", browse->slot, "the viewer slot that ends the staging folder's name (regional)")
      ->check(CLI::Range(0, 1));
  command->add_option("--tab", browse->tab, "print this sheet (its tab caption, e.g. 分部分项)");
  command->add_option("--node", browse->node, "the tree node for --tab: captions joined by / or its 序号");
  command->add_flag("--json", browse->json, "print the tree or the sheet as JSON (messages go to stderr)");
  command->callback([&options, browse] {
    const std::string root = RequireRoot(options);
    // With --json standard output carries the JSON only.
    platform::ui::BatchBackend batch({}, browse->json ? std::cerr : std::cout);
    HostUi ui(batch, browse->json ? MessageOutput::kJson : MessageOutput::kText);
    LoadHostSettings(root);
    std::unique_ptr<BrowseWindow> window;
    if (browse->national) {
      window = std::make_unique<browse::TFormReadZtb_Gb>();
    } else {
      window = std::make_unique<browse::TFormReadZtb>();
    }
    window->FormShow();
    // The national window's open button always loads into slot 0.
    const browse::BrowseLoad load = window->LoadForBrowse(browse->file, browse->national ? 0 : browse->slot);
    if (!load.loaded) {
      // A staging database that the load did not fill to its end is no result: none is named.
      if (browse->json)
        WriteJson(std::cout, {{"staging", nullptr}, {"messages", MessagesJson(ShownMessages())}});
      // A load that stopped without a message still says so.
      if (load.error.empty()) ui.Refuse("the file was not loaded: " + browse->file);
      options.exit_code = 1;
      return;
    }
    const std::string staging = platform::PathText(platform::ResolvePath(load.staging_db));
    if (!browse->tab.empty()) {
      // Before the sheet the staging folder is no result: a note, with --verbose.
      if (!browse->json && platform::ui::VerboseStatus()) Note("staging: " + staging);
      const bool shown = ShowSheet(*window, *browse, ui, std::cout);
      if (!shown && browse->json) WriteJson(std::cout, {{"staging", staging}, {"messages", MessagesJson(ShownMessages())}});
      options.exit_code = shown ? 0 : 1;
      return;
    }
    const std::vector<browse::TreeEntry> tree = window->ProjectTree();
    if (browse->json) {
      Json roots = Json::array();
      for (std::size_t i = 0; i < tree.size(); ++i)
        if (tree[i].level == 0) roots.push_back(TreeJson(tree, i));
      WriteJson(std::cout, {{"staging", staging}, {"tree", std::move(roots)}, {"messages", MessagesJson(ShownMessages())}});
    } else {
      PrintTreeText(tree, std::cout);
      std::cout << "staging: " << staging << "\n";
    }
    options.exit_code = 0;
  });
}

}  // namespace kdxml_host
