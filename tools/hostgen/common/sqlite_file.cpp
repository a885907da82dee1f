/*
 * Wraps one SQLite connection that starts from an empty file and turns failures of opening,
 * running SQL and inserting into HostgenError. CreateTable goes through Execute, while Insert
 * prepares, binds and finalizes its own statement on each call. No transaction is opened here, so
 * each insert commits by itself unless the caller has run BEGIN through Execute.
 */
#include "hostgen/common/sqlite_file.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

#include "hostgen/common/hostgen_error.h"
#include "platform/db/connection.h"
#include "platform/db/failure_vfs.h"
#include "platform/shared_folders/file_replace.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"

namespace hostgen {

namespace {

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;
using platform::db::QuoteIdentifier;

// The text of the last failure: the disk's, naming the file and the operating system's reason, or
// SQLite's own.
std::string FailureText(sqlite3* db, int rc, const std::string& file) {
  // The disk's reason is asked for first; SQLite's own message serves only when that text is
  // empty.
  if (std::string disk = platform::db::detail::DiskFailureText(db, rc); !disk.empty()) return disk;
  return file + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

}  // namespace

SqliteFile::SqliteFile(const std::filesystem::path& file) : file_(platform::PathText(file)) {
  // What stands at the name goes first, through the folder the opener walked to (a link as a link).
  try {
    platform::RemoveFileDurably(file);
  } catch (const platform::OpenRefused& refused) {
    throw HostgenError(std::string("cannot create ") + file_ + ": " + refused.what());
  }
  platform::db::detail::InstallFailureRecorder();
  if (const int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
      rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails. The message has to be read from
    // it before the close, and the close is done by hand because the destructor does not run when
    // a constructor throws.
    std::string message = platform::db::detail::DiskFailureText(db_, rc);
    if (message.empty()) message = "cannot create " + file_ + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
    sqlite3_close(db_);
    throw HostgenError(message);
  }
}

SqliteFile::~SqliteFile() { sqlite3_close(db_); }

void SqliteFile::Execute(std::string_view sql) {
  char* error = nullptr;
  // The copy into a std::string supplies the terminating zero that sqlite3_exec needs and a
  // string_view does not promise.
  if (const int rc = sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &error); rc != SQLITE_OK) {
    std::string message = platform::db::detail::DiskFailureText(db_, rc);
    if (message.empty()) message = file_ + ": " + (error ? error : "unknown error");
    // SQLite allocated this text, so it is freed here, after the message has copied it and before
    // the throw.
    sqlite3_free(error);
    throw HostgenError(message);
  }
}

void SqliteFile::CreateTable(const TableSpec& table) { Execute(CreateTableSql(table)); }

// The row must name at least one column, since SQLite rejects an empty column list. A row with
// columns A and B gives two quoted names and the placeholders "?, ?".
void SqliteFile::Insert(std::string_view table, const SqlRow& row) {
  std::string sql = "INSERT INTO " + QuoteIdentifier(table) + " (";
  std::string placeholders;
  for (size_t i = 0; i < row.size(); ++i) {
    sql += (i > 0 ? ", " : "") + QuoteIdentifier(row[i].first);
    placeholders += i > 0 ? ", ?" : "?";
  }
  sql += ") VALUES (" + placeholders + ")";
  sqlite3_stmt* raw = nullptr;
  if (const int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &raw, nullptr); rc != SQLITE_OK)
    throw HostgenError(FailureText(db_, rc, file_));
  Statement statement(raw);
  for (size_t i = 0; i < row.size(); ++i) {
    // SQLite numbers parameters from 1, the row from 0.
    int index = static_cast<int>(i) + 1;
    const SqlValue& value = row[i].second;
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
      sqlite3_bind_int64(raw, index, *integer);
    } else if (const auto* real = std::get_if<double>(&value)) {
      sqlite3_bind_double(raw, index, *real);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      // The explicit length keeps zero bytes inside the text, and SQLITE_TRANSIENT makes SQLite
      // take its own copy.
      sqlite3_bind_text(raw, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    } else if (const auto* blob = std::get_if<Blob>(&value)) {
      sqlite3_bind_blob(raw, index, blob->bytes.data(), static_cast<int>(blob->bytes.size()),
                        SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(raw, index);
    }
  }
  // The error text is built before the throw unwinds and finalizes the statement.
  if (const int rc = sqlite3_step(raw); rc != SQLITE_DONE) throw HostgenError(FailureText(db_, rc, file_));
}

}  // namespace hostgen
