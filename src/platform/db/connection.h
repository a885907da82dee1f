// A connection to one SQLite file and the prepared statements run on it.
//
// A connection is opened read-write and creates a missing file as an empty UTF-8 database (unless
// opened with another OpenMode), uses normal file locking (the host can open the file once the
// connection is closed) and keeps temporary tables in memory. Double-quoted texts are identifiers only, never string literals, so a misspelled
// quoted column name is an error rather than a constant. File names are path texts in the system's
// form and go through platform::ResolvePath.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/db/error.h"
#include "platform/db/value.h"
#include "platform/text_hash.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;
struct sqlite3_context;

namespace platform::db {

class DataSet;

// "name" with inner double quotes doubled: the only way names enter SQL text.
std::string QuoteIdentifier(std::string_view name);

// A value's text form as Value::as_text gives it: a text or blob is a view of the value's own bytes, a
// number is formatted into `buffer`, no value is empty. Statement::column_text and the SQL functions
// that convert cells read a value through it.
std::string_view SqlValueText(sqlite3_value* value, std::string& buffer);
// Makes `value` the result of an SQL function, as a statement would bind it.
void SetSqlResult(sqlite3_context* context, const Value& value);

// One prepared statement. Reuse it for many rows: bind, step or execute, and bind again; there is no
// need to prepare per row. Move-only; finalized when destroyed (also after its connection closed).
class Statement {
 public:
  Statement() = default;
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool valid() const { return stmt_ != nullptr; }
  // Binds a parameter by its 1-based position or by its name (":name", "?1"); DbError when the
  // position or name is unknown.
  Statement& bind(int index, const Value& value);
  Statement& bind(std::string_view name, const Value& value);
  // As bind(index, value), without a copy of a text or blob: the value must stay as it is until the
  // statement has run (for the rows a data set posts from its own row).
  Statement& bind_view(int index, const Value& value);
  // Binds values to the positions 1, 2, ... in order.
  Statement& bind_all(std::span<const Value> values);
  // Runs to the next row: true when a row is available, false when the statement is done.
  bool step();
  // Runs to the end, resets, and returns the number of rows changed.
  int execute();
  // Ready to run again; the bindings stay until they are bound anew.
  void reset();

  int column_count() const;
  std::string column_name(int index) const;
  // The declared type of a column read straight from a table ("TEXT(50)"), "" for expressions.
  std::string column_decltype(int index) const;
  Value column(int index) const;
  // The column's text form as Value::as_text gives it, without making a Value: a text or blob is a view
  // of the statement's own bytes (valid until it steps again), a number is formatted into `buffer`.
  std::string_view column_text(int index, std::string& buffer) const;
  std::string sql() const;

 private:
  friend class Connection;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  [[noreturn]] void fail(int rc, std::string_view what) const;
  sqlite3_stmt* stmt_ = nullptr;
};

// How a file is opened: created when missing (the default), read-write only when it exists already,
// or read-only (no change can reach the file).
enum class OpenMode { kCreate, kExisting, kReadOnly };

// A connection is used by one thread at a time (it takes no lock of its own around its calls).
class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Closes whatever is open (with the data sets open on it), then opens the file (created when
  // missing) and checks that it is a database. DbError when the folder is missing, the file is not a
  // database or cannot be opened; the connection is closed then. A connection on a working copy gives
  // the file it stands for as `shown_as`: its messages name that file.
  void open(std::string_view file, OpenMode mode = OpenMode::kCreate, std::string_view shown_as = {});
  // Opens a connection on no file of its own (an in-memory database), for work across attached files.
  void open_memory();
  // Opens the file of the last open() again when closed; DbError when there is none.
  void connect();
  // Closes the data sets open on the connection and the connection; the file name is kept.
  void close();
  bool is_open() const { return db_ != nullptr; }
  // The file text given to the last open() ("" for none or for open_memory()).
  const std::string& file() const { return file_; }
  // The file its messages name: `shown_as` of the last open(), else file().
  const std::string& shown_file() const;
  // The file the messages about one of its databases ("main" or an attached alias) name: `shown_as` of
  // its open() or attach(), else its file; "" when the connection is closed or has no such database.
  std::string shown_file(std::string_view schema) const;

  // Runs SQL text without parameters (one or more statements); DbError on failure.
  void exec(std::string_view sql);
  // Runs one statement with the values bound to its positions, from a statement kept prepared on the
  // connection; returns the number of rows changed.
  int execute(std::string_view sql, std::initializer_list<Value> values = {});
  int execute(std::string_view sql, std::span<const Value> values);
  // A new statement owned by the caller.
  Statement prepare(std::string_view sql);
  // A statement kept prepared by the connection for this text, reset and ready to bind; it lives until
  // the connection closes. Callers must reset() it (or run it to the end) when they are done.
  Statement& cached(std::string_view sql);

  std::int64_t last_insert_rowid() const;
  int changes() const;

  // Names of the main database's own tables and views in creation order, SQLite's internal tables
  // (sqlite_*) left out; names are as created, with no quotes added.
  std::vector<std::string> table_names();
  // ATTACH with the file name bound (resolved first), so no character of it can change the statement.
  // With kExisting or kReadOnly a missing file is an error rather than a new database. A working copy
  // gives the file it stands for as `shown_as`: the messages about that database name it. A failure of
  // the call, or a damaged page met later, names the attached file rather than the main one.
  void attach(std::string_view file, std::string_view alias, OpenMode mode = OpenMode::kCreate,
              std::string_view shown_as = {});
  void detach(std::string_view alias);

  void begin();
  void commit();
  void rollback();
  bool in_transaction() const;

  sqlite3* handle() const { return db_; }

 private:
  friend class DataSet;
  void require_open() const;
  void register_data_set(DataSet* data_set);
  void unregister_data_set(DataSet* data_set);
  void close_handle();
  // Commits without waiting for the disk when a DeferredSync covers the file (see deferred_sync.h).
  void defer_sync_when_covered(const std::string& absolute_path, std::string_view schema);

  sqlite3* db_ = nullptr;
  std::string file_;
  std::string shown_as_;
  OpenMode mode_ = OpenMode::kCreate;
  std::unordered_map<std::string, Statement, platform::TextHash, std::equal_to<>> cache_;
  std::vector<DataSet*> data_sets_;
};

}  // namespace platform::db
