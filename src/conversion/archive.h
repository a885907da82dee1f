// Unpacking project archives with the external archiver 7z, and deleting the folders it leaves.
//
// Every unpack runs the same way: the archive is listed first ("7z l -slt -ba") and refused whole when
// an entry could land outside the target (an absolute name, "..", a drive, a backslash), is a link or a
// special file, or when the entries or their sizes exceed the limits. It is then unpacked into a fresh
// private folder beside the target (same file system), that folder is walked without following links
// and checked again, and only then are its entries moved into the target: files replace files, folders
// merge into folders, as "7z x -y" would leave them. The private folder is removed on every exit, so a
// refused or failed archive leaves the target as it was.
//
// The archiver gets its input from this process: the archive password (a setting, never an argument)
// or nothing at all, so an archive that asks for a password it was not given fails instead of waiting.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shared_folders/made_folders.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/shared_folders/tree_copy.h"

namespace conversion {

// Where the archiver is and what it may do. Settings (environment):
//   KDXML_ARCHIVE_PASSWORD    the password of archives whose extension is not .V15/.V16/.V17 (no default)
//   KDXML_ARCHIVE_MAX_BYTES   the largest total of unpacked sizes (default 4 GiB)
//   KDXML_ARCHIVE_MAX_ENTRIES the most entries (default 100000)
//   KDXML_ARCHIVE_SECONDS     the longest run of the archiver (default 600)
struct ArchiveSettings {
  std::string program_folder;  // 7z is taken from here first, else from PATH
  std::string archiver = "7z";
  std::optional<std::string> password;
  std::uint64_t max_bytes = std::uint64_t{4} << 30;
  std::size_t max_entries = 100000;
  std::chrono::seconds time_limit{600};
  // Why a setting above was refused (a value that is not a whole number above zero), for the user;
  // every unpack is refused while it is not empty.
  std::string setting_problem;
};

// The settings above read from the environment, with 7z looked for in program_folder first. A value
// that is set but is not a whole number above zero ("abc", "-5", "0") leaves setting_problem naming it.
ArchiveSettings ArchiveSettingsFromEnvironment(std::string_view program_folder);

// The outcome of an unpack: ok, or why not (a short text for the user naming the problem; it never
// holds the password).
struct UnpackOutcome {
  bool ok = false;
  std::string reason;
  // The failure lies in the system under the work (the disk full or read-only, an I/O error, a file
  // that cannot be copied), not in the archive: the reason names the operating system's cause.
  bool system_failure = false;
  // The operating system's error behind a system failure of the archiver's run (errno), 0 when none is
  // known.
  int error_number = 0;
  explicit operator bool() const { return ok; }
};

using platform::SystemReasonText;

// The error number the archiver names in its output ("errno=28 : No space left on device"), the first
// one; 0 when it names none.
int ArchiverSystemError(std::string_view output);

// What an unpack expects of the archive.
struct UnpackRequest {
  bool with_password = false;  // feed the archive password to the archiver (refused when it is unset)
  // The archive holds its project inside one top folder: that folder's content is what lands in the
  // target (the folder itself is renamed away).
  bool single_top_folder = false;
  // Entries that must be at the top of the unpacked project (names compared without regard to ASCII
  // case, as Windows does): without them the unpack fails and nothing lands in the target.
  std::vector<std::string> required_entries;
};

// Why an archive is refused whole by its listing (the output of "7z l -slt -ba"): too many entries, a
// name that could land outside the target, a link or special file, or sizes beyond the limits; the
// empty text when nothing in it is refused.
std::string ListingProblem(std::string_view listing, const ArchiveSettings& settings);

// The archiver's arguments that unpack archive (a path text) into the folder target as it stands. One
// decoding thread: with more, 7z holds the decoded data in memory ahead of its writer, so its memory
// grows with the unpacked size (200 MiB for a 20-unit project) instead of staying at the dictionary's.
std::vector<std::string> UnpackArguments(std::string_view archive, std::string_view target);

// The checks an unpack makes before it writes anything (the settings, the archive and the archiver
// found, the listing within the limits and every entry name safe), without unpacking: ok, or why the
// archive would be refused.
UnpackOutcome CheckArchive(std::string_view archive, const UnpackRequest& request,
                           const ArchiveSettings& settings);
// CheckArchive with what ExtractProjectArchive expects of the archive.
UnpackOutcome CheckProjectArchive(std::string_view archive, const ArchiveSettings& settings);

class PrivateFolder;

// The folder a StagedProject of `target` (a path text) replaces: absolute, and where `target` is a link
// to a folder, the folder it names, which the project is built beside and put in place of. Every check
// before an upgrade's first change judges this folder.
std::filesystem::path StagedTarget(std::string_view target);

// A project built in a private folder beside its target (".kdxml-unpack-<pid>-...", the same file
// system) and put in the target's place whole, so that a command stopped at any point leaves the
// target as it was or the new project complete. The private folder, and the old project moved into it
// by PutInPlace, are removed when the scope ends; so are the target's parents made for it, unless the
// project was put among them (platform::MadeFolders).
class StagedProject {
 public:
  // The target: a path text; a link to a folder stands for the folder it names.
  explicit StagedProject(std::string_view target);
  ~StagedProject();
  StagedProject(const StagedProject&) = delete;
  StagedProject& operator=(const StagedProject&) = delete;

  // Unpacks the archive into the private folder, with the checks of UnpackArchive; project() is then
  // the unpacked project, to be converted where it lies before it is put in place. With over_target,
  // an existing target folder is copied into the private folder first and the archive unpacked over
  // the copy as over the folder itself (files replace files, folders merge): what the folder holds
  // and the archive does not stays.
  UnpackOutcome Unpack(std::string_view archive, const UnpackRequest& request,
                       const ArchiveSettings& settings, bool over_target = false);
  // Copies the target folder as it stands into the private folder: project() is then the copy, to be
  // changed where it lies and put in place. Links are copied as links, files keep their permissions and
  // dates. Fails (system_failure, naming the file and the reason) when anything cannot be copied.
  UnpackOutcome CopyTarget();
  // Makes an empty folder of the target's name in the private folder: project() is then that folder,
  // to be written where it lies and put in place. Fails (system_failure) when it cannot be made.
  UnpackOutcome MakeEmpty();
  const std::filesystem::path& project() const { return project_; }
  // The links of the target that its copy (CopyTarget, or Unpack over it) took in as what they lead to
  // (platform::CopyTreeInto), each now a file or folder of the project's own.
  const std::vector<platform::FollowedLink>& links_taken_in() const { return links_taken_in_; }
  std::string ProjectText() const;
  const std::filesystem::path& target() const { return target_; }
  // Puts the project in the target's place: exchanged with the target folder in one step when there is
  // one (the old project then lies in the private folder and goes with it), renamed when there is none.
  // Without `replace`, a target that is there (one that appeared since the caller looked) is kept: the
  // check and the rename are one step (RENAME_NOREPLACE), and the outcome fails. A target folder the
  // command holds (platform::HeldFolders: the project it judged) is replaced only while it still stands at
  // its name: else nothing is put in place and the outcome fails with error_number ESTALE and
  // MovedProjectText.
  UnpackOutcome PutInPlace(bool replace = true);
  // A message about the project where it is staged, with its path told as the target's.
  std::string AsTarget(std::string message) const;

 private:
  // Makes the private folder beside the target, the target's missing parents first; a failure (system
  // failure) names the folder that could not be made and the operating system's reason.
  UnpackOutcome MakeStaging();

  std::filesystem::path target_;
  std::list<platform::MadeFolders> made_parents_;  // one per making: another command may take them back
  std::unique_ptr<PrivateFolder> staging_;
  std::filesystem::path project_;
  std::vector<platform::FollowedLink> links_taken_in_;
};

// What stands at the name of the project folder `project` since another user moved the folder the
// command judged (of `device` and `inode`) away, and where that folder is now when it is still in the same
// folder: "/…/P is a folder of user b, put at the project's name while this command worked on the project:
// the project it judged is now /…/P.x, as it was".
std::string MovedProjectText(const std::filesystem::path& project, dev_t device, ino_t inode);

// Unpacks archive (a path text) into the folder target (created with its parents when missing).
UnpackOutcome UnpackArchive(std::string_view archive, std::string_view target, const UnpackRequest& request,
                            const ArchiveSettings& settings);

// True when the file name's extension, upper-cased, is ".V15", ".V16" or ".V17": such archives hold the
// project at their top and have no password.
bool IsVersionArchiveName(std::string_view file_name);

// What the conversion window expects of an archive: a whole project, 000.GC at its top, no password.
UnpackRequest WholeProjectRequest();

// The conversion window's unpack: a whole project archive (000.GC at its top, no password) into target.
UnpackOutcome ExtractArchive(std::string_view archive, std::string_view target,
                             const ArchiveSettings& settings);

// The pricing import's unpack into the archive project folder destination: .V15/.V16/.V17 archives as
// ExtractArchive; an archive of any other extension is opened with the password and holds its project
// as one top folder, whose content becomes the destination (renamed to the archive's base name).
UnpackOutcome ExtractProjectArchive(std::string_view archive, std::string_view destination,
                                    const ArchiveSettings& settings);

// Deletes everything inside folder and, when remove_self, the folder itself. Goes on past an entry it
// cannot delete and never follows a link (a link inside is removed as a link; a folder that is itself a
// link is refused). False for the empty path, a folder that is missing, not a folder or a link, and when
// something stayed; true when all of it is gone.
bool DeleteFolder(std::string_view folder, bool remove_self);

}  // namespace conversion
