// What the sharing rules cost is measured by running a command twice, as it is and with the rules taken
// out (bench/sharing_rules_cost.cpp). Two settings of the environment the process starts with, read
// once at their first use and never changed after (so fixed before the first database is opened); no
// option of a command reaches them, and only a build that builds the benchmarks (KDXML_BENCH) reads them:
//  - KDXML_MEASURE_WITHOUT_SHARING_RULES=1: SQLite works through its own file layer (the recording one
//    of failure_vfs.h is never installed, and with it go the opener's open, stat and unlink of every
//    database and journal and the files held) and the opener opens a name with open(2), walking nothing
//    and looking at nothing. A process so started keeps none of the rules of name_opener.h: it exists
//    to be timed against the same process with them;
//  - KDXML_MEASURE_DATABASE_COUNT_FILE=FILE: the number of databases the process opened (each open of a
//    database file by a connection) is written to FILE as the process exits, so that the benchmark can
//    give the system calls of a command per database opened.
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "platform/shared_folders/name_opener.h"

namespace platform::db::measure {

// Whether this process runs with the sharing rules taken out, for the benchmark alone.
bool SharingRulesTakenOut();

// Counts one open of a database file by a connection (for KDXML_MEASURE_DATABASE_COUNT_FILE).
void NoteDatabaseOpen();

// `path` opened as open(2) opens it, a folder with O_DIRECTORY: the opener's open with the rules taken
// out.
OpenedName OpenWithoutRules(const std::filesystem::path& path, int flags, mode_t mode, Expect expect);

}  // namespace platform::db::measure
