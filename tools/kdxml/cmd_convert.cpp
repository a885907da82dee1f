// kdxml convert: the conversion window's three roads (the project list, "升级工程", "导入") run on
// the window itself, with the quantity-decimals dialog answered from --rule.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "conversion/conversion_window.h"
#include "common/text_helpers.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_hints.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "kdxml/json_output.h"
#include "platform/paths.h"
#include "kdxml/text_table.h"
#include "platform/ui.h"
#include "platform/ui_batch.h"

namespace kdxml_host {

namespace {

struct ConvertOptions {
  std::string folder;        // the folder listed (default: the projects folder)
  std::string current;       // the host's current project
  int host_version = 17;
  std::string rule;          // 国标, 3位小数 or cancel
  bool json = false;
  bool all = false;
  std::vector<std::string> names;  // upgrade: the rows to tick
  std::string archive;       // import
  std::string target;        // import: the folder receiving the project (default: the projects folder)
  bool overwrite = false;    // import: the answer to unpacking over an existing project (default No)
};

// The dialog TFormGcl answered as --rule says; no answer when no rule is given (a question the batch
// cannot answer then ends the command).
std::vector<platform::ui::BatchAnswer> RuleAnswers(const std::string& rule) {
  std::vector<platform::ui::BatchAnswer> answers;
  if (rule.empty()) return answers;
  platform::ui::BatchAnswer answer;
  answer.kind = platform::ui::PromptKind::kForm;
  answer.match = "TFormGcl";
  answer.reply.accepted = true;
  answer.reply.answer = platform::ui::Answer::kOk;
  if (rule == "cancel")
    answer.reply.actions = {"RzBitBtn2"};
  else
    answer.reply.actions = {rule == "国标" ? "RzRadioButton1=1" : "RzRadioButton2=1", "RzBitBtn1"};
  answers.push_back(std::move(answer));
  return answers;
}

// The window as the electronic-bid window's button opens it, shown (listed) but not yet modal.
void Prepare(TMainForm& form, const ConvertOptions& convert, const std::string& root) {
  MainForm = &form;
  form.TargetIsV17 = convert.host_version == 17 ? 1 : 0;
  // The electronic-bid window opens the conversion window on its own projects folder.
  const std::string projects = platform::PathText(ProjectsFolder(root));
  form.ProjectsFolder = convert.folder.empty() ? projects : convert.folder;
  form.RzEdit2.text = convert.target.empty() ? projects : convert.target;
  form.CurrentProjectNo = convert.current;
  form.ProgramFolder = root;
  form.Archives = conversion::ArchiveSettingsFromEnvironment(root);
  form.FormShow();
}

// Runs `steps` on the window as the host opens it, under the batch UI answering `answers`, as a click
// on the shown window does: an error is shown and ends the command. The exit status is the UI's.
void RunOnWindow(HostOptions& options, const ConvertOptions& convert, std::vector<platform::ui::BatchAnswer> answers,
                 const std::function<void(TMainForm&, HostUi&)>& steps) {
  const std::string root = RequireRoot(options);
  // With --json standard output carries the JSON only.
  platform::ui::BatchBackend batch(std::move(answers), convert.json ? std::cerr : std::cout);
  HostUi ui(batch, convert.json ? MessageOutput::kJson : MessageOutput::kText);
  LoadHostSettings(root);
  TMainForm form;
  try {
    Prepare(form, convert, root);
    steps(form, ui);
  } catch (const std::exception& e) {
    platform::ui::ShowMessage(e.what());
  }
  options.exit_code = ui.ExitCode();
}

void PrintList(TMainForm& form, bool json) {
  platform::forms::MemTable& rows = form.MemTableEh1;
  if (json) {
    WriteJson(std::cout, {{"rows", TableRowsJson(rows)}, {"messages", MessagesJson(ShownMessages())}});
    return;
  }
  PrintMemTable(std::cout, GridTableColumns(form.DBGridEh1, rows), rows, [&](const std::string& field) {
    if (field == "选择") return std::string(rows.FieldText(field) == "1" ? "[x]" : "[ ]");
    return rows.FieldText(field);
  });
}

// "升级工程" on the rows named (or all): a name that is not listed is refused before anything runs;
// afterwards the projects upgraded are named, and when the upgrade stopped, those it had done already.
void Upgrade(TMainForm& form, const ConvertOptions& convert, HostUi& ui) {
  platform::forms::MemTable& rows = form.MemTableEh1;
  std::vector<std::string> listed;
  for (rows.First(); !rows.Eof(); rows.Next()) listed.push_back(rows.FieldText("工程号"));
  std::vector<std::string> unknown;
  for (const std::string& name : convert.names)
    if (std::find(listed.begin(), listed.end(), name) == listed.end()) unknown.push_back(name);
  if (!unknown.empty()) {
    ui.Refuse("no project " + JoinText(unknown, ", ") + " in " + form.ProjectsFolder +
              " to upgrade (convert list shows what is there)");
    return;
  }
  form.RzCheckBox1.checked = convert.all;
  form.RzCheckBox1Click();
  for (rows.First(); !rows.Eof(); rows.Next()) {
    if (std::find(convert.names.begin(), convert.names.end(), rows.FieldText("工程号")) == convert.names.end()) continue;
    rows.SetText("选择", "1");
    rows.Post();
  }
  std::vector<std::string> ticked;  // in list order, as the window walks them; "" for a row left alone
  for (rows.First(); !rows.Eof(); rows.Next()) ticked.push_back(rows.FieldText("选择") == "1" ? rows.FieldText("工程号") : "");
  try {
    form.RzBitBtn5Click();
  } catch (const std::exception& e) {
    platform::ui::ShowMessage(e.what());  // as the window's handler shows it
  }
  const bool finished = !ui.messages().empty() && ui.messages().back() == "升级完成！";
  if (!finished) {
    // The window's progress stood at the row that stopped it: the ticked rows before it are done. No
    // progress: the command ended before any row (the rule dialog cancelled or unanswered).
    const platform::ui::StatusView* progress = ui.LastStatus("TPubProgress");
    if (progress == nullptr) return;
    const std::size_t stopped = static_cast<std::size_t>(std::max(progress->position, 0));
    std::vector<std::string> done;
    for (std::size_t i = 0; i < stopped && i < ticked.size(); ++i)
      if (!ticked[i].empty()) done.push_back(ticked[i]);
    Note("the upgrade stopped" + (stopped < ticked.size() ? " at " + ticked[stopped] : std::string()) +
         (done.empty() ? "; no project was upgraded before it" : "; upgraded before it: " + JoinText(done, ", ")));
    return;
  }
  std::vector<std::string> done;
  for (const std::string& name : ticked)
    if (!name.empty()) done.push_back(name);
  std::cout << "upgraded " << done.size() << (done.size() == 1 ? " project" : " projects") << " in "
            << form.ProjectsFolder << (done.empty() ? "" : ": " + JoinText(done, ", ")) << '\n';
}

void AddCommon(CLI::App& command, ConvertOptions& convert) {
  command.add_option("--host-version", convert.host_version, "the host's version")->check(CLI::IsMember({16, 17}));
}

void AddRule(CLI::App& command, ConvertOptions& convert) {
  command.add_option("--rule", convert.rule, "the answer of the quantity-decimals dialog")
      ->check(CLI::IsMember({"国标", "3位小数", "cancel"}));
}

}  // namespace

void AddConvertCommand(CLI::App& app, HostOptions& options) {
  auto* command = app.add_subcommand("convert", "the project version conversion window");
  command->require_subcommand(1);
  auto convert = std::make_shared<ConvertOptions>();

  auto* list = command->add_subcommand("list", "list the projects and archives of a folder");
  list->add_option("--folder", convert->folder, "the folder to list (default: the projects folder)");
  list->add_option("--current", convert->current, "the host's current project (its row is ticked)");
  list->add_flag("--json", convert->json, "print the rows as JSON");
  AddCommon(*list, *convert);
  list->callback([&options, convert] {
    RunOnWindow(options, *convert, {}, [&](TMainForm& form, HostUi&) { PrintList(form, convert->json); });
  });

  auto* upgrade = command->add_subcommand("upgrade", "upgrade the named (or all) projects of a folder in place");
  upgrade->add_option("NAME", convert->names, "the rows to tick (工程号 as listed)");
  upgrade->add_flag("--all", convert->all, "tick every row (全选)");
  upgrade->add_option("--folder", convert->folder, "the folder to list (default: the projects folder)");
  AddCommon(*upgrade, *convert);
  AddRule(*upgrade, *convert);
  upgrade->callback([&options, convert] {
    if (!convert->all && convert->names.empty())
      throw CLI::ValidationError("NAME", "name the projects to upgrade or give --all");
    RunOnWindow(options, *convert, RuleAnswers(convert->rule),
                [&](TMainForm& form, HostUi& ui) { Upgrade(form, *convert, ui); });
  });

  auto* import = command->add_subcommand("import", "import a project archive of the other host version");
  import->add_option("ARCHIVE", convert->archive, "the archive")->required();
  import->add_option("--target", convert->target, "the folder receiving the project (default: the projects folder)");
  AddCommon(*import, *convert);
  AddRule(*import, *convert);
  import->add_flag("--overwrite", convert->overwrite, "unpack over a project of the same name (default: keep it)");
  import->callback([&options, convert] {
    std::vector<platform::ui::BatchAnswer> answers = RuleAnswers(convert->rule);
    answers.push_back(platform::ui::StandingAnswer(platform::ui::PromptKind::kQuestion, "已存在", convert->overwrite));
    RunOnWindow(options, *convert, std::move(answers), [&](TMainForm& form, HostUi&) {
      form.RzEdit1.text = convert->archive;
      form.RzBitBtn3Click();
    });
    if (options.exit_code == 0) {
      // The window unpacks into the target folder, in a folder named after the archive up to its first ".".
      const std::string file_name = platform::PathText(std::filesystem::path(convert->archive).filename());
      const std::string folder = (convert->target.empty() ? platform::PathText(ProjectsFolder(RequireRoot(options)))
                                                          : convert->target) +
                                 "\\" + file_name.substr(0, file_name.find('.'));
      std::cout << "project imported into " << platform::PathText(platform::ResolvePath(folder)) << "\n";
    }
  });
}

}  // namespace kdxml_host
