#include "platform/db/connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/db/data_set.h"
#include "platform/db/deferred_sync.h"
#include "platform/db/failure_vfs.h"
#include "platform/db/read_counts.h"
#include "platform/shared_folders/crash_points.h"
#include "platform/shared_folders/paths.h"

namespace platform::db {
namespace {

// The files that the databases of a connection on a working copy name in their messages, by connection
// and schema (see Connection::open and attach): few, and only read when a call fails.
using ShownNames = std::map<std::string, std::string, std::less<>>;
std::mutex shown_files_mutex;
std::unordered_map<const sqlite3*, ShownNames>& ShownFiles() {
  static std::unordered_map<const sqlite3*, ShownNames> files;
  return files;
}

void SetShownFile(const sqlite3* db, std::string_view schema, const std::string& shown) {
  const std::lock_guard lock(shown_files_mutex);
  ShownFiles()[db][std::string(schema)] = shown;
}

// The file the messages about a database of the connection name: the one it stands for, else its file.
std::string ShownFileOf(sqlite3* db, std::string_view schema = "main") {
  if (!db) return {};
  {
    const std::lock_guard lock(shown_files_mutex);
    if (auto found = ShownFiles().find(db); found != ShownFiles().end()) {
      if (auto named = found->second.find(schema); named != found->second.end()) return named->second;
    }
  }
  const char* file = sqlite3_db_filename(db, std::string(schema).c_str());
  return file ? file : "";
}

// True when SQLite's quick check finds the database of the connection whole.
bool PassesQuickCheck(sqlite3* db, const std::string& schema) {
  sqlite3_stmt* check = nullptr;
  const std::string sql = "PRAGMA " + QuoteIdentifier(schema) + ".quick_check(1)";
  bool whole = sqlite3_prepare_v2(db, sql.c_str(), -1, &check, nullptr) == SQLITE_OK &&
               sqlite3_step(check) == SQLITE_ROW;
  if (whole) {
    const auto* result = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    whole = result && std::string_view(result) == "ok";
  }
  sqlite3_finalize(check);
  return whole;
}

// The database of the connection that a failure lies in. SQLite's "database disk image is malformed"
// does not say which of the connection's files is damaged: with files attached, it is the one file
// that fails SQLite's quick check. "main" for any other failure, and when no one file can be told.
std::string FailedSchema(sqlite3* db, int rc) {
  const int primary = rc & 0xFF;
  if (!db || (primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB)) return "main";
  std::vector<std::string> schemas;
  sqlite3_stmt* list = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA database_list", -1, &list, nullptr) == SQLITE_OK) {
    while (sqlite3_step(list) == SQLITE_ROW) {
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(list, 1));
      if (name && std::string_view(name) != "temp") schemas.emplace_back(name);
    }
  }
  sqlite3_finalize(list);
  if (schemas.size() < 2) return "main";
  std::vector<std::string> damaged;
  for (const std::string& schema : schemas)
    if (!PassesQuickCheck(db, schema)) damaged.push_back(schema);
  return damaged.size() == 1 ? damaged.front() : "main";
}

// The failure of a call: the disk's failure as the file and the operating system's reason, or the
// database that failed and the reason in words; the statement is kept apart from the message.
DbError Failure(sqlite3* db, int rc, std::string_view sqlite_text, std::string_view sql) {
  const std::string disk = detail::DiskFailureText(db, rc);
  if (!disk.empty()) return DbError(disk, rc, std::string(sql));
  // Worded before the database is looked for: SQLite's text lasts only until its next call.
  std::string reason = DbFailureReason(rc, sqlite_text);
  return DbError::OfFile(ShownFileOf(db, FailedSchema(db, rc)), std::move(reason), rc, std::string(sql));
}

}  // namespace

std::string QuoteIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  quoted += '"';
  return quoted;
}

// ---- Statement ----

namespace {

void Finalize(sqlite3_stmt* stmt) {
  if (stmt && detail::CountingTableReads()) detail::ForgetStatement(stmt);
  sqlite3_finalize(stmt);
}

}  // namespace

Statement::~Statement() { Finalize(stmt_); }

Statement::Statement(Statement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    Finalize(stmt_);
    stmt_ = other.stmt_;
    other.stmt_ = nullptr;
  }
  return *this;
}

void Statement::fail(int rc, std::string_view what) const {
  sqlite3* db = stmt_ ? sqlite3_db_handle(stmt_) : nullptr;
  const std::string disk = detail::DiskFailureText(db, rc);
  if (!disk.empty()) throw DbError(disk, rc, sql());
  const std::string reason = DbFailureReason(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  throw DbError::OfFile(ShownFileOf(db), std::string(what) + "：" + reason, rc, sql());
}

namespace {

int BindValue(sqlite3_stmt* stmt, int index, const Value& value, sqlite3_destructor_type lifetime) {
  struct Binder {
    sqlite3_stmt* s;
    int i;
    sqlite3_destructor_type lifetime;
    int operator()(std::monostate) const { return sqlite3_bind_null(s, i); }
    int operator()(std::int64_t v) const { return sqlite3_bind_int64(s, i, v); }
    int operator()(double v) const { return sqlite3_bind_double(s, i, v); }
    int operator()(const std::string& v) const {
      return sqlite3_bind_text64(s, i, v.data(), v.size(), lifetime, SQLITE_UTF8);
    }
    int operator()(const Blob& v) const {
      if (v.bytes.empty()) return sqlite3_bind_zeroblob(s, i, 0);
      return sqlite3_bind_blob64(s, i, v.bytes.data(), v.bytes.size(), lifetime);
    }
  };
  return std::visit(Binder{stmt, index, lifetime}, value.storage());
}

}  // namespace

Statement& Statement::bind(int index, const Value& value) {
  if (!stmt_) throw DbError("bind on a statement that is not prepared");
  int rc = BindValue(stmt_, index, value, SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) fail(rc, "bind parameter " + std::to_string(index));
  return *this;
}

Statement& Statement::bind_view(int index, const Value& value) {
  if (!stmt_) throw DbError("bind on a statement that is not prepared");
  int rc = BindValue(stmt_, index, value, SQLITE_STATIC);
  if (rc != SQLITE_OK) fail(rc, "bind parameter " + std::to_string(index));
  return *this;
}

Statement& Statement::bind(std::string_view name, const Value& value) {
  if (!stmt_) throw DbError("bind on a statement that is not prepared");
  int index = sqlite3_bind_parameter_index(stmt_, std::string(name).c_str());
  if (index == 0) throw DbError("no parameter " + std::string(name), 0, sql());
  return bind(index, value);
}

Statement& Statement::bind_all(std::span<const Value> values) {
  for (size_t i = 0; i < values.size(); ++i) bind(static_cast<int>(i + 1), values[i]);
  return *this;
}

bool Statement::step() {
  if (!stmt_) throw DbError("step on a statement that is not prepared");
  if (detail::CountingTableReads()) detail::NoteStatementStep(stmt_);
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Reset so that the statement releases its locks and can run again; the message is taken first.
  sqlite3* db = sqlite3_db_handle(stmt_);
  DbError failure = Failure(db, rc, sqlite3_errmsg(db), sqlite3_sql(stmt_));
  sqlite3_reset(stmt_);
  throw failure;
}

int Statement::execute() {
  if (!stmt_) throw DbError("execute on a statement that is not prepared");
  sqlite3_reset(stmt_);
  while (step()) {
  }
  sqlite3_reset(stmt_);
  return sqlite3_changes(sqlite3_db_handle(stmt_));
}

void Statement::reset() {
  if (stmt_) sqlite3_reset(stmt_);
}

int Statement::column_count() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

std::string Statement::column_name(int index) const {
  const char* name = stmt_ ? sqlite3_column_name(stmt_, index) : nullptr;
  return name ? name : "";
}

std::string Statement::column_decltype(int index) const {
  const char* type = stmt_ ? sqlite3_column_decltype(stmt_, index) : nullptr;
  return type ? type : "";
}

Value Statement::column(int index) const {
  switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER:
      return Value(static_cast<std::int64_t>(sqlite3_column_int64(stmt_, index)));
    case SQLITE_FLOAT:
      return Value(sqlite3_column_double(stmt_, index));
    case SQLITE_TEXT: {
      auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
      return Value(std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, index))));
    }
    case SQLITE_BLOB: {
      auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, index));
      size_t size = static_cast<size_t>(sqlite3_column_bytes(stmt_, index));
      return Value(Blob{bytes ? std::string(bytes, size) : std::string()});
    }
    default:
      return Value();
  }
}

std::string_view SqlValueText(sqlite3_value* value, std::string& buffer) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      buffer = std::to_string(sqlite3_value_int64(value));
      return buffer;
    case SQLITE_FLOAT:
      buffer = FormatNumber(sqlite3_value_double(value));
      return buffer;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      // The blob is asked for first: a text is then not converted, and the size is its byte count.
      const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
      return bytes ? std::string_view(bytes, static_cast<size_t>(sqlite3_value_bytes(value))) : std::string_view();
    }
    default:
      return {};
  }
}

void SetSqlResult(sqlite3_context* context, const Value& value) {
  struct Result {
    sqlite3_context* c;
    void operator()(std::monostate) const { sqlite3_result_null(c); }
    void operator()(std::int64_t v) const { sqlite3_result_int64(c, v); }
    void operator()(double v) const { sqlite3_result_double(c, v); }
    void operator()(const std::string& v) const {
      sqlite3_result_text64(c, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    void operator()(const Blob& v) const {
      if (v.bytes.empty()) return sqlite3_result_zeroblob(c, 0);
      sqlite3_result_blob64(c, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT);
    }
  };
  std::visit(Result{context}, value.storage());
}

std::string_view Statement::column_text(int index, std::string& buffer) const {
  return SqlValueText(sqlite3_column_value(stmt_, index), buffer);
}

std::string Statement::sql() const { return stmt_ ? sqlite3_sql(stmt_) : ""; }

// ---- Connection ----

namespace {

// Every connection takes URI file names, so that an attached file can be opened read-only or without
// being created; plain names are made absolute first, so none of them reads as a URI. A connection is
// used by one thread only, so SQLite takes no lock of its own around each of its calls.
int OpenFlags(OpenMode mode) {
  constexpr int kCommon = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  switch (mode) {
    case OpenMode::kReadOnly:
      return SQLITE_OPEN_READONLY | kCommon;
    case OpenMode::kExisting:
      return SQLITE_OPEN_READWRITE | kCommon;
    case OpenMode::kCreate:
      break;
  }
  return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | kCommon;
}

std::string AbsolutePathText(std::string_view file) {
  std::error_code ec;
  fs::path path = ResolvePath(file);
  fs::path absolute = fs::absolute(path, ec);
  return PathText(ec ? path : absolute);
}

// "file:" followed by the absolute path with every byte outside the unreserved set written as %XX.
std::string FileUri(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

}  // namespace

Connection::Connection() = default;

Connection::~Connection() {
  for (DataSet* data_set : std::vector<DataSet*>(data_sets_)) data_set->detach_connection();
  close_handle();
}

void Connection::open(std::string_view file, OpenMode mode, std::string_view shown_as) {
  close();
  file_ = std::string(file);
  shown_as_ = std::string(shown_as);
  mode_ = mode;
  connect();
}

const std::string& Connection::shown_file() const { return shown_as_.empty() ? file_ : shown_as_; }

void Connection::open_memory() {
  close();
  file_.clear();
  shown_as_.clear();
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(":memory:", &db, OpenFlags(OpenMode::kCreate), nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    throw DbError("cannot open an in-memory database", rc);
  }
  db_ = db;
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
}

void Connection::connect() {
  if (db_) return;
  if (file_.empty()) throw DbError("the connection has no database file");
  std::string path = AbsolutePathText(file_);
  detail::InstallFailureRecorder();
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, OpenFlags(mode_), nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = detail::DiskFailureText(db, rc);
    const std::string reason = DbFailureReason(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    if (!message.empty()) throw DbError(message, rc);
    throw DbError::OfFile(shown_as_.empty() ? path : shown_as_, reason, rc);
  }
  db_ = db;
  if (!shown_as_.empty()) SetShownFile(db_, "main", shown_as_);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  // Every commit of a database file is a point where the crash tests may stop the process.
  sqlite3_commit_hook(
      db_, [](void*) {
        CrashPoint();
        return 0;
      },
      nullptr);
  try {
    // encoding takes effect on a new file only; reading the catalogue fails on a file that is not a
    // database, which makes the open fail here rather than at the first query. A page cache of up to
    // 64 MiB holds a unit's bill table while its section writes and then keys it, so that its pages
    // are written once at the commit rather than spilled and written again.
    if (mode_ == OpenMode::kCreate) exec("PRAGMA encoding = 'UTF-8';");
    exec(
        "PRAGMA temp_store = MEMORY; PRAGMA locking_mode = NORMAL;"
        "PRAGMA cache_size = -65536; SELECT count(*) FROM sqlite_master;");
    if (mode_ != OpenMode::kReadOnly) defer_sync_when_covered(path, "main");
  } catch (const DbError&) {
    // The failure names the file and its reason already ("不是数据库文件").
    close_handle();
    throw;
  }
}

void Connection::close() {
  for (DataSet* data_set : data_sets_) data_set->close();
  close_handle();
}

void Connection::close_handle() {
  cache_.clear();
  if (db_) {
    const std::string path = sqlite3_db_filename(db_, "main") ? sqlite3_db_filename(db_, "main") : "";
    {
      const std::lock_guard lock(shown_files_mutex);
      ShownFiles().erase(db_);
    }
    sqlite3_close_v2(db_);
    detail::StartWritebackOf(path.c_str());
  }
  db_ = nullptr;
}

void Connection::require_open() const {
  if (!db_) throw DbError("the connection is not open");
}

void Connection::exec(std::string_view sql) {
  require_open();
  char* error = nullptr;
  int rc = sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    DbError failure = Failure(db_, rc, error ? error : sqlite3_errstr(rc), sql);
    sqlite3_free(error);
    throw failure;
  }
}

int Connection::execute(std::string_view sql, std::initializer_list<Value> values) {
  return execute(sql, std::span<const Value>(values.begin(), values.size()));
}

int Connection::execute(std::string_view sql, std::span<const Value> values) {
  Statement& statement = cached(sql);
  statement.bind_all(values);
  return statement.execute();
}

Statement Connection::prepare(std::string_view sql) {
  require_open();
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int bytes = static_cast<int>(sql.size());
  int rc = detail::CountingTableReads() ? detail::PrepareCounted(db_, sql.data(), bytes, &stmt, &tail)
                                        : sqlite3_prepare_v2(db_, sql.data(), bytes, &stmt, &tail);
  if (rc != SQLITE_OK) throw Failure(db_, rc, sqlite3_errmsg(db_), sql);
  if (!stmt) throw DbError("no statement", 0, std::string(sql));
  return Statement(stmt);
}

Statement& Connection::cached(std::string_view sql) {
  require_open();
  if (auto it = cache_.find(sql); it != cache_.end()) {
    it->second.reset();
    return it->second;
  }
  Statement statement = prepare(sql);
  return cache_.emplace(std::string(sql), std::move(statement)).first->second;
}

std::int64_t Connection::last_insert_rowid() const {
  require_open();
  return sqlite3_last_insert_rowid(db_);
}

int Connection::changes() const {
  require_open();
  return sqlite3_changes(db_);
}

std::vector<std::string> Connection::table_names() {
  Statement& statement = cached(
      "SELECT name FROM main.sqlite_master WHERE type IN ('table', 'view') AND "
      "substr(name, 1, 7) <> 'sqlite_'");
  std::vector<std::string> names;
  while (statement.step()) names.push_back(statement.column(0).as_text());
  return names;
}

void Connection::attach(std::string_view file, std::string_view alias, OpenMode mode,
                        std::string_view shown_as) {
  require_open();
  Statement statement = prepare("ATTACH DATABASE ? AS " + QuoteIdentifier(alias));
  const std::string absolute = AbsolutePathText(file);
  std::string path = absolute;
  if (mode != OpenMode::kCreate)
    path = FileUri(path) + (mode == OpenMode::kReadOnly ? "?mode=ro" : "?mode=rw");
  statement.bind(1, Value(path));
  try {
    statement.execute();
  } catch (const DbError& error) {
    // A file that is not a database, or a damaged one, is the attached file's failure, not main's.
    const int primary = error.code() & 0xFF;
    if (primary != SQLITE_NOTADB && primary != SQLITE_CORRUPT) throw;
    throw DbError::OfFile(shown_as.empty() ? absolute : std::string(shown_as), error.reason(), error.code(),
                          error.statement());
  }
  if (!shown_as.empty()) SetShownFile(db_, alias, std::string(shown_as));
  if (mode != OpenMode::kReadOnly) defer_sync_when_covered(absolute, alias);
}

std::string Connection::shown_file(std::string_view schema) const {
  if (schema == "main") return shown_file();
  return db_ ? ShownFileOf(db_, schema) : std::string();
}

void Connection::defer_sync_when_covered(const std::string& absolute_path, std::string_view schema) {
  if (!detail::DefersSyncOf(absolute_path)) return;
  const std::string quoted = QuoteIdentifier(schema);
  exec("PRAGMA " + quoted + ".synchronous = OFF; PRAGMA " + quoted + ".journal_mode = MEMORY;");
}

void Connection::detach(std::string_view alias) {
  exec("DETACH DATABASE " + QuoteIdentifier(alias));
  const std::lock_guard lock(shown_files_mutex);
  if (auto found = ShownFiles().find(db_); found != ShownFiles().end()) {
    if (auto named = found->second.find(alias); named != found->second.end()) found->second.erase(named);
  }
}

void Connection::begin() { exec("BEGIN"); }
void Connection::commit() { exec("COMMIT"); }
void Connection::rollback() { exec("ROLLBACK"); }

bool Connection::in_transaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }

void Connection::register_data_set(DataSet* data_set) {
  if (std::find(data_sets_.begin(), data_sets_.end(), data_set) == data_sets_.end())
    data_sets_.push_back(data_set);
}

void Connection::unregister_data_set(DataSet* data_set) {
  data_sets_.erase(std::remove(data_sets_.begin(), data_sets_.end(), data_set), data_sets_.end());
}

}  // namespace platform::db
