// kdxml convert: the conversion's three jobs (the project list, the upgrade in place, the import of an
// archive of the other host version) called with the request the options give.
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/project_rights.h"
#include "common/text_helpers.h"
#include "conversion/conversion_job.h"
#include "conversion/upgrade_context.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_hints.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "kdxml/json_output.h"
#include "kdxml/text_table.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"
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
  std::vector<std::string> names;  // upgrade: the projects chosen
  std::string archive;       // import
  std::string target;        // import: the folder receiving the project (default: the projects folder)
  bool overwrite = false;    // import: replace a project of the same name (default: keep it)
};

// The rule --rule gives; without --rule the user is asked as the window asks, which a command in
// batch cannot answer: the failure names --rule.
conversion::QuantityRuleChoice RuleChoice(const std::string& rule) {
  if (rule.empty()) return conversion::AskQuantityRuleInDialog;
  return [rule](std::string_view) -> std::optional<std::string> {
    if (rule == "cancel") return std::nullopt;
    return std::string(rule == "国标" ? conversion::kNationalRule : conversion::kThreeDecimalsRule);
  };
}

// The request as the electronic-bid window's button opens the conversion on its own projects folder.
conversion::ConversionRequest RequestFor(const ConvertOptions& convert, const std::string& root) {
  conversion::ConversionRequest request;
  const std::string projects = platform::PathText(ProjectsFolder(root));
  request.host_is_v17 = convert.host_version == 17;
  request.projects_folder = convert.folder.empty() ? projects : convert.folder;
  request.current_project = convert.current;
  request.program_folder = root;
  request.archives = conversion::ArchiveSettingsFromEnvironment(root);
  request.archive = convert.archive;
  request.target_folder = convert.target.empty() ? projects : convert.target;
  request.choose_rule = RuleChoice(convert.rule);
  const bool overwrite = convert.overwrite;
  request.replace_existing = [overwrite](std::string_view, std::string_view) { return overwrite; };
  request.replacing_asked = overwrite;
  return request;
}

// Runs `job` with the request under the batch UI, as the host runs a job: what escapes it is shown and
// fails the command; the exit status is the job's.
void RunJob(HostOptions& options, const ConvertOptions& convert,
            const std::function<bool(conversion::ConversionRequest&)>& job) {
  const std::string root = RequireRoot(options);
  // With --json standard output carries the JSON only.
  platform::ui::BatchBackend batch({}, convert.json ? std::cerr : std::cout);
  HostUi ui(batch, convert.json ? MessageOutput::kJson : MessageOutput::kText);
  LoadHostSettings(root);
  bool done = false;
  conversion::ConversionRequest request;
  try {
    request = RequestFor(convert, root);
    // A refusal of the job reads as every other command's: "kdxml: " and the text.
    request.show_refusal = [&ui](std::string_view refusal) { ui.Refuse(refusal); };
    done = job(request);
  } catch (const std::exception& e) {
    conversion::ShowJobError(request, e);
  }
  if (!done && options.exit_code == 0) options.exit_code = 1;
}

void PrintList(const std::vector<conversion::ListedProject>& rows, const std::vector<std::string>& not_listed,
               bool json) {
  if (json) {
    auto text = [](const std::string& value) -> Json { return value.empty() ? Json(nullptr) : Json(value); };
    Json list = Json::array();
    for (const conversion::ListedProject& row : rows)
      list.push_back({{"工程号", text(row.number)},
                      {"工程名称", text(row.name)},
                      {"类型", text(row.rule)},
                      {"选择", row.chosen},
                      {"日期时间", text(row.stamp)}});
    Json object = {{"rows", list}, {"messages", MessagesJson(ShownMessages())}, {"listed", true}};
    // The entries this user may not read, named as the "not listed" line names them.
    if (!not_listed.empty()) object["not_listed"] = not_listed;
    WriteJson(std::cout, object);
    return;
  }
  std::vector<std::vector<TextCell>> cells;
  for (const conversion::ListedProject& row : rows) {
    std::vector<TextCell>& line = cells.emplace_back();
    for (const std::string& text : {std::string(row.chosen ? "[x]" : "[ ]"), row.number, row.name, row.rule, row.stamp})
      line.emplace_back().text = text;
  }
  PrintTextTable(std::cout, {"选择", "文件名", "工程名称", "类型", "日期时间"}, cells, StdoutShowsStyles());
}

// A --folder that is no folder would list as an empty one, and one reached through another user's link
// would be read through it: refused (exit status 1), naming it or the link; true when refused. With --json
// the object says that nothing was listed.
bool RefuseMissingFolder(HostOptions& options, const ConvertOptions& convert) {
  if (convert.folder.empty()) return false;
  // A folder reached through another user's link is none this user lists: the link is named.
  const std::optional<platform::RefusedLink> link =
      platform::FirstRefusedLink(platform::ResolvePath(convert.folder));
  if (!link && platform::DirectoryExists(convert.folder)) return false;
  RefuseCommand(options,
                (link ? link->Refusal()
                      : convert.folder +
                            (platform::PathExists(convert.folder) ? " is no folder" : ": no such folder")) +
                    "; --folder names the folder whose projects are listed");
  if (convert.json)
    WriteJson(std::cout,
              {{"rows", Json::array()}, {"messages", MessagesJson(ShownMessages())}, {"listed", false}});
  return true;
}

// The name of the project folder an archive's import makes in the target folder: the archive's file
// name up to its first ".".
std::string ArchiveProjectName(const std::string& archive) {
  const std::string file = platform::PathText(platform::ResolvePath(archive).filename());
  return file.substr(0, file.find('.'));
}

// An archive that lies in the project folder its import writes would be replaced with that project:
// refused before the job, true.
bool RefuseArchiveInItsProject(HostOptions& options, const ConvertOptions& convert) {
  const std::string root = RequireRoot(options);
  const std::filesystem::path target =
      convert.target.empty() ? ProjectsFolder(root) : platform::ResolvePath(convert.target);
  const std::string base = ArchiveProjectName(convert.archive);
  // A name that gives no folder the job refuses itself.
  if (!platform::IsPlainName(base)) return false;
  return RefuseOutputThatIsInput(options, {target / base, "the project folder"},
                                 {{convert.archive, "ARCHIVE"}});
}

// The archive's project is made as a folder of --target: a target that is a project folder, lies in
// one, or is a folder of a projects folder 用户文件 would make it a unit or a folder of a project (the
// host reads a folder of 用户文件 as a project), and one in the program folder outside 用户文件 puts
// it among the host's folders. Refused before the job, naming what the folder would become; true.
bool RefuseTargetFolder(HostOptions& options, const ConvertOptions& convert) {
  namespace fs = std::filesystem;
  if (convert.target.empty()) return false;
  const std::string base = ArchiveProjectName(convert.archive);
  if (!platform::IsPlainName(base)) return false;
  const fs::path given = platform::ResolvePath(convert.target);
  const fs::path target = CanonicalPath(given);
  const fs::path program = ProgramFolderOf(target, DeclaredProgramFolder(options));
  const fs::path projects =
      program.empty() ? fs::path() : CanonicalPath(ProjectsFolder(platform::PathText(program)));
  // The folder the host would read as the project that holds the archive's project.
  fs::path holder = EnclosingProject(target / base);
  if (holder.empty() && !projects.empty()) holder = FolderOfProjectsFolder(target / base, projects);
  if (!holder.empty()) {
    const std::string name = platform::PathText(holder.filename());
    const bool project = IsProjectFolder(holder);
    std::string becomes;
    if (holder == target)
      becomes = project
                    ? " is a project folder: the archive's project would become its unit " + base
                    : " would become a project " + name + " with a unit " + base + " (the archive's project)";
    else
      becomes = (project ? " lies inside the project folder " + platform::PathText(holder)
                         : " lies in " + platform::PathText(holder) +
                               ", a folder of 用户文件, which would become a project " + name) +
                ": the archive's project would become its folder " + platform::PathText(target / base);
    const std::string hint = projects.empty() ? ""
                                              : "; --target " + platform::PathText(projects) +
                                                    ", or none, imports it as the project " + base;
    RefuseCommand(options, "--target " + convert.target + becomes + hint + "; nothing was written");
    return true;
  }
  return RefuseHostFile(options, {given, "--target"}) ||
         RefuseHostFile(options, {given / base, "the project folder"});
}

// Among the names not listed in `folder`, those that are there but this user may not read (another
// user's private project, whose 000.gc no listing can see, another user's link; or one whose reading
// met a name the opener refuses, among `refused` as ListProjects gives them): refused naming them and
// their owner, as the import names a number taken by such a project; true when refused.
bool RefuseUnreadableProjects(HostOptions& options, const std::string& folder,
                              const std::vector<std::string>& names,
                              const std::vector<std::string>& refused) {
  std::vector<std::string> unreadable;
  for (const std::string& name : names) {
    if (!platform::IsPlainName(name)) continue;
    const auto met = std::find_if(refused.begin(), refused.end(), [&name](const std::string& entry) {
      return entry.starts_with(name + " (");
    });
    if (met != refused.end()) {
      unreadable.push_back(*met);
      continue;
    }
    const std::filesystem::path entry = platform::ResolvePath(folder + "/" + name);
    if (const std::optional<std::string> why = conversion::UnreadableEntryReason(entry))
      unreadable.push_back(platform::PathText(entry) + " (" + *why + ")");
  }
  if (unreadable.empty()) return false;
  RefuseCommand(options, (unreadable.size() == 1 ? "project " : "projects ") + JoinText(unreadable, ", ") +
                             (unreadable.size() == 1 ? " is one" : " are ones") +
                             " this user may not read: nothing was upgraded");
  return true;
}

bool Among(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// What an upgrade stopped part-way (by an error, or by a stop signal) did: the project at work (left as
// it was), the projects upgraded before it, the chosen ones it left alone before it (upgraded before, or
// told and skipped) and those it never reached. A stop between two projects names none at work.
std::string StoppedUpgradeNote(const conversion::ConversionOutcome& outcome, const std::string& passed_over) {
  const auto done = [&outcome](const std::string& name) {
    return Among(outcome.upgraded, name) || Among(outcome.unchanged, name) || Among(outcome.skipped, name);
  };
  const std::string at = done(outcome.stopped_at) ? std::string() : outcome.stopped_at;
  std::vector<std::string> left_alone, not_reached;
  for (const std::string& name : outcome.chosen) {
    if (name == at || Among(outcome.upgraded, name)) continue;
    (done(name) ? left_alone : not_reached).push_back(name);
  }
  return "the upgrade stopped" + (at.empty() ? "" : " at " + at) +
         (outcome.upgraded.empty() ? "; no project was upgraded before it"
                                   : "; upgraded before it: " + JoinText(outcome.upgraded, ", ")) +
         (left_alone.empty() ? "" : "; left alone: " + JoinText(left_alone, ", ")) +
         (not_reached.empty() ? "" : "; not reached: " + JoinText(not_reached, ", ")) + passed_over;
}

std::string PassedOverText(const std::vector<std::string>& passed_over) {
  return passed_over.empty() ? "" : "; passed over, this user may not upgrade them: " + JoinText(passed_over, ", ");
}

// The named projects (or all) of the folder upgraded: a name that is not listed is refused before
// anything runs; afterwards the projects upgraded are named, and when the upgrade stopped at one,
// those it upgraded before it and those it left alone.
bool Upgrade(HostOptions& options, const ConvertOptions& convert, conversion::ConversionRequest& request) {
  // What the listing could not read stops only an upgrade that names it; --all names it as passed over.
  std::vector<std::string> refused;
  request.rows = conversion::ListProjects(request, &refused);
  std::vector<std::string> unknown;
  for (const std::string& name : convert.names)
    if (std::none_of(request.rows.begin(), request.rows.end(),
                     [&](const conversion::ListedProject& row) { return row.number == name; }))
      unknown.push_back(name);
  if (RefuseUnreadableProjects(options, request.projects_folder, unknown, refused)) return false;
  if (!unknown.empty()) {
    RefuseCommand(options, "no project " + JoinText(unknown, ", ") + " in " + request.projects_folder +
                               " to upgrade (convert list shows what is there)");
    return false;
  }
  for (conversion::ListedProject& row : request.rows)
    row.chosen = convert.all || std::find(convert.names.begin(), convert.names.end(), row.number) != convert.names.end();
  // --all upgrades the projects this user may upgrade; a named project it may not refuses the upgrade.
  request.pass_over_unchangeable = convert.all;
  // A stop (Ctrl-C) tells the same as an error that stops the walk, before "stopped by SIGINT".
  request.on_stop = [](const conversion::ConversionOutcome& reached) {
    const std::string note = "kdxml: " + StoppedUpgradeNote(reached, PassedOverText(reached.passed_over)) + "\n";
    (void)!::write(STDERR_FILENO, note.data(), note.size());
  };

  conversion::ConversionOutcome outcome = conversion::UpgradeProjects(request);
  if (convert.all) outcome.passed_over.insert(outcome.passed_over.end(), refused.begin(), refused.end());
  const std::string passed_over = PassedOverText(outcome.passed_over);
  if (outcome.ran) {
    // Only what was upgraded is named so; a project left alone (its message was shown) is noted apart.
    // A project upgraded before, which the upgrade left as it was, is named apart. With projects passed
    // over, the line of what was upgraded comes last and names them too.
    const std::vector<std::string>& upgraded = outcome.upgraded;
    const std::string upgraded_line =
        "upgraded " + std::to_string(upgraded.size()) + (upgraded.size() == 1 ? " project" : " projects") + " in " +
        request.projects_folder + (upgraded.empty() ? "" : ": " + JoinText(upgraded, ", "));
    if (passed_over.empty() && (!upgraded.empty() || outcome.unchanged.empty()))
      std::cout << upgraded_line << '\n';
    if (!outcome.unchanged.empty())
      std::cout << "nothing to change, already upgraded: " << JoinText(outcome.unchanged, ", ") << '\n';
    if (!outcome.skipped.empty()) Note("not upgraded: " + JoinText(outcome.skipped, ", "));
    if (!passed_over.empty()) std::cout << upgraded_line << passed_over << '\n';
  } else if (!outcome.stopped_at.empty()) {
    Note(StoppedUpgradeNote(outcome, passed_over));
  } else if (!passed_over.empty()) {
    // Ended before the walk (a cancelled rule, a refusal): what was passed over is named here, once.
    Note(passed_over.substr(2));
  }
  return outcome.succeeded();
}

bool Import(const conversion::ConversionRequest& request) {
  // The window opens on the list of its projects folder, which stamps each project's 工程号.
  conversion::ListProjects(request);
  const conversion::ConversionOutcome outcome = conversion::ImportProjectArchive(request);
  if (outcome.kept_existing)
    Note(platform::PathText(platform::ResolvePath(outcome.project_folder)) +
         " exists; --overwrite replaces it, --target DIR imports the archive into another folder");
  if (!outcome.succeeded()) return false;
  if (outcome.cancelled) {
    Note("the quantity rule was cancelled: nothing was imported");
    return true;
  }
  std::cout << "project imported into " << platform::ShownPath(outcome.project_folder) << "\n";
  return true;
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
    if (RefuseMissingFolder(options, *convert)) return;
    RunJob(options, *convert, [&](conversion::ConversionRequest& request) {
      // The entries this user may not read cannot be listed: named, and the list is not whole; every
      // other entry is listed.
      std::vector<std::string> unreadable = conversion::UnreadableProjectFolders(request.projects_folder);
      const std::vector<conversion::ListedProject> rows = conversion::ListProjects(request, &unreadable);
      if (!unreadable.empty())
        Note("not listed, this user may not read them: " + JoinText(unreadable, ", "));
      PrintList(rows, unreadable, convert->json);
      return unreadable.empty();
    });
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
    if (RefuseMissingFolder(options, *convert)) return;
    RunJob(options, *convert,
           [&](conversion::ConversionRequest& request) { return Upgrade(options, *convert, request); });
  });

  auto* import = command->add_subcommand("import", "import a project archive of the other host version");
  import->add_option("ARCHIVE", convert->archive, "the archive")->required();
  import->add_option("--target", convert->target, "the folder receiving the project (default: the projects folder)");
  AddCommon(*import, *convert);
  AddRule(*import, *convert);
  import->add_flag("--overwrite", convert->overwrite, "unpack over a project of the same name (default: keep it)");
  import->callback([&options, convert] {
    RequireRoot(options);
    // An archive that cannot be read is told first, before the quantity rule is asked.
    if (RefuseUnreadableFile(options, convert->archive)) return;
    if (RefuseArchiveInItsProject(options, *convert) || RefuseTargetFolder(options, *convert)) return;
    RunJob(options, *convert, [](conversion::ConversionRequest& request) { return Import(request); });
  });
}

}  // namespace kdxml_host
