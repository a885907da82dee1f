// How often each table of each database file is read, counted while switched on: one read per run of a
// prepared statement that reads the table (its first step after it was prepared or reset). The scale
// benchmarks give their floor the same reads as the job they measure; while off it costs one test per
// prepare and per step.
#pragma once

#include <map>
#include <string>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::db {

// (database file as SQLite names it, table name) -> reads.
using TableReadCounts = std::map<std::pair<std::string, std::string>, long>;

// Switches counting on (the counts start from nothing) or off (the counts are kept for reading).
void CountTableReads(bool on);
TableReadCounts CountedTableReads();

namespace detail {
bool CountingTableReads();
// Prepares `sql` on `db` noting the tables the statement reads (SQLite's authorizer).
int PrepareCounted(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** stmt, const char** tail);
// Called before a step: counts a run when the statement is not already running.
void NoteStatementStep(sqlite3_stmt* stmt);
void ForgetStatement(sqlite3_stmt* stmt);
}  // namespace detail

}  // namespace platform::db
