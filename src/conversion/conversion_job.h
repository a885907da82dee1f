// The conversion's jobs, as the conversion window runs them and the host program calls them: the list
// of a folder's projects and archives, the upgrade of the chosen ones in place ("升级工程"), and the
// import of one project archive of the other host version ("导入").
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/archive.h"

namespace conversion {

// A row of the list: a project folder (with 000.gc) or an archive of the host's version.
struct ListedProject {
  std::string number;  // 工程号: the folder's or the archive's name
  std::string name;    // 工程名称 of its 000.gc (empty when unread)
  std::string rule;    // 定额规则 of its 000.gc (empty when unread)
  std::string stamp;   // "<packed local date> <yyyy-mm-dd>": the list is sorted by it, newest first
  bool chosen = false;  // ticked: the current project when listed; the upgrade walks the chosen rows
};

// The quantity rule the user picks when the job needs one (an upgrade for a V16 host, every archive
// import), with `preset` preselected: kNationalRule or kThreeDecimalsRule; nullopt when cancelled.
using QuantityRuleChoice = std::function<std::optional<std::string>(std::string_view preset)>;

struct ConversionOutcome;

struct ConversionRequest {
  bool host_is_v17 = false;       // a V17 host lists .V17 archives and imports V16 ones, and the reverse
  std::string projects_folder;    // the folder listed and upgraded in
  std::string current_project;    // its row is chosen by the listing
  std::string program_folder;     // the quota libraries and 集成工具\GxZb.QnSys
  ArchiveSettings archives;

  // The upgrade: the rows of the list in list order, those to upgrade chosen; and where the list of
  // the folder as the upgrade left it is shown (before the end is told; may be empty).
  std::vector<ListedProject> rows;
  std::function<void(const std::vector<ListedProject>&)> show_relisted;
  // A chosen row this user may not upgrade whole (another user's project), or that another command holds
  // beyond the lock's wait, is passed over, named in the outcome, while the others are upgraded; without
  // it, such a row refuses the upgrade before it starts, or stops it there.
  bool pass_over_unchangeable = false;
  // Called by the cleanup of a stop (stop_cleanup, on the stop's own thread) while the upgrade runs,
  // with its outcome as far as it got, to tell it; it must not wait for the upgrade. May be empty.
  std::function<void(const ConversionOutcome&)> on_stop;

  // The import: the archive and the folder that receives its project.
  std::string archive;
  std::string target_folder;
  // Whether a project of the same name already in the target folder is replaced (asked only then).
  std::function<bool(std::string_view name, std::string_view folder)> replace_existing;
  // Whether replacing was asked before the job (the host's --overwrite): another user's entry at the
  // project's name is then refused as what --overwrite may not replace, and who may.
  bool replacing_asked = false;

  // Shows a refusal of the job before its first change for this user's rights or another user's name in
  // the way (a ConversionRefusal, an entry the opener refuses): the host tells it as its own refusals;
  // empty, it is shown as a message.
  std::function<void(std::string_view refusal)> show_refusal;

  QuantityRuleChoice choose_rule;
  // Moves a progress bar through the rows of each unit table upgraded: (position, total); may be empty.
  std::function<void(int position, int total)> unit_progress;
};

struct ConversionOutcome {
  bool ran = false;        // the job went to its end ("升级完成！", the import's "导入成功")
  bool cancelled = false;  // the user cancelled the quantity rule: nothing was changed
  // The upgrade: the rows chosen (those passed over apart), those upgraded, those it changed nothing in
  // (upgraded before), those left alone (a broken archive, an archive gone since the listing, a
  // half-built project; each was told), and the row at which an error stopped the walk. Before the
  // walk, the chosen rows this user may not upgrade whole, or that the upgrade may not read as they
  // stand, are passed over (pass_over_unchangeable), each as "NAME (owner USER)" or "NAME (what refused
  // it)", untouched and not shown: the caller names them once.
  std::vector<std::string> chosen;
  std::vector<std::string> passed_over;
  std::vector<std::string> upgraded;
  std::vector<std::string> unchanged;
  std::vector<std::string> skipped;
  std::string stopped_at;
  // The import: the project folder the archive goes into (target folder \ the archive's name up to
  // its first "."), known once the archive's name was read.
  std::string project_folder;
  bool kept_existing = false;  // the import: a project was there already and was not replaced
  std::string error;  // the text of what stopped the job or refused it, as shown

  // The job did its work on every row chosen, or was cancelled before it changed anything, and told no
  // error.
  bool succeeded() const { return error.empty() && skipped.empty() && passed_over.empty(); }
};

// The projects (folders with 000.gc, whose [工程档案] 工程号 is set to the folder's name) and the
// archives of the host's version in request.projects_folder, newest first; archives are read unpacked
// in a private scratch folder. An entry this user may not read (UnreadableProjectFolders) is no row;
// neither is one whose reading met a name the opener refuses (another user's link or FIFO in it): each
// of those is added to `refused`, when given, as "NAME (the refusal)", and the other entries are listed
// all the same.
std::vector<ListedProject> ListProjects(const ConversionRequest& request,
                                        std::vector<std::string>* refused = nullptr);

// The entries of `folder` this user may not read (another user's private project, whose 000.gc no
// listing can see; another user's link, never followed; a link into a folder this user may not enter),
// each as "NAME (why)", why being "owner USER" for a folder, in name order: no list shows them, and no
// upgrade can reach them. Folders of other commands at work (".kdxml-…") are none of them.
std::vector<std::string> UnreadableProjectFolders(const std::string& folder);
// Why this user may not read `entry` as a project, as UnreadableProjectFolders gives it; nullopt when
// it may (or when nothing is there).
std::optional<std::string> UnreadableEntryReason(const std::filesystem::path& entry);
// Whether `entry` is one UnreadableEntryReason names.
bool IsUnreadableFolder(const std::filesystem::path& entry);

// Upgrades the chosen rows of request.rows where they lie: a folder's units are upgraded (a V16 host,
// after the quantity rule is picked) and stamped with the host's version; an archive is unpacked over a
// copy of its project folder (files the archive does not hold stay), upgraded there and put in that
// folder's place, then deleted. Each project is upgraded as a copy beside it and exchanged with it
// whole, so a stop leaves it as it was or upgraded; a project the upgrade would not change is left
// untouched and told apart. A broken archive, an archive gone since the listing or a half-built
// project is told and skipped; an error (a unit that cannot be read, a full disk, an archive that
// cannot be deleted) stops the walk and is shown; so does a project that another command holds beyond
// the lock's wait (its wait and its refusal told through platform/shared_folders/lock_notes.h). At the end
// the folder is listed again and "升级完成！" shown. Before anything is copied, each chosen row is checked, on the
// folder the upgrade replaces (a link there stands for the folder it leads to, StagedTarget): this user
// may upgrade it whole (ProjectChangesRefusal: the project replaced and removed, an archive removed); it
// opens as every command opens a project (ProjectOpenRefusal: no other user's link or FIFO read, no
// journal beside a database that the data layer would not use); every unit its records list is there
// (MissingListedUnit); its copy would take in nothing it refuses (platform::FirstRefusalIn). One that
// fails a check refuses the upgrade naming what is in the way, or is passed over; with
// pass_over_unchangeable, the folders this user may not read (UnreadableProjectFolders) are passed over
// too. A project put in place that took in what the user's own links in it led to tells each such link,
// the unit it stood for and that what it led to stays as it was, not upgraded. Each row's project is held
// (platform::HeldFolders) from its lock to its place, read and copied as held, and upgraded only where it
// is the folder the checks judged (one another command held during the checks is judged once its lock is
// had) and still stands at its name: else the upgrade is refused there, naming what stands at the name and
// where the project is (MovedProjectText). A stop (stop_cleanup) once the rows are checked calls request.on_stop with the outcome as far
// as it got: stopped_at is the row at work, left as it was, when one was; a row is among the upgraded
// from the step that puts its project in place.
ConversionOutcome UpgradeProjects(const ConversionRequest& request);

// Imports request.archive into request.target_folder: the archive's project is unpacked, every unit
// upgraded under the rule picked, and put in place whole. A project of the same name is replaced only
// when agreed and when this user may remove it whole (ProjectChangesRefusal), checked before the
// unpack. Shows what refused it or "导入成功".
ConversionOutcome ImportProjectArchive(const ConversionRequest& request);

// Shows the message of what ended a job: a refusal (ConversionRefusal, platform::OpenRefused) through
// request.show_refusal when set, anything else as a message.
void ShowJobError(const ConversionRequest& request, const std::exception& error);

// Before a job tells its work done: when a folder the command held no longer stands at its name
// (platform::HeldFolders::NameTaken: another user moved it away and put an entry of theirs there), the
// text that names what stands there and where the work is goes into `outcome.error` and is shown, and
// true is given: the job does not tell success.
bool WorkNotAtItsName(ConversionOutcome& outcome);

// The rule picked in the quantity-decimals dialog (TFormGcl), `preset` preselected; nullopt when
// cancelled.
std::optional<std::string> AskQuantityRuleInDialog(std::string_view preset);

}  // namespace conversion

// The date of a file's last write in UTC as "yyyy-mm-dd"; empty when it cannot be read.
std::string FileDateText(std::string_view file);

// The 16-bit date of the file system's old date format of a last-write time in local time:
// (year - 1980) * 512 + month * 32 + day; 0 when it cannot be read.
int PackedLocalDate(std::string_view path);
