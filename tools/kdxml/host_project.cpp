#include "kdxml/host_project.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string_view>

#include "common/import_marker.h"
#include "hostgen/install/host_install.h"
#include "kdxml/host_hints.h"
#include "kdxml/host_session.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace kdxml_host {

namespace fs = std::filesystem;

std::function<void(std::string_view)> NoteWaiting(const fs::path& path) {
  return [path](std::string_view holders) {
    Note(platform::PathText(path) + " is in use by " + std::string(holders) + "; waiting");
  };
}

namespace {

CLI::Validator FolderNameCheck(const std::string& what) {
  return CLI::Validator(
      [what](const std::string& value) {
        return platform::IsPlainName(value) ? std::string() : "a " + what + " is one folder name: " + value;
      },
      "");
}

// The names the commands give their arguments and options that name a file or folder.
constexpr std::string_view kPathArguments[] = {"FILE",  "OUT",      "PROJECT_DIR", "ARCHIVE",  "TENDER",
                                                "BID",   "--tender", "--folder",    "--target"};

const CLI::Validator& PathGiven() {
  static const CLI::Validator given(
      [](const std::string& value) { return value.empty() ? "an empty text names no file or folder" : ""; }, "");
  return given;
}

// Runs `take`, which takes a lock; a lock busy beyond the wait or not to be had at all refuses the
// command, naming why. False then.
template <class Take>
bool TakeLockOrRefuse(HostOptions& options, Take&& take) {
  try {
    take();
    return true;
  } catch (const platform::LockBusyError& busy) {
    RefuseCommand(options, busy.what());
  } catch (const platform::LockUnavailableError& unavailable) {
    RefuseCommand(options, unavailable.what());
  }
  return false;
}

bool IsProjectFolder(const fs::path& folder) {
  return platform::FileExists(platform::PathText(folder / "000.GC")) ||
         platform::FileExists(platform::PathText(folder / kImportMarkerFile));
}

}  // namespace

void RequirePathArguments(CLI::App& app) {
  for (CLI::Option* option : app.get_options()) {
    const std::string name = option->get_name();
    if (std::find(std::begin(kPathArguments), std::end(kPathArguments), name) != std::end(kPathArguments))
      option->check(PathGiven());
  }
  for (CLI::App* command : app.get_subcommands({})) RequirePathArguments(*command);
}

const CLI::Validator ProjectNumber = FolderNameCheck("project number");
const CLI::Validator UnitNumber = FolderNameCheck("unit number");

fs::path ProgramFolder(const HostOptions& options) {
  if (options.root.empty()) return {};
  fs::path folder = fs::absolute(options.root).lexically_normal();
  if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
  return folder;
}

fs::path ProjectsFolder(const std::string& root) { return platform::ResolvePath(root + "/用户文件"); }

fs::path ProjectFolder(const std::string& root, const std::string& number) {
  return platform::ResolvePath(root + "/用户文件/" + number);
}

std::unique_ptr<ImportTargetHold> HoldImportTarget(HostOptions& options, const fs::path& folder) {
  std::unique_ptr<ImportTargetHold> hold;
  TakeLockOrRefuse(options, [&] { hold = std::make_unique<ImportTargetHold>(folder, NoteWaiting(folder)); });
  return hold;
}

void LockProjectsAsNumbered(HostUi& ui, const std::string& root) {
  auto held = std::make_shared<std::unique_ptr<ImportTargetHold>>();
  ui.OnAnswer([&ui, root, held](const platform::ui::Prompt& prompt, platform::ui::Reply& reply) {
    if (prompt.kind != platform::ui::PromptKind::kInput || !reply.accepted ||
        (prompt.text + prompt.caption).find("工程号") == std::string::npos)
      return;
    held->reset();
    const std::string number = reply.value.empty() ? std::string(kDefaultProjectNumber) : reply.value;
    // A number that is no folder name the import refuses itself; it makes no folder.
    if (!platform::IsPlainName(number)) return;
    const fs::path project = ProjectFolder(root, number);
    try {
      *held = std::make_unique<ImportTargetHold>(project, NoteWaiting(project));
    } catch (const std::exception& refused) {
      // Busy beyond the wait, or no lock to be had: the import does not start.
      ui.Refuse(refused.what());
      reply.accepted = false;
      reply.answer = platform::ui::Answer::kCancel;
    }
  });
}

std::string NotAProjectFolder(const std::string& root, const fs::path& folder) {
  const fs::path target = CanonicalPath(folder);
  const fs::path program = CanonicalPath(root);
  const fs::path projects = CanonicalPath(ProjectsFolder(root));
  const std::string shown = platform::PathText(folder);
  if (target == program) return shown + " is the program folder";
  if (target == projects) return shown + " is the projects folder of the program folder";
  if (Within(target, program) && !Within(target, projects))
    return shown + " is a folder of the program folder " + root;
  return {};
}

fs::path EnclosingProject(const fs::path& path, const std::string& root) {
  const fs::path target = CanonicalPath(platform::ResolvePath(platform::PathText(path)));
  fs::path enclosing;
  for (fs::path folder = target.parent_path(); folder.has_relative_path(); folder = folder.parent_path())
    if (IsProjectFolder(folder)) enclosing = folder;
  if (!root.empty()) {
    const fs::path projects = CanonicalPath(ProjectsFolder(root));
    const fs::path inside = target.lexically_relative(projects);
    // Two steps below the projects folder or deeper: inside the project folder of the first step.
    if (Within(target, projects) && std::distance(inside.begin(), inside.end()) > 1) {
      const fs::path project = projects / *inside.begin();
      if (enclosing.empty() || Within(enclosing, project)) enclosing = project;
    }
  }
  return enclosing;
}

bool RefuseHostFile(HostOptions& options, const NamedPath& output) {
  const std::string root =
      options.root.empty() || !hostgen::IsHostInstallation(ProgramFolder(options)) ? std::string()
                                                                                    : platform::PathText(ProgramFolder(options));
  const fs::path target = CanonicalPath(platform::ResolvePath(platform::PathText(output.path)));
  const std::string shown = output.name + " " + platform::PathText(output.path);
  std::string refusal;
  if (!root.empty()) {
    const fs::path program = CanonicalPath(root);
    const fs::path projects = CanonicalPath(ProjectsFolder(root));
    if (target == CanonicalPath(platform::ResolvePath(root + "/" + hostgen::kInitIniFile)))
      refusal = shown + " is the settings file INIT.INI of the program folder " + root;
    else if (Within(target, program) && !Within(target, projects) && target != program &&
             target.parent_path() != program)
      refusal = shown + " lies in " + platform::PathText(*target.lexically_relative(program).begin()) +
                ", a folder of the program folder " + root + " that the host keeps";
  }
  if (const fs::path project = EnclosingProject(output.path, root); refusal.empty() && !project.empty())
    refusal = shown + " lies inside the project folder " + platform::PathText(project);
  if (refusal.empty()) return false;
  RefuseCommand(options, refusal + "; nothing was written");
  return true;
}

std::unique_ptr<ImportTargetHold> LockProjectToMake(HostOptions& options, const std::string& root,
                                                    const std::string& number) {
  const std::string trimmed = platform::Trim(number);
  if (!platform::IsPlainName(trimmed)) return std::make_unique<ImportTargetHold>();
  return HoldImportTarget(options, ProjectFolder(root, trimmed));
}

HeldProject ExistingProject(HostOptions& options, const std::string& root, const std::string& number,
                            ProjectUse use, MarkedProject marked) {
  const fs::path project = ProjectFolder(root, number);
  const auto refuse_missing = [&] {
    RefuseCommand(options, "no project " + number + " in " + platform::PathText(ProjectsFolder(root)));
    return HeldProject();
  };
  if (!fs::is_directory(project)) return refuse_missing();
  // The lock first: a mark found while another command holds the project is that command's work in
  // progress, and waiting for it ends either in its mark gone or in the refusal naming it.
  std::optional<platform::FileLock> lock;
  const platform::LockMode mode = use == ProjectUse::kWrite ? platform::LockMode::kExclusive : platform::LockMode::kShared;
  if (!TakeLockOrRefuse(options, [&] { lock = platform::FileLock::IfExists(project, mode, NoteWaiting(project)); }))
    return {};
  // Gone while this command waited (an import that failed took its folder away).
  if (!lock || !fs::is_directory(project)) return refuse_missing();
  if (marked == MarkedProject::kRefused) {
    if (const std::optional<std::string> damaged = HalfBuiltProjectMessage(platform::PathText(project))) {
      RefuseCommand(options, *damaged);
      return {};
    }
  }
  return HeldProject(project, std::move(lock));
}

HeldProject ExistingProject(HostOptions& options, const std::string& root, const std::string& number,
                            MarkedProject marked) {
  return ExistingProject(options, root, number, ProjectUse::kWrite, marked);
}

std::set<std::string> ProjectFolderNames(const std::string& root) {
  std::set<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(ProjectsFolder(root), ec), end; !ec && it != end; it.increment(ec))
    if (it->is_directory()) names.insert(platform::PathText(it->path().filename()));
  return names;
}

std::string ImportedProject(const std::string& root, const std::string& number, const std::set<std::string>& before) {
  if (!number.empty()) return number;
  for (const std::string& folder : ProjectFolderNames(root))
    if (!before.count(folder)) return folder;
  return {};
}

}  // namespace kdxml_host
