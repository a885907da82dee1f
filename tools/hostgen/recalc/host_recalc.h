// The host's recalculation of an imported project: the summary tables and columns that the host
// computes after an import and that the exports and the project checks read. The host stand-in writes
// them deterministically from what the import stored, with amounts that add up (a line is its base
// times its rate, a total the sum of its lines), and with the rows listed in host_recalc_rows.h so
// that every rule of the readers has a row to act on.
//
//   project 汇总库.DB     项目_工程项目, 预算_分部和措施表 and 预算_税前表 (a 工程 row heads each unit)
//   unit 汇总库.DB        费用_专业汇总表, 费用_总价措施表, 费用_总价措施表专业, 费用_其他项目表,
//                         费用_其他项目表专业, 预算_配比机械分析; 段 rows, 公式, 管理费率/利润率 and
//                         汇总_专业取费 in the two bill tables
//   unit 工程库.DB        the specialty fee tables (专业_...) with their rate lines, 发包人材料, and
//                         控制价/含税价/风险系数 of 工料机
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "hostgen/common/sqlite_file.h"
#include "platform/shared_folders/change_rights.h"

namespace hostgen {

// Recalculates the project in project_dir (a folder under 用户文件 holding 工程库.DB with its tree
// 工程项目 and one folder per unit). Every database is worked on in a working copy and replaced only
// when its content changed, so a second run over the same project changes no byte. Throws
// std::runtime_error naming the file when a database cannot be read or written; the project is then
// left as it was. Returns the unit folders recalculated, in tree order. Before its first change it
// throws HostgenError naming what would stop it half-way or leave a unit out: a journal beside one of its
// databases that is not used (UnusedJournalText; one put there while it works too, since every database
// is read before the first change and none after it), and a unit of the tree whose folder holds no work
// database (emptied or moved away).
//
// With quota rules given, the units take them in turn ([工程档案] 定额规则 of the unit's 000.GC, the
// first unit of the tree the first rule, and round again), as a host leaves a project whose units
// follow several quota standards; the indicator tables are then those of each unit's family. A rule
// that names no standard of the installation (UnknownQuotaRules) throws HostgenError before anything
// is read or written. The rules reach the units' 000.GC only after every database has been replaced, so a
// failed run changes none of them.
struct HostRecalcOptions {
  std::vector<std::string> quota_rules;
};
std::vector<std::string> WriteHostRecalculation(const std::filesystem::path& project_dir,
                                                const HostRecalcOptions& options = {});

// What WriteHostRecalculation changes in the project, for a check of this user's rights before it
// starts: the mark and the working copies' private folders made in the project's folder and its units',
// and each database
// (and, with rules given, each unit's 000.GC) replaced. A tree that cannot be read lists only the
// project's own folder and summary: the recalculation then stops before it writes.
std::vector<platform::PlannedChange> RecalculationChanges(const std::filesystem::path& project_dir,
                                                          const HostRecalcOptions& options = {});

// True for the name of a private folder the recalculation makes beside a database it works on
// (".kdxml-recalc<pid>-XXXXXX", holding the working copy): scratch, no part of the project. A stop
// removes it; one left by a recalculation killed outright (SIGKILL, the machine) is removed by the next
// one in the same folder.
bool IsRecalculationScratch(const std::string& name);

// The tables the recalculation writes, with their columns and declared types, per database.
struct RecalcDatabaseTables {
  std::string file;  // "汇总库.DB" of the project, "<unit>/汇总库.DB", "<unit>/工程库.DB"
  std::vector<TableSpec> tables;
};
// The layouts of the project summary database, a unit's summary database and a unit's work
// database, in this order; "<unit>" stands for any unit folder.
const std::vector<RecalcDatabaseTables>& HostRecalcTables();

}  // namespace hostgen
