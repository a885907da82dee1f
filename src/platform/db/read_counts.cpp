/*
 * Notes the tables a statement reads while SQLite prepares it, then adds one to each of them per
 * run. The statement pointer joins the two: PrepareCounted stores the tables under it,
 * NoteStatementStep looks them up, ForgetStatement drops them. One mutex guards both maps, while
 * the on/off flag is atomic and read without it.
 */
#include "platform/db/read_counts.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

namespace platform::db {

namespace {

using TableKey = std::pair<std::string, std::string>;

struct Counter {
  std::mutex lock;
  TableReadCounts counts;
  std::unordered_map<sqlite3_stmt*, std::vector<TableKey>> statement_tables;
};

std::atomic<bool> counting{false};

Counter& TheCounter() {
  static Counter counter;
  return counter;
}

struct Authorising {
  sqlite3* db;
  std::set<TableKey> tables;
};

// SQLite reports a read per column, and the set keeps the table once: SELECT a, b FROM t leaves
// one key. SQLITE_OK lets the prepare go on unchanged.
int NoteRead(void* context, int action, const char* table, const char*, const char* database, const char*) {
  if (action == SQLITE_READ && table && database) {
    auto* authorising = static_cast<Authorising*>(context);
    const char* file = sqlite3_db_filename(authorising->db, database);
    authorising->tables.emplace(file ? file : "", table);
  }
  return SQLITE_OK;
}

}  // namespace

void CountTableReads(bool on) {
  Counter& counter = TheCounter();
  std::lock_guard guard(counter.lock);
  if (on) {
    counter.counts.clear();
    counter.statement_tables.clear();
  }
  counting = on;
}

TableReadCounts CountedTableReads() {
  Counter& counter = TheCounter();
  std::lock_guard guard(counter.lock);
  return counter.counts;
}

namespace detail {

bool CountingTableReads() { return counting; }

int PrepareCounted(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** stmt, const char** tail) {
  Authorising authorising{db, {}};
  sqlite3_set_authorizer(db, NoteRead, &authorising);
  const int rc = sqlite3_prepare_v2(db, sql, bytes, stmt, tail);
  // The context is a local, so the callback must be gone before this returns.
  sqlite3_set_authorizer(db, nullptr, nullptr);
  if (rc == SQLITE_OK && *stmt && !authorising.tables.empty()) {
    Counter& counter = TheCounter();
    std::lock_guard guard(counter.lock);
    counter.statement_tables[*stmt].assign(authorising.tables.begin(), authorising.tables.end());
  }
  return rc;
}

void NoteStatementStep(sqlite3_stmt* stmt) {
  // A statement part way through its rows is busy: three rows fetched in four steps count once, at
  // the first.
  if (sqlite3_stmt_busy(stmt)) return;
  Counter& counter = TheCounter();
  std::lock_guard guard(counter.lock);
  const auto it = counter.statement_tables.find(stmt);
  if (it == counter.statement_tables.end()) return;
  for (const TableKey& key : it->second) ++counter.counts[key];
}

// SQLite may give a finalized statement's address to a new one, which would then be counted with
// these tables.
void ForgetStatement(sqlite3_stmt* stmt) {
  Counter& counter = TheCounter();
  std::lock_guard guard(counter.lock);
  counter.statement_tables.erase(stmt);
}

}  // namespace detail

}  // namespace platform::db
