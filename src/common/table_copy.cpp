#include "common/table_copy.h"

#include <filesystem>

#include "common/db_field_spec.h"
#include "common/db_helpers.h"
#include "platform/db/connection.h"
#include "platform/shared_folders/paths.h"
#include "platform/text.h"

using platform::db::Connection;
using platform::db::QuoteIdentifier;

namespace {

// The same table of the same file: copying it onto itself would drop the source first.
bool IsSameTable(std::string_view file_a, std::string_view table_a, std::string_view file_b,
                 std::string_view table_b) {
  if (!platform::EqualsIgnoreAsciiCase(table_a, table_b)) return false;
  std::error_code ec;
  return std::filesystem::equivalent(platform::ResolvePath(file_a), platform::ResolvePath(file_b), ec) && !ec;
}

// The FieldSpec texts of a table of an open connection's database, in column order.
std::vector<std::string> FieldSpecsIn(Connection& connection, std::string_view database,
                                      std::string_view table) {
  platform::db::Statement columns =
      connection.prepare("SELECT * FROM " + QuoteIdentifier(database) + "." + QuoteIdentifier(table));
  std::vector<std::string> specs;
  for (int i = 0; i < columns.column_count(); ++i)
    specs.push_back(FieldSpecOfColumn(columns.column_name(i), columns.column_decltype(i)));
  return specs;
}

bool HasTableIn(Connection& connection, std::string_view database, std::string_view table) {
  auto names = connection.prepare("SELECT name FROM " + QuoteIdentifier(database) +
                                  ".sqlite_master WHERE type IN ('table', 'view')");
  while (names.step())
    if (platform::EqualsIgnoreAsciiCase(names.column(0).as_text(), table)) return true;
  return false;
}

}  // namespace

bool DbFieldSpecs(std::string_view file, std::string_view table, std::vector<std::string>& field_specs) {
  if (!DbTableExists(file, table)) return false;
  Connection connection;
  connection.open(file);
  field_specs = FieldSpecsIn(connection, "main", table);
  return true;
}

bool DbCopyStructure(std::string_view source_file, std::string_view source_table,
                     std::string_view target_file, std::string_view target_table) {
  std::vector<std::string> specs;
  if (!DbFieldSpecs(source_file, source_table, specs)) return false;
  return DbCreateTable(target_file, target_table, specs);
}

bool DbCopyTableAcross(std::string_view source_file, std::string_view source_table,
                       std::string_view target_file, std::string_view target_table) {
  // One connection on the source with the target attached does what the file-level helpers would do
  // with a connection each: a unit's work tables are a dozen copies of template tables.
  if (!platform::FileExists(source_file)) return false;
  Connection connection;
  try {
    connection.open(source_file);
    if (!HasTableIn(connection, "main", source_table)) return false;
  } catch (const std::exception&) {
    return false;  // a file that is not a database holds no table
  }
  if (IsSameTable(source_file, source_table, target_file, target_table)) return true;
  try {
    connection.attach(target_file, "B");
  } catch (const platform::db::DbError&) {
    // A target that cannot be opened: the file-level create tells the user, and the copy fails.
    DbCreateTable(target_file, target_table, FieldSpecsIn(connection, "main", source_table));
    throw;
  }
  return DbCopyTableBetween(connection, "main", source_table, "B", target_table);
}

bool DbCopyTableBetween(Connection& connection, std::string_view source_database,
                        std::string_view source_table, std::string_view target_database,
                        std::string_view target_table) {
  if (!HasTableIn(connection, source_database, source_table)) return false;
  DbCreateTableIn(connection, target_database, target_table,
                  FieldSpecsIn(connection, source_database, source_table));
  connection.exec("INSERT INTO " + QuoteIdentifier(target_database) + "." + QuoteIdentifier(target_table) +
                  " SELECT * FROM " + QuoteIdentifier(source_database) + "." + QuoteIdentifier(source_table));
  return true;
}

bool DbCopyTableWithin(std::string_view file, std::string_view source_table, std::string_view target_table) {
  if (!DbTableExists(file, source_table)) return false;
  if (platform::EqualsIgnoreAsciiCase(source_table, target_table)) return true;
  DbCopyStructure(file, source_table, file, target_table);
  Connection connection;
  connection.open(file);
  connection.exec("INSERT INTO " + QuoteIdentifier(target_table) + " SELECT * FROM " +
                  QuoteIdentifier(source_table));
  return true;
}
