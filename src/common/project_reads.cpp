#include "common/project_reads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <system_error>

#include "common/db_journal.h"
#include "common/project_rights.h"
#include "platform/db/connection.h"
#include "platform/shared_folders/name_in_any_case.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/writing_group.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFilesRead[] = {"000.GC", "汇总库.DB", "工程库.DB"};

// The databases among `reads`.
std::vector<fs::path> DatabasesRead(std::span<const platform::PlannedChange> reads) {
  std::vector<fs::path> databases;
  for (const platform::PlannedChange& read : reads)
    if (read.change == platform::Change::kReadFile &&
        platform::EqualsIgnoreAsciiCase(platform::PathText(read.path.extension()), ".DB"))
      databases.push_back(read.path);
  return databases;
}

}  // namespace

std::set<std::string> UnitsListed(const fs::path& project) {
  std::set<std::string> units;
  try {
    platform::db::Connection summary;
    summary.open(platform::PathText(platform::EntryInAnyCase(project, "汇总库.DB")),
                 platform::db::OpenMode::kReadOnly);
    const std::vector<std::string> tables = summary.table_names();
    for (const char* table : {"项目_工程汇总", "项目_工程项目"}) {
      if (std::find(tables.begin(), tables.end(), table) == tables.end()) continue;
      auto rows = summary.prepare(std::string("SELECT trim(\"工程号\") FROM \"") + table +
                                  "\" WHERE trim(ifnull(\"工程号\", '')) <> ''");
      while (rows.step()) units.insert(rows.column(0).as_text());
    }
  } catch (const std::exception&) {
    // A summary that is missing or damaged tells nothing.
    return {};
  }
  return units;
}

std::vector<TreeUnit> UnitsOfTree(const fs::path& project) {
  std::vector<TreeUnit> units;
  const fs::path tree_file = platform::EntryInAnyCase(project, "工程库.DB");
  if (!platform::FileExists(platform::PathText(tree_file))) return units;
  platform::db::Connection tree;
  tree.open(platform::PathText(tree_file), platform::db::OpenMode::kReadOnly);
  const std::vector<std::string> tables = tree.table_names();
  if (std::find(tables.begin(), tables.end(), "工程项目") == tables.end()) return units;
  auto rows = tree.prepare(
      "SELECT \"工程号\", \"工程名称\" FROM \"工程项目\" WHERE ifnull(\"工程号\",'')<>'' ORDER BY \"Sort\", rowid");
  while (rows.step()) units.push_back({rows.column(0).as_text(), rows.column(1).as_text()});
  return units;
}

std::vector<platform::PlannedChange> ProjectReads(const fs::path& project) {
  using platform::Change;
  std::vector<platform::PlannedChange> reads;
  for (const char* file : kFilesRead)
    reads.push_back({Change::kReadFile, platform::EntryInAnyCase(project, file)});
  std::set<std::string> units = UnitsListed(project);
  try {
    for (TreeUnit& unit : UnitsOfTree(project)) units.insert(std::move(unit.folder));
  } catch (const std::exception&) {
    // A tree that cannot be read is told by the reader that needs it.
  }
  for (const std::string& unit : units) {
    if (!platform::IsPlainName(unit)) continue;
    const fs::path folder = platform::EntryInAnyCase(project, unit);
    reads.push_back({Change::kReadFolder, folder});
    for (const char* file : kFilesRead)
      reads.push_back({Change::kReadFile, platform::EntryInAnyCase(folder, file)});
  }
  return reads;
}

namespace {

// ProjectOpenRefusal; with `summary_replaced`, a journal of the project's summary that is this user's
// own file is passed over: the command sets it aside with the summary, never reads it.
std::optional<std::string> OpenRefusal(const fs::path& project, const std::string& number,
                                       std::span<const platform::PlannedChange> reads,
                                       bool summary_replaced) {
  if (std::optional<std::string> refused = ProjectReadsRefusal(project, reads)) return refused;
  // A database read without its journal would not be the one its last writer left; one read with
  // another user's would be what that user put there, and one made where only a journal stands would
  // take in a leftover. A database this user may not read is named with its owner and mode, never taken
  // for one missing; a summary the command sets aside is never read.
  for (const fs::path& database : DatabasesRead(reads)) {
    const bool summary = database == platform::EntryInAnyCase(project, "汇总库.DB");
    std::string why = summary && summary_replaced ? "" : platform::UnreadableFileText(database);
    if (why.empty() && summary && summary_replaced) {
      const platform::WalkedName walked = platform::WalkToFolderOf(platform::PathText(database) + "-journal");
      struct stat status {};
      if (walked && ::fstatat(walked.folder.get(), walked.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(status.st_mode) && status.st_uid == ::geteuid())
        continue;
    }
    if (why.empty()) why = UnusedJournalText(platform::PathText(database)).value_or("");
    if (why.empty()) continue;
    const std::string which = summary
                                  ? "the summary of project " + number
                                  : "the database " + platform::PathText(database) + " of project " + number;
    return which + " cannot be read: " + why + "; nothing was changed";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ProjectOpenRefusal(const fs::path& project, const std::string& number,
                                              std::span<const platform::PlannedChange> reads) {
  return OpenRefusal(project, number, reads, false);
}

std::optional<std::string> ProjectOpenRefusal(const fs::path& project, const std::string& number) {
  return ProjectOpenRefusal(project, number, ProjectReads(project));
}

std::optional<std::string> ReplacedProjectOpenRefusal(const fs::path& project, const std::string& number) {
  return OpenRefusal(project, number, ProjectReads(project), true);
}

std::optional<std::string> MissingListedUnit(const fs::path& project, const std::string& number) {
  for (const std::string& unit : UnitsListed(project)) {
    if (!platform::IsPlainName(unit)) continue;
    const fs::path folder = platform::EntryInAnyCase(project, unit);
    // Looked at as the opener walks to it: a link of this user's stands for what it leads to; another
    // user's link there is refused as every read refuses it, not here.
    const platform::OpenedName opened =
        platform::OpenName(folder, O_RDONLY | O_DIRECTORY, 0, platform::Expect::kFolder);
    std::string what;
    if (opened) {
      if (!platform::FileExists(platform::PathText(folder / "000.GC")))
        what = platform::PathText(folder) + " holds no 000.GC";
    } else if (opened.refusal.empty() && opened.error == ENOENT) {
      what = platform::PathText(folder) + " is missing";
    } else if (!opened.refusal.empty() && opened.error != EPERM) {
      what = opened.refusal;
    }
    if (what.empty()) continue;
    return "project " + number + " lacks its unit " + unit + ", which its records list: " + what +
           "; nothing was changed";
  }
  return std::nullopt;
}
