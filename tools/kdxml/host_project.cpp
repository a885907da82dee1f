#include "kdxml/host_project.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "common/import_marker.h"
#include "common/ini.h"
#include "common/project_reads.h"
#include "common/project_rights.h"
#include "hostgen/install/converter_stand_in.h"
#include "hostgen/install/host_install.h"
#include "hostgen/install/solutions_ini.h"
#include "hostgen/install/staging_template.h"
#include "kdxml/host_hints.h"
#include "kdxml/host_session.h"
#include "kdxml/replaced_units.h"
#include "platform/db/pinned_files.h"
#include "platform/shared_folders/change_rights.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/text.h"
#include "unitdata/listed_units.h"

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

}  // namespace

bool NumberHeldUnlockable(const fs::path& project) {
  return platform::PathExists(platform::PathText(project));
}

bool NumberHeldByRefusedLink(const fs::path& project) {
  struct stat status {};
  return ::lstat(project.c_str(), &status) == 0 && S_ISLNK(status.st_mode) && !platform::FollowsLinkOf(status.st_uid);
}

bool IsProjectFolder(const fs::path& folder) {
  return platform::FileExists(platform::PathText(folder / "000.GC")) ||
         platform::FileExists(platform::PathText(folder / kImportMarkerFile));
}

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
    } catch (const platform::OpenRefused& refused) {
      // Another user's link at the number's name holds it as a project this user may not use does.
      if (NumberHeldByRefusedLink(project)) return;
      ui.Refuse(refused.what());
      reply.accepted = false;
      reply.answer = platform::ui::Answer::kCancel;
    } catch (const platform::LockUnavailableError& unavailable) {
      if (NumberHeldUnlockable(project)) return;
      ui.Refuse(unavailable.what());
      reply.accepted = false;
      reply.answer = platform::ui::Answer::kCancel;
    } catch (const std::exception& refused) {
      // Busy beyond the wait, or no lock to be had: the import does not start.
      ui.Refuse(refused.what());
      reply.accepted = false;
      reply.answer = platform::ui::Answer::kCancel;
    }
  });
}

namespace {

// The absolute, lexically normal form of `path`, its names matched as the system opens them (ASCII case
// aside), no trailing separator; links are not followed.
fs::path PathAsGiven(const fs::path& path) {
  fs::path given = fs::absolute(platform::ResolvePath(platform::PathText(path))).lexically_normal();
  while (given.has_relative_path() && !given.has_filename()) given = given.parent_path();
  return given;
}

// The ways `path` is reached: as given first, then through each link on its way (the part up to it
// replaced by where it leads, the rest as given), the last with every link followed. A program folder
// and the host's places are known on any of them.
std::vector<fs::path> WaysOf(const fs::path& path) {
  const fs::path given = PathAsGiven(path);
  std::vector<fs::path> ways{given};
  fs::path prefix;
  for (auto part = given.begin(); part != given.end(); ++part) {
    prefix /= *part;
    const fs::path real = CanonicalPath(prefix);
    if (real == prefix) continue;
    fs::path way = real;
    for (auto rest = std::next(part); rest != given.end(); ++rest) way /= *rest;
    way = PathAsGiven(way);
    if (std::find(ways.begin(), ways.end(), way) == ways.end()) ways.push_back(way);
  }
  return ways;
}

// Whether `folder` is the folder `declared` names (on whatever way either is reached).
bool IsDeclared(const fs::path& folder, const fs::path& declared) {
  if (declared.empty()) return false;
  std::error_code error;
  return folder == declared || fs::equivalent(folder, declared, error);
}

// The program folder on the way `way` (one of WaysOf), in that way's terms: the nearest folder on the
// way up that holds INIT.INI beside 用户文件, or is `declared`. Empty when there is none.
fs::path ProgramFolderOnWay(const fs::path& way, const fs::path& declared) {
  for (fs::path folder = way;; folder = folder.parent_path()) {
    if (IsDeclared(folder, declared)) return folder;
    if (hostgen::IsHostInstallation(folder) &&
        platform::DirectoryExists(platform::PathText(ProjectsFolder(platform::PathText(folder)))))
      return folder;
    if (!folder.has_relative_path()) return {};
  }
}

// The outermost folder above `way` (on that way) that is a project's; empty when there is none.
fs::path EnclosingProjectOnWay(const fs::path& way) {
  fs::path enclosing;
  for (fs::path folder = way.parent_path(); folder.has_relative_path(); folder = folder.parent_path())
    if (IsProjectFolder(folder)) enclosing = folder;
  return enclosing;
}

// The files an installation holds at the top of its program folder, and what each is to the host.
struct HostTopFile {
  std::string_view name;
  std::string_view what;
};
constexpr HostTopFile kHostTopFiles[] = {
    {hostgen::kInitIniFile, "the settings file"},
    {hostgen::kStagingTemplateFile, "the browse template"},
    {hostgen::kSolutionsIniFile, "the reference solutions"},
    {hostgen::kValidatorFile, "the format validator"},
};

// Why `target` (a way to the output), shown as `shown`, may not be written in the program folder
// `program` found on that way; "" when it may as far as the program folder goes.
std::string ProgramFolderRefusal(const fs::path& target, const std::string& shown, const fs::path& program) {
  const std::string program_text = platform::PathText(program);
  if (target == program) return shown + " is the program folder " + program_text;
  if (target.parent_path() == program) {
    const std::string name = platform::PathText(target.filename());
    for (const HostTopFile& file : kHostTopFiles)
      if (platform::EqualsIgnoreAsciiCase(name, file.name))
        return shown + " is " + std::string(file.what) + " " + std::string(file.name) +
               " of the program folder " + program_text;
    return {};
  }
  if (!Within(target, ProjectsFolder(program_text)))
    return shown + " lies in " + platform::PathText(*target.lexically_relative(program).begin()) +
           ", a folder of the program folder " + program_text + " outside 用户文件";
  return {};
}

// Why the output `target`, on the way `way`, is one the host keeps (RefuseHostFile); "" when it is not.
std::string HostFileRefusal(const fs::path& way, const std::string& shown, const fs::path& declared) {
  const fs::path program = ProgramFolderOnWay(way, declared);
  if (!program.empty())
    if (std::string refusal = ProgramFolderRefusal(way, shown, program); !refusal.empty()) return refusal;
  if (const fs::path project = EnclosingProjectOnWay(way); !project.empty())
    return shown + " lies inside the project folder " + platform::PathText(project);
  if (program.empty()) return {};
  if (const fs::path folder = FolderOfProjectsFolder(way, ProjectsFolder(platform::PathText(program)));
      !folder.empty())
    return shown + " lies in " + platform::PathText(folder) +
           ", a folder of 用户文件, where only project folders belong";
  return {};
}

}  // namespace

fs::path ProgramFolderOf(const fs::path& path, const fs::path& declared) {
  for (const fs::path& way : WaysOf(path))
    if (fs::path program = ProgramFolderOnWay(way, declared); !program.empty()) return program;
  return {};
}

fs::path DeclaredProgramFolder(const HostOptions& options) {
  if (options.root.empty() || !hostgen::IsHostInstallation(ProgramFolder(options))) return {};
  return ProgramFolder(options);
}

std::string NotAProjectFolder(const std::string& root, const fs::path& folder) {
  const std::string shown = platform::PathText(folder);
  for (const fs::path& way : WaysOf(folder)) {
    const fs::path program = ProgramFolderOnWay(way, root);
    if (program.empty()) continue;
    const std::string program_text = platform::PathText(program);
    const fs::path projects = ProjectsFolder(program_text);
    if (way == program) return shown + " is the program folder";
    if (way == projects) return shown + " is the projects folder of the program folder";
    if (!Within(way, projects)) return shown + " is a folder of the program folder " + program_text;
  }
  return {};
}

fs::path EnclosingProject(const fs::path& path) {
  return EnclosingProjectOnWay(CanonicalPath(platform::ResolvePath(platform::PathText(path))));
}

fs::path FolderOfProjectsFolder(const fs::path& path, const fs::path& projects) {
  if (!Within(path, projects)) return {};
  const fs::path inside = path.lexically_relative(projects);
  if (std::distance(inside.begin(), inside.end()) < 2) return {};
  return projects / *inside.begin();
}

bool RefuseHostFile(HostOptions& options, const NamedPath& output) {
  const std::string shown = output.name + " " + platform::PathText(output.path);
  const fs::path declared = DeclaredProgramFolder(options);
  for (const fs::path& way : WaysOf(output.path)) {
    if (const std::string refusal = HostFileRefusal(way, shown, declared); !refusal.empty()) {
      RefuseCommand(options, refusal + "; nothing was written");
      return true;
    }
  }
  return false;
}

std::unique_ptr<ImportTargetHold> LockProjectToMake(HostOptions& options, const std::string& root,
                                                    const std::string& number) {
  const std::string trimmed = platform::Trim(number);
  if (!platform::IsPlainName(trimmed)) return std::make_unique<ImportTargetHold>();
  const fs::path project = ProjectFolder(root, trimmed);
  std::unique_ptr<ImportTargetHold> hold;
  TakeLockOrRefuse(options, [&] {
    try {
      hold = std::make_unique<ImportTargetHold>(project, NoteWaiting(project));
    } catch (const platform::OpenRefused&) {
      // Another user's link at the number's name: the number is taken, as by a project this user may not
      // read.
      if (!NumberHeldByRefusedLink(project)) throw;
      hold = std::make_unique<ImportTargetHold>();
    } catch (const platform::LockUnavailableError&) {
      // A name held by what cannot be locked: the import refuses it as a taken number.
      if (!NumberHeldUnlockable(project)) throw;
      hold = std::make_unique<ImportTargetHold>();
    }
  });
  return hold;
}

fs::path ProjectFolderArgument(const std::string& text) {
  fs::path folder = fs::absolute(platform::ResolvePath(text));
  while (folder.has_relative_path() && !folder.has_filename()) folder = folder.parent_path();
  return folder;
}

namespace {

// " of user a" for the owner of `path` (not followed); "" when it cannot be looked at.
std::string OwnerNameText(const fs::path& path) {
  const std::optional<uid_t> owner = platform::OwnerOf(path);
  return owner ? " of user " + platform::UserName(*owner) : std::string();
}

// The first folder on the way to `path` (the links the opener follows followed) that this user may not
// enter; empty when there is none.
fs::path FirstFolderNotEntered(const fs::path& path) {
  const platform::WalkedName walked = platform::WalkToName(path);
  return !walked && walked.error == EACCES ? walked.stopped_at : fs::path();
}

// Why the project folder `project` cannot even be looked at (`error`: a folder on its way this user may
// not enter), and who may let the user in.
std::string ProjectNotEnteredText(const fs::path& project, const std::string& number,
                                  const std::error_code& error) {
  std::string text = "project " + number + " cannot be opened: ";
  // A link that is never followed is told as such: access to where it leads would change nothing.
  if (const platform::OpenedName opened =
          platform::OpenName(project, O_RDONLY | O_DIRECTORY, 0, platform::Expect::kFolder);
      !opened.refusal.empty())
    return text + opened.refusal;
  std::error_code ignored;
  const bool link = fs::is_symlink(fs::symlink_status(project, ignored));
  if (link)
    text += platform::PathText(project) + " is a link" + OwnerNameText(project) + " (to " +
            platform::PathText(fs::read_symlink(project, ignored)) + ")";
  const std::string reason = platform::SystemReasonText(error.value());
  const fs::path blocked = FirstFolderNotEntered(project);
  if (blocked.empty())
    return text + (link ? ", which cannot be followed: " : platform::PathText(project) + ": ") + reason;
  const std::optional<uid_t> owner = platform::OwnerOf(blocked);
  return text + (link ? ", and " : "") + "this user may not enter " + platform::PathText(blocked) +
         (owner ? " (owner " + platform::UserName(*owner) + ")" : std::string()) + ": " + reason +
         "; its owner or the administrator may give this user access";
}

}  // namespace

HeldProject ExistingProject(HostOptions& options, const std::string& root, const std::string& number,
                            ProjectUse use, MarkedProject marked) {
  const fs::path project = ProjectFolder(root, number);
  const auto refuse_missing = [&] {
    RefuseCommand(options, "no project " + number + " in " + platform::PathText(ProjectsFolder(root)));
    return HeldProject();
  };
  std::error_code looked;
  if (!fs::is_directory(project, looked)) {
    // A folder on the way this user may not enter (another user's link into a private folder).
    if (!looked || looked == std::errc::no_such_file_or_directory || looked == std::errc::not_a_directory)
      return refuse_missing();
    RefuseCommand(options, ProjectNotEnteredText(project, number, looked));
    return {};
  }
  // The lock first: a mark found while another command holds the project is that command's work in
  // progress, and waiting for it ends either in its mark gone or in the refusal naming it.
  std::optional<platform::FileLock> lock;
  const platform::LockMode mode = use == ProjectUse::kWrite ? platform::LockMode::kExclusive : platform::LockMode::kShared;
  try {
    lock = platform::FileLock::IfExists(project, mode, NoteWaiting(project));
  } catch (const platform::LockBusyError& busy) {
    RefuseCommand(options, busy.what());
    return {};
  } catch (const platform::LockUnavailableError& unavailable) {
    // Another user's project this user may not read (made under umask 077): named with its owner and
    // who may let this user in, as the listing names it.
    RefuseCommand(options, WithOwner("project " + number, project) + " cannot be opened: " + unavailable.what());
    return {};
  }
  // Gone while this command waited (an import that failed took its folder away).
  if (!lock || !fs::is_directory(project)) return refuse_missing();
  // The project's folder is walked once: every name in it is reached from the folder held.
  auto held_folders = std::make_unique<platform::HeldFolders>();
  platform::HoldFolder(project);
  if (marked == MarkedProject::kRefused) {
    if (const std::optional<std::string> damaged = HalfBuiltProjectMessage(platform::PathText(project))) {
      RefuseCommand(options, *damaged);
      return {};
    }
  }
  // What every command reads of a project: none of it another user's link, nor a FIFO or a folder where
  // a file is read, nor a journal not used beside a database, before the command reads or changes
  // anything (the conversion's upgrade asks the same of each project it upgrades).
  if (const std::optional<std::string> refused = ProjectOpenRefusal(project, number)) {
    RefuseCommand(options, *refused);
    return {};
  }
  // Another user's folder put in a unit's place is told as that unit's, by every command alike: never
  // read, written, packed or recalculated as the unit, nor told as a folder this user lacks rights to.
  if (const std::optional<std::string> foreign = xml_export::FirstForeignUnitFolder(project)) {
    RefuseCommand(options, *foreign);
    return {};
  }
  return HeldProject(project, std::move(lock), std::move(held_folders), use == ProjectUse::kWrite ? &options : nullptr);
}

bool RefuseWorkNotAtItsName(HostOptions& options) {
  const std::string taken = platform::db::PinnedFiles::NameTaken();
  if (!taken.empty()) RefuseCommand(options, taken);
  return !taken.empty();
}

HeldProject::HeldProject(HeldProject&& other) noexcept
    : folder_(std::move(other.folder_)),
      lock_(std::move(other.lock_)),
      folders_(std::move(other.folders_)),
      writer_(std::exchange(other.writer_, nullptr)) {
  other.folder_.clear();
}

HeldProject::~HeldProject() {
  // While the folders are still held: a command that ended in success is looked at once more, and one
  // that failed where the project was moved away names what stands at its name, unless it said so.
  if (writer_ == nullptr) return;
  try {
    const std::string taken = platform::db::PinnedFiles::NameTaken();
    const std::vector<std::string>& shown = ShownMessages();
    if (taken.empty() || std::any_of(shown.begin(), shown.end(),
                                     [&taken](const std::string& text) { return text.find(taken) != std::string::npos; }))
      return;
    RefuseCommand(*writer_, taken);
  } catch (...) {
    writer_->exit_code = 1;  // the look could not be made: no success is told
  }
}

HeldProject ExistingProject(HostOptions& options, const std::string& root, const std::string& number,
                            MarkedProject marked) {
  return ExistingProject(options, root, number, ProjectUse::kWrite, marked);
}

bool RefuseProjectChanges(HostOptions& options, const fs::path& project,
                          std::span<const platform::PlannedChange> changes) {
  const std::optional<std::string> refusal = ProjectChangesRefusal(project, changes);
  if (refusal) RefuseCommand(options, *refusal);
  return refusal.has_value();
}

bool RefuseProjectReads(HostOptions& options, const fs::path& project,
                        std::span<const platform::PlannedChange> reads) {
  const std::optional<std::string> refusal = ProjectReadsRefusal(project, reads);
  if (refusal) RefuseCommand(options, *refusal);
  return refusal.has_value();
}

platform::PlannedChange MappingFileRead(const std::string& root) {
  return {platform::Change::kReadFile, fs::path(root) / hostgen::kMappingFile};
}

std::optional<std::string> SingleUnitProjectRule(const fs::path& project) {
  const std::string rule =
      platform::Trim(IniReadString(platform::PathText(project / "000.GC"), "工程档案", "定额规则", ""));
  if (rule.empty() || rule == "工程项目") return std::nullopt;
  return rule;
}

std::string SingleUnitProjectText(const HostOptions& options, const std::string& number,
                                  const std::string& rule) {
  return "project " + number + " is a single unit project (定额规则 " + rule +
         " in its 000.GC: one unit's files, no unit folders and no project summary): the conversion lists "
         "and upgrades it (`" +
         HostCommand(options, "convert list", {}, {}) + "`, `" +
         HostCommand(options, "convert upgrade", {}, {number}) + "`) and `" +
         HostCommand(options, "project-archive", {}, {number}) +
         "` shows its properties, while host-recalc, check, export and the other commands that read a "
         "project's units work only on a project of unit projects, as an import of its exchange file makes "
         "one";
}

bool RefuseSingleUnitProject(HostOptions& options, const fs::path& project, const std::string& number) {
  const std::optional<std::string> rule = SingleUnitProjectRule(project);
  if (rule) RefuseCommand(options, SingleUnitProjectText(options, number, *rule));
  return rule.has_value();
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
