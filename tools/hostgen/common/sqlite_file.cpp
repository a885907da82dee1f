#include "hostgen/common/sqlite_file.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

#include "hostgen/common/hostgen_error.h"
#include "platform/db/connection.h"
#include "platform/paths.h"

namespace hostgen {

namespace {

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;
using platform::db::QuoteIdentifier;

}  // namespace

SqliteFile::SqliteFile(const std::filesystem::path& file) : file_(platform::PathText(file)) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw HostgenError("cannot create " + file_ + ": " + message);
  }
}

SqliteFile::~SqliteFile() { sqlite3_close(db_); }

void SqliteFile::Execute(std::string_view sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw HostgenError(file_ + ": " + message);
  }
}

void SqliteFile::CreateTable(const TableSpec& table) { Execute(CreateTableSql(table)); }

void SqliteFile::Insert(std::string_view table, const SqlRow& row) {
  std::string sql = "INSERT INTO " + QuoteIdentifier(table) + " (";
  std::string placeholders;
  for (size_t i = 0; i < row.size(); ++i) {
    sql += (i > 0 ? ", " : "") + QuoteIdentifier(row[i].first);
    placeholders += i > 0 ? ", ?" : "?";
  }
  sql += ") VALUES (" + placeholders + ")";
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
    throw HostgenError(file_ + ": " + sqlite3_errmsg(db_));
  Statement statement(raw);
  for (size_t i = 0; i < row.size(); ++i) {
    int index = static_cast<int>(i) + 1;
    const SqlValue& value = row[i].second;
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
      sqlite3_bind_int64(raw, index, *integer);
    } else if (const auto* real = std::get_if<double>(&value)) {
      sqlite3_bind_double(raw, index, *real);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      sqlite3_bind_text(raw, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    } else if (const auto* blob = std::get_if<Blob>(&value)) {
      sqlite3_bind_blob(raw, index, blob->bytes.data(), static_cast<int>(blob->bytes.size()),
                        SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(raw, index);
    }
  }
  if (sqlite3_step(raw) != SQLITE_DONE) throw HostgenError(file_ + ": " + sqlite3_errmsg(db_));
}

}  // namespace hostgen
