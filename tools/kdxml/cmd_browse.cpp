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
#include "platform/paths.h"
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

// The caption path of a node: the captions from its root down, joined by "/".
std::string CaptionPath(const platform::forms::TreeNode& node) {
  return node.parent() == nullptr ? node.text : CaptionPath(*node.parent()) + "/" + node.text;
}

// The node a --node text names: a caption path or a 序号; null when none does.
platform::forms::TreeNode* FindNode(BrowseWindow& window, const std::string& path) {
  const std::vector<platform::forms::TreeNode*> nodes = window.TreeViewXm.Nodes();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (CaptionPath(*nodes[i]) == path) return nodes[i];
    const std::string serial = window.NodeSerial(i);
    if (!serial.empty() && serial == path) return nodes[i];
  }
  return nullptr;
}

// Chooses a node as a click on it does; true when the sheet's tab shows afterwards.
bool Choose(BrowseWindow& window, platform::forms::TreeNode& node, Sheet sheet) {
  window.TreeViewXm.Select(&node);
  window.TreeViewXmClick();
  return window.SheetPage(sheet).tab_visible;
}

void PrintTreeText(const BrowseWindow& window, std::ostream& out) {
  const auto nodes = window.TreeViewXm.Nodes();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    out << std::string(2 * static_cast<std::size_t>(nodes[i]->Level()), ' ') << TerminalText(nodes[i]->text);
    if (i < window.NodeProjectIds.size()) out << "  [工程ID " << window.NodeProjectIds[i] << "]";
    out << '\n';
  }
}

Json TreeJson(const BrowseWindow& window, const platform::forms::TreeNode& node) {
  const int index = window.TreeViewXm.AbsoluteIndex(&node);
  Json children = Json::array();
  for (const auto& child : node.children()) children.push_back(TreeJson(window, *child));
  return {{"caption", node.text},
          {"id", index >= 0 && static_cast<std::size_t>(index) < window.NodeProjectIds.size()
                     ? window.NodeProjectIds[static_cast<std::size_t>(index)]
                     : std::string()},
          {"children", std::move(children)}};
}

// The cells of a sheet's grid as the window draws them, the current cell left unmarked.
std::vector<std::vector<TextCell>> GridCells(platform::forms::Grid& grid) {
  std::vector<std::vector<TextCell>> rows;
  if (grid.source == nullptr || !grid.source->Active()) return rows;
  const std::size_t current_column = grid.selected_index;
  grid.selected_index = grid.columns.size();
  for (std::size_t r = 0; r < grid.source->RecordCount(); ++r) {
    std::vector<TextCell> cells;
    for (std::size_t c = 0; c < grid.columns.size(); ++c) {
      const platform::forms::CellCanvas canvas = grid.DrawCell(r, c);
      TextCell cell{canvas.text, canvas.alignment, canvas.font.bold, {}, {}};
      if (canvas.font.color != grid.font.color) cell.color = canvas.font.color;
      if (canvas.brush != grid.color) cell.background = canvas.brush;
      cells.push_back(std::move(cell));
    }
    rows.push_back(std::move(cells));
  }
  grid.selected_index = current_column;
  return rows;
}

std::vector<std::string> Titles(const platform::forms::Grid& grid) {
  std::vector<std::string> titles;
  for (const auto& column : grid.columns) titles.push_back(column.title.empty() ? column.field : column.title);
  return titles;
}

void PrintSheet(BrowseWindow& window, Sheet sheet, const platform::forms::TreeNode& node, bool json,
                std::ostream& out) {
  platform::forms::Grid* grid = window.SheetGrid(sheet);
  if (json) {
    Json document = {{"sheet", browse::SheetCaption(sheet)}, {"node", CaptionPath(node)}};
    if (grid == nullptr) {
      document["text"] = window.RzMemo1.Text();
    } else {
      // The columns under the titles the text table shows (a title that repeats gets its field's name).
      std::vector<std::string> titles = Titles(*grid);
      for (std::size_t c = 0; c < titles.size(); ++c)
        if (std::count(titles.begin(), titles.begin() + static_cast<std::ptrdiff_t>(c), titles[c]) > 0)
          titles[c] += " (" + grid->columns[c].field + ")";
      Json columns = Json::array();
      for (const std::string& title : titles) columns.push_back(title);
      Json rows = Json::array();
      for (const std::vector<TextCell>& cells : GridCells(*grid)) {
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
  out << browse::SheetCaption(sheet) << " - " << TerminalText(CaptionPath(node)) << '\n';
  if (grid == nullptr) {
    out << TerminalText(window.RzMemo1.Text()) << '\n';
    return;
  }
  PrintTextTable(out, Titles(*grid), GridCells(*grid), StdoutShowsStyles());
}

// The sheet of --tab (its caption), chosen for the node of --node or, without one, for the first node
// that shows it. False after a refusal when either is unknown.
bool ShowSheet(BrowseWindow& window, const BrowseOptions& browse, HostUi& ui, std::ostream& out) {
  const Sheet sheet = browse::SheetByCaption(browse.tab);
  if (sheet == Sheet::kNone) {
    ui.Refuse("no sheet " + browse.tab);
    return false;
  }
  platform::forms::TreeNode* node = nullptr;
  if (!browse.node.empty()) {
    node = FindNode(window, browse.node);
    if (node == nullptr || !Choose(window, *node, sheet)) {
      ui.Refuse((node == nullptr ? "no node " : "the node does not show the sheet: ") + browse.node);
      return false;
    }
  } else {
    for (platform::forms::TreeNode* candidate : window.TreeViewXm.Nodes()) {
      if (Choose(window, *candidate, sheet)) {
        node = candidate;
        break;
      }
    }
    if (node == nullptr) {
      ui.Refuse("no node shows the sheet " + browse.tab);
      return false;
    }
  }
  window.RzPageControl1.SetActivePage(window.SheetPage(sheet));
  window.RzPageControl1Change();
  PrintSheet(window, sheet, *node, browse.json, out);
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
    const std::string staging =
        load.staging_db.empty() ? std::string() : platform::PathText(platform::ResolvePath(load.staging_db));
    if (!load.loaded) {
      if (browse->json) {
        WriteJson(std::cout, {{"staging", staging.empty() ? Json(nullptr) : Json(staging)},
                              {"messages", MessagesJson(ShownMessages())}});
      } else if (!staging.empty()) {
        std::cout << "staging: " << staging << "\n";
      }
      // A load that failed without a message of the system's own still says so.
      if (ui.ExitCode() == 0) ui.Refuse("the file was not loaded: " + browse->file);
      options.exit_code = 1;
      return;
    }
    if (!browse->tab.empty()) {
      // Before the sheet the staging folder is no result: a note, with --verbose.
      if (!browse->json && platform::ui::VerboseStatus()) Note("staging: " + staging);
      const bool shown = ShowSheet(*window, *browse, ui, std::cout);
      if (!shown && browse->json) WriteJson(std::cout, {{"staging", staging}, {"messages", MessagesJson(ShownMessages())}});
      options.exit_code = shown ? 0 : 1;
      return;
    }
    if (browse->json) {
      Json tree = Json::array();
      for (const auto& node : window->TreeViewXm.roots()) tree.push_back(TreeJson(*window, *node));
      WriteJson(std::cout, {{"staging", staging}, {"tree", std::move(tree)}, {"messages", MessagesJson(ShownMessages())}});
    } else {
      PrintTreeText(*window, std::cout);
      std::cout << "staging: " << staging << "\n";
    }
    options.exit_code = 0;
  });
}

}  // namespace kdxml_host
