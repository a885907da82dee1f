// Where the host finds its program folder and its projects. The electronic-bid window makes and opens
// projects in its own projects folder, the program folder's 用户文件 (RootFolder + "用户文件"), whatever
// INIT.INI's 工程目录 says; every command finds a project there, so that what one command made the next
// one finds.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/import_marker.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_session.h"
#include "platform/shared_folders/change_rights.h"
#include "platform/shared_folders/file_lock.h"
#include "platform/shared_folders/name_opener.h"

namespace kdxml_host {

// The program folder that --root (or KDXML_ROOT) names, absolute and lexically normal, without a
// trailing separator ("." and "./x" are folders of the current one); empty when none is given.
std::filesystem::path ProgramFolder(const HostOptions& options);

// The checks of a command-line value that names a project or one of its units: one folder name (no
// separator, not "." or ".."). Used as `->check(ProjectNumber)`; a value that is none is a usage error
// ("NUMBER: a project number is one folder name: ...", exit status 2). They add nothing to the help.
extern const CLI::Validator ProjectNumber;
extern const CLI::Validator UnitNumber;

// Every argument and option of `app`'s commands that names a file or folder (FILE, OUT, PROJECT_DIR,
// ARCHIVE, TENDER, BID, --tender, --folder, --target) is checked to be given as a path: an empty one is
// a usage error ("OUT: an empty text names no file or folder", exit status 2), in every command.
void RequirePathArguments(CLI::App& app);

// The folder in which the electronic-bid window makes and finds the projects of the program folder
// `root`.
std::filesystem::path ProjectsFolder(const std::string& root);

// The folder of project `number` in the projects folder (whether or not it exists).
std::filesystem::path ProjectFolder(const std::string& root, const std::string& number);

// Whether ExistingProject refuses a project that carries the unfinished-work mark. Only a job that
// can complete what the mark stands for (host-recalc, a stopped recalculation) judges it itself.
enum class MarkedProject { kRefused, kLeftToTheJob };

// How a command uses the project it opens: a command that writes into it holds its lock alone for its
// whole run, one that only reads shares it with other readers.
enum class ProjectUse { kRead, kWrite };

// Before a command that wrote into what it holds reports its work done: when a folder it held no longer
// stands at its name (platform::HeldFolders::NameTaken: another user moved it away and put an entry of
// theirs at its name while the command worked in it), or a database it made no longer stands at its own
// (platform::db::PinnedFiles::NameTaken), refuses the command (exit status 1) with the text
// that names what stands there now, its kind and its owner, and where the folder with the work stands,
// and gives true. Every command that writes a project asks it before its report of success.
bool RefuseWorkNotAtItsName(HostOptions& options);

// A project found and locked (platform::FileLock on its folder) for as long as it lives; empty after
// a refusal. Reads as the project's folder: `if (!project)`, `*project`, `project->...`. A project held
// for writing is looked at as it is let go: when a folder it held no longer stands at its name, the
// command fails naming what stands there (as RefuseWorkNotAtItsName), unless it said so already, so
// that no writer ends in success with its work elsewhere, whether or not it asked before its report,
// and one that failed for what the move did names the move.
class HeldProject {
 public:
  HeldProject() = default;
  HeldProject(std::filesystem::path folder, std::optional<platform::FileLock> lock,
              std::unique_ptr<platform::HeldFolders> folders = nullptr, HostOptions* writer = nullptr)
      : folder_(std::move(folder)), lock_(std::move(lock)), folders_(std::move(folders)), writer_(writer) {}
  HeldProject(HeldProject&& other) noexcept;
  HeldProject& operator=(HeldProject&&) = delete;
  ~HeldProject();
  explicit operator bool() const { return !folder_.empty(); }
  const std::filesystem::path& operator*() const { return folder_; }
  const std::filesystem::path* operator->() const { return &folder_; }

 private:
  std::filesystem::path folder_;
  std::optional<platform::FileLock> lock_;
  std::unique_ptr<platform::HeldFolders> folders_;  // the project's folder, walked once for the command
  HostOptions* writer_ = nullptr;  // the options of the command that writes it; null for a reader
};

// The note of a command that meets the lock of `path` held by another process, and waits: "kdxml: PATH
// is in use by process PID (COMMAND); waiting".
std::function<void(std::string_view holders)> NoteWaiting(const std::filesystem::path& path);

// The project folder an import makes or imports into, held for the command (ImportTargetHold: a
// missing folder is made, marked and locked before it appears); while another process holds it, the
// note "kdxml: PATH is in use by process PID (COMMAND); waiting", then a bounded wait
// (platform::LockWait). nullptr after the refusal (exit status 1) "kdxml: PATH is in use by process PID
// (COMMAND); try again once it has ended", or the one that names why it cannot be held at all ("cannot
// lock PATH: REASON", platform::LockUnavailableError): a command never runs on what it could not lock.
std::unique_ptr<ImportTargetHold> HoldImportTarget(HostOptions& options, const std::filesystem::path& folder);

// The project an import makes under `number`, held as HoldImportTarget holds it; a hold of nothing when
// the number is not known beforehand (empty: the import names the project) or is no folder name (the
// import refuses it), and when the number is held by what cannot be locked (NumberHeldUnlockable) or by
// another user's link (NumberHeldByRefusedLink): the import refuses the taken number. nullptr after a refusal.
std::unique_ptr<ImportTargetHold> LockProjectToMake(HostOptions& options, const std::string& root,
                                                    const std::string& number);

// Whether something holds the name of the project folder `project` (a folder this user may not read, a
// link to nothing) where its lock could not be taken: the number is taken, and the import refuses it as
// such ("工程号已存在，请重新输入!") without a lock, as LockProjectToMake and LockProjectsAsNumbered
// leave it to.
bool NumberHeldUnlockable(const std::filesystem::path& project);

// Whether the name of the project folder `project` is another user's link that is never followed
// (platform::FollowsLinkOf): the number is taken, as by a project this user may not read, and the import
// refuses it as such.
bool NumberHeldByRefusedLink(const std::filesystem::path& project);

// The folder a PROJECT_DIR argument names, absolute, names matched as the system opens them, without a
// trailing separator: "P/" names the folder P, and the project's number is its name.
std::filesystem::path ProjectFolderArgument(const std::string& text);

// The number the electronic-bid window gives a project when its number box is left empty.
inline constexpr std::string_view kDefaultProjectNumber = "新工程";

// From now on, each project number answered in the window's number box (the window road of an import:
// `import`, `import-pricing`, `ui`) holds the project to be made under it (as HoldImportTarget) before
// the import decides on it, until the next number or the end of `ui`'s life: a project whose import is
// running is in use, never stopped. A project in use beyond the wait is refused through `ui` and the
// number box counts as cancelled.
void LockProjectsAsNumbered(HostUi& ui, const std::string& root);

// The program folder that `path` is or lies in: the nearest folder on its way up (itself included)
// that holds INIT.INI beside 用户文件, or is `declared` (the program folder --root names, which needs no
// 用户文件). The path is followed as given first, then through each link on it (the part up to the link
// replaced by where it leads), the last way with every link followed: a link that leads out of a program
// folder, or into one, never hides it. Given in the terms of the first way that finds one (absolute,
// normal); empty when `path` lies in no program folder on any way. Every command with an output or a
// target finds the host's folders through it, with --root or without.
std::filesystem::path ProgramFolderOf(const std::filesystem::path& path,
                                      const std::filesystem::path& declared = {});

// The program folder --root names when it holds an installation; empty otherwise.
std::filesystem::path DeclaredProgramFolder(const HostOptions& options);

// Why `folder` can be no project folder: on any way it is reached (as ProgramFolderOf follows it), it is
// a program folder (the one `root` names or another that ProgramFolderOf recognises), its projects
// folder, or another folder of the program folder outside the projects folder; "" when it can be one.
std::string NotAProjectFolder(const std::string& root, const std::filesystem::path& folder);

// Whether `folder` is a project's: it holds a 000.GC or the import mark (a project, or a unit of one).
bool IsProjectFolder(const std::filesystem::path& folder);

// The outermost folder holding `path` (`path` itself left out) that is a project's (IsProjectFolder).
// Empty when `path` lies inside no project folder.
std::filesystem::path EnclosingProject(const std::filesystem::path& path);

// The folder of the projects folder `projects` that `path` lies in, below it ("用户文件/X" for
// "用户文件/X/f"); empty when `path` is not that deep in it. Such a folder is a project's, or will be
// read as one: the projects folder holds projects as its folders.
std::filesystem::path FolderOfProjectsFolder(const std::filesystem::path& path,
                                             const std::filesystem::path& projects);

// When `output`, a file or folder the command would write, is one the host keeps or lies where only
// the host's folders or projects belong, on any way the path is reached (ProgramFolderOf finds the
// program folder, whether or not --root is given): the program folder itself or a file an installation
// holds at its top (INIT.INI, ztb.db, Zjk.INI, xmltest.exe; named without regard to ASCII case, there
// or not); one in a folder of the program folder other than 用户文件 (other names at its top are let
// through); one inside a project folder (EnclosingProject); one in a folder of 用户文件 that is no project
// (FolderOfProjectsFolder). Refuses naming it and the place ("OUT h/ztb.db is the browse template ztb.db
// of the program folder h"), before anything is written, and gives true.
bool RefuseHostFile(HostOptions& options, const NamedPath& output);

// The folder of project `number`, locked for `use` (with HoldImportTarget's note and refusals); empty after
// the refusal (RefuseCommand: exit status 1) "kdxml: no project NUMBER in FOLDER" when there is none, the
// lock's refusal when another command holds it beyond the wait (a marked project in use is in use, not
// stopped), or with the mark's message (HalfBuiltProjectMessage) when its import or recalculation did
// not end. Every command that opens a project finds it here.
HeldProject ExistingProject(HostOptions& options, const std::string& root, const std::string& number,
                            ProjectUse use, MarkedProject marked = MarkedProject::kRefused);
HeldProject ExistingProject(HostOptions& options, const std::string& root, const std::string& number,
                            MarkedProject marked = MarkedProject::kRefused);

// Before the first change a command makes to the project in `project`: when this user may not make
// every one of `changes` (ProjectChangesRefusal), refuses the command naming the first file or folder
// in the way and its owner (exit status 1) and gives true; the project stays as it was.
bool RefuseProjectChanges(HostOptions& options, const std::filesystem::path& project,
                          std::span<const platform::PlannedChange> changes);

// Before a command reads the project in `project`: when one of `reads` is never read (ProjectReadsRefusal:
// another user's link, a FIFO or a folder where a file is read), refuses the command naming it (exit
// status 1) and gives true. ExistingProject asks it for what every command reads (ProjectReads).
bool RefuseProjectReads(HostOptions& options, const std::filesystem::path& project,
                        std::span<const platform::PlannedChange> reads);

// The read of the program folder's 集成工具/GxZb.QnSys (the codes' mapping), which check and export read
// with the project, for RefuseProjectReads.
platform::PlannedChange MappingFileRead(const std::string& root);

// The quota rule of a single unit project in `project` (a project whose own 000.GC gives [工程档案]
// 定额规则 a quota rule, not 工程项目: its files are one unit's, as the conversion keeps old projects,
// with no unit folders and no project summary); nullopt for a project of unit projects, or a 000.GC
// that gives no rule.
std::optional<std::string> SingleUnitProjectRule(const std::filesystem::path& project);

// What a single unit project `number` serves, for a command that works only on a project of unit
// projects: "project SU is a single unit project (…): the conversion lists and upgrades it (`kdxml
// convert list`, …) and `kdxml project-archive SU` shows its properties, while host-recalc, check, export
// and the other commands that read a project's units work only on a project of unit projects, as an
// import makes one".
std::string SingleUnitProjectText(const HostOptions& options, const std::string& number,
                                  const std::string& rule);

// When the project in `project` is a single unit project (SingleUnitProjectRule): refuses the command with
// SingleUnitProjectText (exit status 1) and gives true. Every command that reads a project's units or its
// summary asks it before it reads them.
bool RefuseSingleUnitProject(HostOptions& options, const std::filesystem::path& project,
                             const std::string& number);

// The names of the folders in the projects folder of `root`.
std::set<std::string> ProjectFolderNames(const std::string& root);

// The project an import made: `number` when given, else the one folder of the projects folder that is
// not among `before`; "" when there is none.
std::string ImportedProject(const std::string& root, const std::string& number, const std::set<std::string>& before);

}  // namespace kdxml_host
