// Opening, listing, creating and clearing SQLite tables: the helpers every subsystem calls.
//
// Texts are UTF-8; file names are path texts in the system's form (resolved by the data-access layer).
// Every table and column name enters SQL text quoted as an identifier, so a name holding a quote,
// a blank or ";" names a table and never runs a statement of its own. A "query" is a
// platform::db::DataSet: the rows of a table held in memory.
#pragma once

#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/data_set.h"
#include "platform/db/error.h"
#include "platform/db/table_cursor.h"

// The text shown for a database, or a table of it, that could not be opened while a DbOpenFailuresKept
// scope is alive: the system's text followed by whose file it is, the file and the table, and the
// reason when one is known and not said yet, as in
// "打开库出错（单位工程 51：/…/51/工程库.DB）：不是数据库文件".
std::string DbOpenFailureText(std::string_view system_text, std::string_view file, std::string_view table,
                              std::string_view owner = {}, std::string_view reason = {});

// Why an open failed, in words: a DbError's reason ("不是数据库文件"), else the failure's text.
std::string DbOpenFailureReason(const std::exception& error);

// While one is alive on the thread, a database or a table that the helpers below (and DbOpenFailed)
// cannot open is shown with its detail (DbOpenFailureText, the owner that the innermost DbOpenOwner
// names) and kept in every scope alive; the helpers still give false, so their callers pass the table
// over as they always do. A job that writes or prints what it reads (the export, the indicators, the
// project checks) holds one and records what it kept in its outcome: its result lacks what those
// messages name.
class DbOpenFailuresKept {
 public:
  DbOpenFailuresKept();
  ~DbOpenFailuresKept();
  DbOpenFailuresKept(const DbOpenFailuresKept&) = delete;
  DbOpenFailuresKept& operator=(const DbOpenFailuresKept&) = delete;

  // The messages shown while this scope was alive, in order.
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  friend void DbOpenFailed(std::string_view, std::string_view, std::string_view, std::string_view);
  std::vector<std::string> messages_;
  DbOpenFailuresKept* outer_;
};

// While one is alive on the thread, the files opened are the owner's ("单位工程 51"): the messages of a
// DbOpenFailuresKept scope, and those of the database errors raised meanwhile, name it. The scopes
// nest; the innermost names the owner.
using DbOpenOwner = platform::db::DbOwner;

// A database (`file`) or a table of it that could not be opened, for the reason given (empty when
// none is known): shows the system's text, or inside a DbOpenFailuresKept scope its text with the
// detail, kept by the scopes.
void DbOpenFailed(std::string_view system_text, std::string_view file, std::string_view table = {},
                  std::string_view reason = {});

// Closes the connection (and the data sets open on it) and opens the file; a missing file in an
// existing folder is created empty. On any failure shows "打开库出错", leaves the connection closed and
// returns false.
bool DbOpen(platform::db::Connection& connection, std::string_view file);

// Opens the whole table on the connection (reconnecting it to its file when closed), ordered by the
// column when one is given. On any failure (no such table or column) shows "打开库出错", leaves the
// query closed and returns false.
bool DbOpenTable(platform::db::Connection& connection, platform::db::DataSet& query, std::string_view table,
                 std::string_view order_column = {});

// False without a message, touching neither the connection nor the query, when the file or the table
// does not exist. Otherwise opens the file on the connection and the whole table on the query; on a
// failure shows "打开库出错", leaves both closed and returns false.
bool DbOpenFileTable(platform::db::Connection& connection, platform::db::DataSet& query,
                     std::string_view file, std::string_view table, std::string_view order_column = {});

// As DbOpenTable and DbOpenFileTable, for one walk over the named columns of the table (a column the
// table lacks reads as no value): nothing but the current row is held in memory.
bool DbOpenCursor(platform::db::Connection& connection, platform::db::TableCursor& cursor, std::string_view table,
                  std::initializer_list<std::string_view> columns, std::string_view order_column = {});
bool DbOpenFileCursor(platform::db::Connection& connection, platform::db::TableCursor& cursor,
                      std::string_view file, std::string_view table, std::initializer_list<std::string_view> columns,
                      std::string_view order_column = {});

// True when the file exists and holds a table or view of that name, ASCII letters compared without
// regard to case. A file that is not a database holds none. Never creates the file.
bool DbTableExists(std::string_view file, std::string_view table);

// The name of the table or view as the connection's database spells it (ASCII letters compared
// without regard to case); empty when there is none. DbError when the connection cannot be read.
std::string DbStoredTableName(platform::db::Connection& connection, std::string_view table);

// False (list untouched) when the file does not exist or cannot be read, without a message. Otherwise
// fills the list with the names of the file's own tables and views, ASCII letters upper-cased.
bool DbTableNames(std::string_view file, std::vector<std::string>& names);

// Drops the table when it exists, then creates it (and a missing file) with the columns of the valid
// FieldSpec texts in order; malformed specs are skipped silently (see ParseFieldSpec). Returns whether
// the table exists afterwards: on a failure (no valid spec, missing folder) it shows "建表错误" and
// returns false, and the old table is gone.
bool DbCreateTable(std::string_view file, std::string_view table,
                   const std::vector<std::string>& field_specs);

// As DbCreateTable, on a database of an open connection ("main" or an attached alias): the table is
// looked for in that database's own catalogue, dropped when there ("删除表出错" when the drop fails),
// and created ("建表错误" and false when that fails).
bool DbCreateTableIn(platform::db::Connection& connection, std::string_view database, std::string_view table,
                     const std::vector<std::string>& field_specs);

// Drops the table when the file exists and holds it; shows "删除表出错" when the drop fails.
void DbDropTable(std::string_view file, std::string_view table);

// The file of the query's connection and the table named behind the first "FROM " of its SQL text
// (ASCII letters upper-cased, quotes removed): SELECT * FROM "清单表" order by "Sort" gives 清单表.
struct QuerySource {
  std::string file;
  std::string table;
};
QuerySource DbQuerySource(const platform::db::DataSet& query);

// Deletes every row of the table the data set was opened on (open_table) and leaves it closed with its
// own SQL text, to be reopened by the caller. A data set opened on a query has no table of its own and
// is refused (DbError, nothing deleted). Failures (platform::db::DbError) reach the caller.
void DbClearQueryTable(platform::db::DataSet& query);

// Moves the open query to the first row whose field holds exactly the value and returns true. False,
// without a message and without moving, when there is no such field, when the field's declared size is
// smaller than the value's width in code page 936 (a numeric field has size 0; a text field declared
// without a size and a column without a declared type take any value), or when no row matches.
bool DbLocate(platform::db::DataSet& query, std::string_view field, std::string_view value);
