#include "hostgen/projects/project_archive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/import_marker.h"
#include "common/ini.h"
#include "conversion/archive.h"
#include "conversion/private_folder.h"
#include "hostgen/common/hostgen_error.h"
#include "hostgen/common/project_tree.h"
#include "hostgen/common/sqlite_file.h"
#include "hostgen/projects/old_project.h"
#include "hostgen/recalc/host_recalc.h"
#include "hostgen/recalc/host_recalc_tables.h"
#include "platform/db/connection.h"
#include "platform/db/side_files.h"
#include "platform/db/transaction.h"
#include "platform/process.h"
#include "platform/shared_folders/crash_points.h"
#include "platform/shared_folders/entry_changes.h"
#include "platform/shared_folders/file_replace.h"
#include "platform/shared_folders/made_folders.h"
#include "platform/shared_folders/name_in_any_case.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/new_files.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/stop_cleanup.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/text.h"

namespace hostgen {

namespace fs = std::filesystem;

namespace {

// Removes the archive left part-written in the private folder beside its target. Never throws.
void RemovePartial(const fs::path& partial) {
  try {
    platform::RemoveEntry(partial);
  } catch (const platform::OpenRefused&) {
    // The private folder goes with its scope all the same.
  }
}

}  // namespace

void PackFolder(const fs::path& folder, const fs::path& archive, const PackOptions& options) {
  std::optional<std::string> program = platform::FindProgram("7z");
  if (!program) throw HostgenError("7z not found on PATH");
  fs::path source = fs::absolute(folder);
  fs::path target = fs::absolute(archive);
  // 7z writes into a folder of this process's own made beside the target ("<target>.part<pid>-XXXXXX":
  // nobody else can know or take a name in it), and the archive is renamed over the target once whole:
  // a stopped pack leaves the old archive (and a leftover the next pack removes), never a cut one.
  platform::RemoveStoppedProcessSiblings(target, ".part");
  // The archive's folder is made when missing, as 7z makes it, and taken back when no archive is put in it.
  const platform::MadeFolders made_folders(target.parent_path());
  const conversion::PrivateFolder beside(target.filename().string() + ".part", target.parent_path());
  if (beside.path().empty()) {
    const int error = errno;
    throw HostgenError("cannot write the archive " + platform::PathText(target) + ": " +
                       platform::SystemReasonText(error));
  }
  const fs::path partial = beside.path() / target.filename();

  std::vector<std::string> arguments = {"a", "-t7z", "-bd", "-y"};
  if (options.password) arguments.insert(arguments.end(), {"-p", "-mhe=on"});
  arguments.push_back("--");
  arguments.push_back(partial.string());
  if (options.as_top_folder) {
    arguments.push_back(source.string());
  } else {
    // Each top entry by its absolute path: 7z stores it under its own name, dot-files included.
    std::vector<std::string> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(source))
      entries.push_back(entry.path().string());
    std::sort(entries.begin(), entries.end());
    arguments.insert(arguments.end(), entries.begin(), entries.end());
  }
  platform::RunOptions run;
  run.environment = {{"LC_ALL", "C.UTF-8"}};
  if (options.password) run.input = *options.password + "\n";
  // The folder beside goes on every end, a stop by a signal included.
  platform::RunResult result = platform::RunProgram(*program, arguments, run);
  if (!result.succeeded()) {
    // A full disk is told as the full disk of the archive's folder, not by the archiver's lines: by its
    // own words, or by a disk left with no room (asked before its part is removed).
    const bool disk_full = result.output.find(std::strerror(ENOSPC)) != std::string::npos ||
                           platform::CopyFailureCause(EIO, beside.path()) == ENOSPC;
    RemovePartial(partial);
    if (disk_full)
      throw HostgenError("cannot write the archive " + platform::PathText(target) + ": " +
                         platform::SystemReasonText(ENOSPC) + " (the disk of " +
                         platform::PathText(target.parent_path()) + " is full)");
    throw HostgenError("7z could not pack " + source.string() + ": " + result.error + result.output);
  }
  const platform::Placed placed = platform::PlaceFile(
      partial, target, options.replace_existing ? platform::ExistingTarget::kReplace : platform::ExistingTarget::kKeep);
  if (placed == platform::Placed::kPlaced) return;
  RemovePartial(partial);
  if (placed == platform::Placed::kTargetExists)
    throw HostgenError(platform::PathText(target) + " exists; --overwrite replaces it");
  throw HostgenError("cannot put the archive in place: " + target.string());
}

void PackProjectArchive(const fs::path& folder, const fs::path& archive,
                        const std::optional<std::string>& password, bool replace_existing) {
  PackOptions options;
  options.replace_existing = replace_existing;
  if (!conversion::IsVersionArchiveName(archive.filename().string())) {
    if (!password) throw HostgenError("the archive password is not set (KDXML_ARCHIVE_PASSWORD)");
    options.password = password;
    options.as_top_folder = true;
  }
  PackFolder(folder, archive, options);
}

void AddUnitList(const fs::path& project_folder) {
  const std::string summary_file = platform::PathText(platform::EntryInAnyCase(project_folder, "汇总库.DB"));
  platform::db::Connection summary;
  summary.open(summary_file);
  for (const std::string& table : summary.table_names())
    if (platform::EqualsIgnoreAsciiCase(table, "项目_工程项目")) return;

  summary.attach(platform::PathText(platform::EntryInAnyCase(project_folder, "工程库.DB")), "tree",
                 platform::db::OpenMode::kReadOnly);
  platform::db::Transaction transaction(summary);
  summary.exec(CreateTableSql({kUnitListTable, ProjectTreeColumns()}));
  platform::db::Statement rows = summary.prepare(
      "SELECT KEY, Sort, 工程号, 工程名称, 金额, LEVEL, PARENT, 序号, 备注 FROM tree.工程项目 ORDER BY Sort");
  platform::db::Statement insert = summary.prepare(
      "INSERT INTO \"项目_工程项目\" (KEY, Sort, 工程号, 工程名称, 工程类型, 金额, LEVEL, PARENT, 序号, 备注) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  while (rows.step()) {
    std::string number = rows.column(2).as_text();
    std::string rule;
    fs::path unit_file = platform::EntryInAnyCase(platform::EntryInAnyCase(project_folder, number), "000.GC");
    if (platform::IsPlainName(number) && platform::FileExists(platform::PathText(unit_file)))
      rule = IniReadString(platform::PathText(unit_file), "工程档案", "定额规则", "");
    insert.bind(1, rows.column(0)).bind(2, rows.column(1)).bind(3, rows.column(2)).bind(4, rows.column(3));
    insert.bind(5, platform::db::Value(rule));
    for (int column = 4; column < 9; ++column) insert.bind(column + 2, rows.column(column));
    insert.execute();
  }
  transaction.commit();
  rows = {};
  summary.detach("tree");
}

namespace {

// Makes the tables the host's units hold, empty, where the unit lacks them: 算量表, and with
// `fee_tables` the fee tables its 000.GC names. One transaction. A folder without a unit's 000.GC and
// 工程库.DB is passed over.
void AddTablesToUnit(const fs::path& unit, bool fee_tables) {
  const std::string unit_file = platform::PathText(platform::EntryInAnyCase(unit, "000.GC"));
  const fs::path work_file = platform::EntryInAnyCase(unit, "工程库.DB");
  if (!fs::is_directory(unit) || !platform::FileExists(unit_file) || !fs::exists(work_file)) return;
  std::vector<std::string> named = {"总价_工程总价汇总表"};
  for (const char* section : {"工程综合单价取费表", "专业工程取费表"}) {
    std::vector<std::string> lines;
    IniReadSection(unit_file, section, lines);
    for (const std::string& line : lines) named.push_back(line.substr(line.find('=') + 1));
  }
  platform::db::Connection work;
  work.open(platform::PathText(work_file), platform::db::OpenMode::kExisting);
  const std::vector<std::string> present = work.table_names();
  const auto missing = [&](const std::string& table) {
    return std::find(present.begin(), present.end(), table) == present.end();
  };
  if (!missing("算量表") && !fee_tables) return;
  platform::db::Transaction transaction(work);
  if (missing("算量表")) work.exec(CreateTableSql({"算量表", QuantityTableColumns(false)}));
  for (const std::string& table : named) {
    if (fee_tables && !table.empty() && missing(table)) work.exec(CreateTableSql(FeeTableLayout(table)));
  }
  transaction.commit();
}

// AddTablesToUnit for every unit folder of project_folder.
void AddUnitTables(const fs::path& project_folder, bool fee_tables) {
  for (const fs::directory_entry& entry : fs::directory_iterator(project_folder))
    AddTablesToUnit(entry.path(), fee_tables);
}

// Copies the folder `from` to `to` as a recursive copy does (links followed), without the private
// folders of the working copies that a recalculation killed outright left: scratch, never packed, and
// not readable when another user's.
void CopyWithoutRecalculationScratch(const fs::path& from, const fs::path& to) {
  // Made and copied through the folders the opener walked to; each file read as the opener opens it.
  struct stat status {};
  int error = ::stat(from.c_str(), &status) != 0 ? errno : platform::MakeFolder(to);
  if (error == 0) error = platform::SetEntryMode(to, status.st_mode & 07777);
  if (error != 0) throw fs::filesystem_error("cannot make the folder", to, std::error_code(error, std::generic_category()));
  for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
    const fs::path copy = to / entry.path().filename();
    // A journal the data layer would not use is never taken in as this user's own, wherever it lies in
    // the project: the pack is refused, naming it, as a copy of a tree refuses it.
    if (platform::db::IsSideFileName(platform::PathText(entry.path().filename())))
      if (const std::optional<std::string> refused = platform::db::RefusedSideFileText(platform::PathText(entry.path())))
        throw HostgenError("cannot pack the project: " + *refused);
    if (!entry.is_directory()) {
      if (!platform::CopyFileAnew(entry.path(), copy))
        throw fs::filesystem_error("cannot copy", entry.path(), copy, std::error_code(errno, std::generic_category()));
    } else if (!IsRecalculationScratch(platform::PathText(entry.path().filename()))) {
      CopyWithoutRecalculationScratch(entry.path(), copy);
    }
  }
}

}  // namespace

void AddHostUnitTables(const fs::path& project_folder) { AddUnitTables(project_folder, true); }

void AddQuantityTables(const fs::path& project_folder) { AddUnitTables(project_folder, false); }

void AddQuantityTables(const fs::path& project_folder, const std::vector<std::string>& units) {
  for (const std::string& unit : units) AddTablesToUnit(project_folder / unit, false);
}

void PackInstalledProject(const fs::path& project_folder, const fs::path& archive,
                          const std::optional<std::string>& password, bool replace_existing) {
  // A project whose import or recalculation did not finish is never packed: its archive would look whole.
  if (const auto damaged = HalfBuiltProjectMessage(platform::PathText(project_folder))) throw HostgenError(*damaged);
  if (!fs::is_directory(project_folder) || !fs::exists(platform::EntryInAnyCase(project_folder, "000.GC")))
    throw HostgenError("no project in " + project_folder.string());
  conversion::PrivateFolder scratch("kdxml-pack-");
  if (scratch.path().empty()) throw HostgenError("cannot make a scratch folder");
  fs::path copy = scratch.path() / project_folder.filename();
  platform::HoldPoint("pack-copy");
  try {
    CopyWithoutRecalculationScratch(project_folder, copy);
  } catch (const fs::filesystem_error& error) {
    // The project moved away meanwhile: what stands at its name now is the cause, told as such.
    if (const std::string taken = platform::HeldFolders::NameTaken(); !taken.empty()) throw HostgenError(taken);
    // Told by the project and the folder it is copied into: the private copy is gone when the command ends.
    const fs::path into = scratch.path().parent_path();
    const int cause = platform::CopyFailureCause(error.code().value(), scratch.path());
    throw HostgenError("cannot copy project " + platform::PathText(project_folder.filename()) + " (" +
                       platform::PathText(project_folder) + ") into the temporary folder " + platform::PathText(into) +
                       " to pack it: " + platform::SystemReasonText(cause) +
                       (cause == ENOSPC ? " (the disk of " + platform::PathText(into) + " is full)" : ""));
  }
  // A copy made while another entry took the project's name may hold that entry's files: nothing of it is
  // packed.
  if (const std::string taken = platform::HeldFolders::NameTaken(); !taken.empty()) throw HostgenError(taken);
  try {
    if (fs::exists(platform::EntryInAnyCase(copy, "工程库.DB"))) AddUnitList(copy);
    AddHostUnitTables(copy);
    PackProjectArchive(copy, archive, password, replace_existing);
  } catch (const std::exception& error) {
    // What stops the packing names the project's own file, not the copy that is packed.
    throw HostgenError(conversion::TellAsOriginal(platform::FailureText(error), copy, project_folder));
  }
}

}  // namespace hostgen
