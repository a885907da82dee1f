// The floor that the load benchmarks measure against: the rows a load wrote, read back untimed a block
// at a time and written again into a fresh database as fast as SQLite takes them (one transaction and
// one reused prepared statement per table, no declared types so nothing is converted).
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

// A table's rows read back a block at a time into rows that are reused from block to block, so that a
// copy holds no more than a block of rows besides what SQLite caches.
class TableReader {
 public:
  TableReader(sqlite3* db, const std::string& name) {
    sqlite3_prepare_v2(db, ("SELECT * FROM " + platform::db::QuoteIdentifier(name)).c_str(), -1, &select_, nullptr);
    columns_ = sqlite3_column_count(select_);
  }
  ~TableReader() { sqlite3_finalize(select_); }
  TableReader(const TableReader&) = delete;
  TableReader& operator=(const TableReader&) = delete;

  int columns() const { return columns_; }
  // Reads up to `limit` further rows into `rows`, their first `count` entries; false when none were left.
  bool ReadBlock(std::vector<std::vector<StoredValue>>& rows, std::size_t limit, std::size_t& count) {
    count = 0;
    // A statement stepped again after its last row starts over: the end is remembered instead.
    while (!ended_ && count < limit) {
      if (sqlite3_step(select_) != SQLITE_ROW) {
        ended_ = true;
        break;
      }
      if (rows.size() <= count) rows.emplace_back(static_cast<size_t>(columns_));
      std::vector<StoredValue>& row = rows[count++];
      for (int i = 0; i < columns_; ++i) {
        StoredValue& value = row[static_cast<size_t>(i)];
        value.type = sqlite3_column_type(select_, i);
        if (value.type == SQLITE_INTEGER) value.integer = sqlite3_column_int64(select_, i);
        if (value.type == SQLITE_FLOAT) value.real = sqlite3_column_double(select_, i);
        if (value.type == SQLITE_TEXT || value.type == SQLITE_BLOB) {
          const auto* bytes = static_cast<const char*>(sqlite3_column_blob(select_, i));
          value.bytes.assign(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(select_, i)));
        }
      }
    }
    return count > 0;
  }

 private:
  sqlite3_stmt* select_ = nullptr;
  int columns_ = 0;
  bool ended_ = false;
};

// Writes rows into a table of as many columns, in one transaction with one prepared statement.
class TableWriter {
 public:
  TableWriter(sqlite3* db, const std::string& name, int columns) : db_(db), columns_(columns) {
    std::string names, marks;
    for (int i = 0; i < columns; ++i) {
      names += (i ? ",c" : "c") + std::to_string(i);
      marks += i ? ",?" : "?";
    }
    const std::string table = platform::db::QuoteIdentifier(name);
    sqlite3_exec(db, ("CREATE TABLE " + table + " (" + names + ")").c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, ("INSERT INTO " + table + " VALUES (" + marks + ")").c_str(), -1, &insert_, nullptr);
  }
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;

  void Write(const std::vector<std::vector<StoredValue>>& rows, std::size_t count) {
    for (std::size_t r = 0; r < count; ++r) {
      for (int i = 0; i < columns_; ++i) {
        const StoredValue& value = rows[r][static_cast<size_t>(i)];
        switch (value.type) {
          case SQLITE_INTEGER:
            sqlite3_bind_int64(insert_, i + 1, value.integer);
            break;
          case SQLITE_FLOAT:
            sqlite3_bind_double(insert_, i + 1, value.real);
            break;
          case SQLITE_TEXT:
            sqlite3_bind_text64(insert_, i + 1, value.bytes.data(), value.bytes.size(), SQLITE_STATIC,
                                SQLITE_UTF8);
            break;
          case SQLITE_BLOB:
            sqlite3_bind_blob64(insert_, i + 1, value.bytes.data(), value.bytes.size(), SQLITE_STATIC);
            break;
          default:
            sqlite3_bind_null(insert_, i + 1);
        }
      }
      sqlite3_step(insert_);
      sqlite3_reset(insert_);
    }
  }

  void Commit() {
    sqlite3_finalize(insert_);
    insert_ = nullptr;
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }

 private:
  sqlite3* db_;
  int columns_;
  sqlite3_stmt* insert_ = nullptr;
};

struct CopyRun {
  double seconds = 0;  // writing only: the reading of the source rows is left out
  double cpu_seconds = 0;
  long rows = 0;
  long cells = 0;
};

// Copies every table of `source` into the fresh database `target`, timing the writes alone. The rows
// are read a block at a time, untimed, and each block written, so that the copy holds at most a block
// of rows at once, as a load that writes each row as it reads it holds none.
inline CopyRun CopyRowsTimed(const std::filesystem::path& source_file, const std::filesystem::path& target_file) {
  constexpr std::size_t kBlockRows = 1024;
  CopyRun run;
  sqlite3* source = nullptr;
  sqlite3* target = nullptr;
  sqlite3_open_v2(source_file.c_str(), &source, SQLITE_OPEN_READONLY, nullptr);
  const auto names = TableNames(source);
  sqlite3_open(target_file.c_str(), &target);
  sqlite3_exec(target, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);  // the import's cache
  std::vector<std::vector<StoredValue>> block;
  for (const auto& name : names) {
    TableReader reader(source, name);
    block.clear();
    const Stopwatch start;
    TableWriter writer(target, name, reader.columns());
    run.seconds += start.wall();
    run.cpu_seconds += start.cpu();
    std::size_t count = 0;
    while (reader.ReadBlock(block, kBlockRows, count)) {
      run.rows += static_cast<long>(count);
      run.cells += static_cast<long>(count) * reader.columns();
      const Stopwatch write;
      writer.Write(block, count);
      run.seconds += write.wall();
      run.cpu_seconds += write.cpu();
    }
    const Stopwatch commit;
    writer.Commit();
    run.seconds += commit.wall();
    run.cpu_seconds += commit.cpu();
  }
  sqlite3_close(target);
  sqlite3_close(source);
  return run;
}

}  // namespace bench
