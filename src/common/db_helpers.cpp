#include "common/db_helpers.h"

#include <exception>
#include <utility>

#include "common/db_field_spec.h"
#include "platform/db/error.h"
#include "platform/shared_folders/paths.h"
#include "platform/text.h"
#include "platform/ui.h"

using platform::db::Connection;
using platform::db::DataSet;
using platform::db::QuoteIdentifier;

namespace {

constexpr std::string_view kOpenFailed = "打开库出错";
constexpr std::string_view kCreateFailed = "建表错误";
constexpr std::string_view kDropFailed = "删除表出错";

// The name at the start of text: a quoted identifier up to its closing quote ("" inside stands for
// one quote), else the text up to its first blank.
std::string LeadingName(std::string_view text) {
  if (!text.empty() && text.front() == '"') {
    std::string name;
    for (size_t i = 1; i < text.size(); ++i) {
      if (text[i] != '"') {
        name += text[i];
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        name += '"';
        ++i;
      } else {
        break;
      }
    }
    return name;
  }
  return std::string(text.substr(0, text.find(' ')));
}

// The innermost DbOpenFailuresKept scope alive on this thread.
thread_local DbOpenFailuresKept* failures_kept = nullptr;

// Runs `open` on the rows (a data set or a cursor) of the table of the connection's file; on any
// failure but a full disk leaves the rows closed, shows "打开库出错" (DbOpenFailed) and gives false.
template <class Rows, class Open>
bool OpenRows(Rows& rows, const Connection& connection, std::string_view table, const Open& open) {
  try {
    open();
    return true;
  } catch (const std::exception& error) {
    if (platform::db::IsDiskFull(error)) throw;
    rows.close();
    DbOpenFailed(kOpenFailed, connection.shown_file(), table, DbOpenFailureReason(error));
    return false;
  }
}

// As OpenRows, after opening the file on the connection: false without a message when the file or
// the table does not exist; on a failure the connection is left closed as well.
template <class Rows, class Open>
bool OpenFileRows(Connection& connection, Rows& rows, std::string_view file, std::string_view table,
                  const Open& open) {
  if (!DbTableExists(file, table)) return false;
  try {
    rows.close();
    connection.open(file);
    open();
    return true;
  } catch (const std::exception& error) {
    if (platform::db::IsDiskFull(error)) throw;
    rows.close();
    connection.close();
    DbOpenFailed(kOpenFailed, file, table, DbOpenFailureReason(error));
    return false;
  }
}

}  // namespace

std::string DbOpenFailureText(std::string_view system_text, std::string_view file, std::string_view table,
                              std::string_view owner, std::string_view reason) {
  // A missing table is named once.
  const bool said = reason.empty() || (!table.empty() && reason == "缺少表 " + std::string(table));
  return std::string(system_text) + platform::db::DbPlaceText(owner, file, table) +
         (said ? std::string() : "：" + std::string(reason));
}

std::string DbOpenFailureReason(const std::exception& error) {
  if (const auto* db_error = dynamic_cast<const platform::db::DbError*>(&error)) return db_error->reason();
  return error.what();
}

DbOpenFailuresKept::DbOpenFailuresKept() : outer_(failures_kept) { failures_kept = this; }
DbOpenFailuresKept::~DbOpenFailuresKept() { failures_kept = outer_; }

void DbOpenFailed(std::string_view system_text, std::string_view file, std::string_view table,
                  std::string_view reason) {
  if (failures_kept == nullptr) {
    platform::ui::ShowMessage(system_text);
    return;
  }
  const std::string shown =
      DbOpenFailureText(system_text, file, table, platform::db::DbOwner::Current(), reason);
  platform::ui::ShowMessage(shown);
  for (DbOpenFailuresKept* scope = failures_kept; scope != nullptr; scope = scope->outer_)
    scope->messages_.push_back(shown);
}

bool DbOpen(Connection& connection, std::string_view file) {
  try {
    connection.open(file);
    return true;
  } catch (const std::exception& error) {
    if (platform::db::IsDiskFull(error)) throw;
    connection.close();
    DbOpenFailed(kOpenFailed, file, {}, DbOpenFailureReason(error));
    return false;
  }
}

bool DbOpenTable(Connection& connection, DataSet& query, std::string_view table,
                 std::string_view order_column) {
  return OpenRows(query, connection, table, [&] { query.open_table(connection, table, order_column); });
}

bool DbOpenFileTable(Connection& connection, DataSet& query, std::string_view file, std::string_view table,
                     std::string_view order_column) {
  return OpenFileRows(connection, query, file, table, [&] { query.open_table(connection, table, order_column); });
}

bool DbOpenCursor(Connection& connection, platform::db::TableCursor& cursor, std::string_view table,
                  std::initializer_list<std::string_view> columns, std::string_view order_column) {
  return OpenRows(cursor, connection, table, [&] { cursor.open(connection, table, columns, order_column); });
}

bool DbOpenFileCursor(Connection& connection, platform::db::TableCursor& cursor, std::string_view file,
                      std::string_view table, std::initializer_list<std::string_view> columns,
                      std::string_view order_column) {
  return OpenFileRows(connection, cursor, file, table,
                      [&] { cursor.open(connection, table, columns, order_column); });
}

std::string DbStoredTableName(platform::db::Connection& connection, std::string_view table) {
  auto found = connection.prepare(
      "SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name=? COLLATE NOCASE LIMIT 1");
  found.bind(1, std::string(table));
  return found.step() ? found.column(0).as_text() : std::string();
}

bool DbTableNames(std::string_view file, std::vector<std::string>& names) {
  if (!platform::FileExists(file)) return false;
  try {
    Connection connection;
    connection.open(file);
    std::vector<std::string> found = connection.table_names();
    for (auto& name : found) name = platform::AsciiUpper(name);
    names = std::move(found);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool DbTableExists(std::string_view file, std::string_view table) {
  std::vector<std::string> names;
  if (!DbTableNames(file, names)) return false;
  for (const auto& name : names)
    if (platform::EqualsIgnoreAsciiCase(name, table)) return true;
  return false;
}

void DbDropTable(std::string_view file, std::string_view table) {
  if (!DbTableExists(file, table)) return;
  try {
    Connection connection;
    connection.open(file);
    connection.exec("DROP TABLE " + QuoteIdentifier(table));
  } catch (const std::exception& error) {
    if (platform::db::IsDiskFull(error)) throw;
    platform::ui::ShowMessage(kDropFailed);
  }
}

bool DbCreateTable(std::string_view file, std::string_view table,
                   const std::vector<std::string>& field_specs) {
  Connection connection;
  try {
    connection.open(file);
  } catch (const std::exception&) {
    platform::ui::ShowMessage(kCreateFailed);
    return false;
  }
  return DbCreateTableIn(connection, "main", table, field_specs);
}

bool DbCreateTableIn(Connection& connection, std::string_view database, std::string_view table,
                     const std::vector<std::string>& field_specs) {
  const std::string qualified = QuoteIdentifier(database) + "." + QuoteIdentifier(table);
  bool exists = false;
  try {
    auto names = connection.prepare(
        "SELECT name FROM " + QuoteIdentifier(database) +
        ".sqlite_master WHERE type IN ('table', 'view') AND substr(name, 1, 7) <> 'sqlite_'");
    while (names.step() && !exists)
      exists = platform::EqualsIgnoreAsciiCase(names.column(0).as_text(), table);
  } catch (const std::exception&) {
    // A file that cannot be read holds no table to drop; the create below tells of it.
  }
  if (exists) {
    try {
      connection.exec("DROP TABLE " + qualified);
    } catch (const std::exception&) {
      platform::ui::ShowMessage(kDropFailed);
    }
  }
  std::string columns;
  for (const auto& text : field_specs) {
    std::optional<FieldSpec> spec = ParseFieldSpec(text);
    if (!spec) continue;
    if (!columns.empty()) columns += ',';
    columns += ColumnDefinition(*spec);
  }
  try {
    // With no valid spec the brackets stay empty and SQLite refuses the statement.
    connection.exec("CREATE TABLE " + qualified + "(" + columns + ")");
    return true;
  } catch (const std::exception& error) {
    if (platform::db::IsDiskFull(error)) throw;
    platform::ui::ShowMessage(kCreateFailed);
    return false;
  }
}

QuerySource DbQuerySource(const DataSet& query) {
  QuerySource source;
  if (query.connection()) source.file = query.connection()->file();
  std::string sql = platform::AsciiUpper(query.sql());
  size_t from = sql.find("FROM ");
  if (from == std::string::npos) return source;
  std::string rest = platform::Trim(std::string_view(sql).substr(from + 5));
  source.table = platform::Trim(LeadingName(rest));
  return source;
}

void DbClearQueryTable(DataSet& query) {
  // The table the data set was opened on, never a name read out of SQL text: the first "FROM " of a
  // query may stand in a literal, a sub-query or a join.
  const std::string table = query.table();
  if (table.empty()) throw platform::db::DbError("the query is not opened on a table");
  Connection* connection = query.connection();
  if (!connection) throw platform::db::DbError("the query has no connection");
  query.close();
  connection->connect();
  connection->exec("DELETE FROM " + QuoteIdentifier(table));
}

bool DbLocate(DataSet& query, std::string_view field, std::string_view value) {
  try {
    int index = query.field_index(field);
    if (index < 0) return false;
    const platform::db::ColumnType& type = query.field_def(index).type;
    // Memos and columns without a declared type (expressions of a query) have no size to compare.
    bool unlimited = type.kind == platform::db::FieldKind::kMemo ||
                     type.kind == platform::db::FieldKind::kWideMemo || type.word.empty();
    if (!unlimited && static_cast<size_t>(type.size) < platform::Cp936Width(value)) return false;
    return query.locate(field, platform::db::Value(value));
  } catch (const std::exception&) {
    return false;
  }
}
