// The floor that the load benchmarks measure against: the rows a load wrote, read back untimed and
// written again into a fresh database as fast as SQLite takes them (one transaction and one reused
// prepared statement per table, no declared types so nothing is converted).
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/connection.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// The processor time this process has used, in seconds. On a shared machine the wall time of a run
// grows with the other programs' load; its processor time much less.
inline double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Wall and processor time since it was made.
class Stopwatch {
 public:
  double wall() const { return Seconds(wall_start_); }
  double cpu() const { return CpuSeconds() - cpu_start_; }

 private:
  Clock::time_point wall_start_ = Clock::now();
  double cpu_start_ = CpuSeconds();
};

// A stored value as SQLite gives it back: its type and its bytes (a number in its binary form).
struct StoredValue {
  int type = SQLITE_NULL;
  std::int64_t integer = 0;
  double real = 0;
  std::string bytes;
};

struct StoredTable {
  std::string name;
  int columns = 0;
  std::vector<std::vector<StoredValue>> rows;
};

inline std::vector<std::string> TableNames(sqlite3* db) {
  std::vector<std::string> names;
  sqlite3_stmt* list = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
                     -1, &list, nullptr);
  while (sqlite3_step(list) == SQLITE_ROW)
    names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
  sqlite3_finalize(list);
  return names;
}

inline StoredTable ReadTable(sqlite3* db, const std::string& name) {
  StoredTable table{name, 0, {}};
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, ("SELECT * FROM " + platform::db::QuoteIdentifier(name)).c_str(), -1, &select, nullptr);
  table.columns = sqlite3_column_count(select);
  while (sqlite3_step(select) == SQLITE_ROW) {
    auto& row = table.rows.emplace_back(static_cast<size_t>(table.columns));
    for (int i = 0; i < table.columns; ++i) {
      StoredValue& value = row[static_cast<size_t>(i)];
      value.type = sqlite3_column_type(select, i);
      if (value.type == SQLITE_INTEGER) value.integer = sqlite3_column_int64(select, i);
      if (value.type == SQLITE_FLOAT) value.real = sqlite3_column_double(select, i);
      if (value.type == SQLITE_TEXT || value.type == SQLITE_BLOB) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(select, i));
        value.bytes.assign(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(select, i)));
      }
    }
  }
  sqlite3_finalize(select);
  return table;
}

// Writes the rows into a table of as many columns, in one transaction with one prepared statement.
inline void WriteTable(sqlite3* db, const StoredTable& table) {
  std::string columns, marks;
  for (int i = 0; i < table.columns; ++i) {
    columns += (i ? ",c" : "c") + std::to_string(i);
    marks += i ? ",?" : "?";
  }
  const std::string name = platform::db::QuoteIdentifier(table.name);
  sqlite3_exec(db, ("CREATE TABLE " + name + " (" + columns + ")").c_str(), nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, ("INSERT INTO " + name + " VALUES (" + marks + ")").c_str(), -1, &insert, nullptr);
  for (const auto& row : table.rows) {
    for (int i = 0; i < table.columns; ++i) {
      const StoredValue& value = row[static_cast<size_t>(i)];
      switch (value.type) {
        case SQLITE_INTEGER:
          sqlite3_bind_int64(insert, i + 1, value.integer);
          break;
        case SQLITE_FLOAT:
          sqlite3_bind_double(insert, i + 1, value.real);
          break;
        case SQLITE_TEXT:
          sqlite3_bind_text64(insert, i + 1, value.bytes.data(), value.bytes.size(), SQLITE_STATIC,
                              SQLITE_UTF8);
          break;
        case SQLITE_BLOB:
          sqlite3_bind_blob64(insert, i + 1, value.bytes.data(), value.bytes.size(), SQLITE_STATIC);
          break;
        default:
          sqlite3_bind_null(insert, i + 1);
      }
    }
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

struct CopyRun {
  double seconds = 0;  // writing only: the reading of the source rows is left out
  double cpu_seconds = 0;
  long rows = 0;
  long cells = 0;
};

// Copies every table of `source` into the fresh database `target`, timing the writes alone.
inline CopyRun CopyRowsTimed(const std::filesystem::path& source_file, const std::filesystem::path& target_file) {
  CopyRun run;
  sqlite3* source = nullptr;
  sqlite3* target = nullptr;
  sqlite3_open_v2(source_file.c_str(), &source, SQLITE_OPEN_READONLY, nullptr);
  const auto names = TableNames(source);
  sqlite3_open(target_file.c_str(), &target);
  sqlite3_exec(target, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);  // the import's cache
  for (const auto& name : names) {
    StoredTable table = ReadTable(source, name);
    run.rows += static_cast<long>(table.rows.size());
    run.cells += static_cast<long>(table.rows.size()) * table.columns;
    const Stopwatch write;
    WriteTable(target, table);
    run.seconds += write.wall();
    run.cpu_seconds += write.cpu();
  }
  sqlite3_close(target);
  sqlite3_close(source);
  return run;
}

}  // namespace bench
