// Small aids for the tests of the SQLite helpers: messages shown while a call runs, and SQL run on a
// file with SQLite directly, so that what the helpers wrote is checked independently of them.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace dbtest {

// The messages shown by f, each followed by a line break (the message layer writes them to stdout).
template <class F>
std::string MessagesShownBy(F&& f) {
  testing::internal::CaptureStdout();
  try {
    f();
  } catch (...) {
    testing::internal::GetCapturedStdout();
    throw;
  }
  return testing::internal::GetCapturedStdout();
}

// Runs SQL on the file (created when missing); "" on success, else SQLite's message. With a query
// it gives the rows joined by "|", their columns by ",", no value as "NULL".
inline std::string Sql(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  std::string result;
  const char* tail = sql.c_str();
  while (*tail) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, tail, -1, &stmt, &tail) != SQLITE_OK) {
      result = std::string("error: ") + sqlite3_errmsg(db);
      break;
    }
    if (!stmt) break;
    bool first_row = true;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      if (!first_row) result += "|";
      first_row = false;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        if (i) result += ",";
        auto* text = sqlite3_column_text(stmt, i);
        result += text ? reinterpret_cast<const char*>(text) : "NULL";
      }
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return result;
}

// The column names of a table in order, joined by ",".
inline std::string Columns(const std::string& file, const std::string& table) {
  std::string names = Sql(file, "SELECT group_concat(name, ',') FROM pragma_table_info('" + table + "')");
  return names;
}

}  // namespace dbtest
