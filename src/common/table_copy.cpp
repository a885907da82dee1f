#include "common/table_copy.h"

#include <filesystem>

#include "common/db_field_spec.h"
#include "common/db_helpers.h"
#include "platform/db/connection.h"
#include "platform/paths.h"
#include "platform/text.h"

using platform::db::Connection;
using platform::db::QuoteIdentifier;

namespace {

bool SourceExists(std::string_view file, std::string_view table) {
  return platform::FileExists(file) && DbTableExists(file, table);
}

// The same table of the same file: copying it onto itself would drop the source first.
bool IsSameTable(std::string_view file_a, std::string_view table_a, std::string_view file_b,
                 std::string_view table_b) {
  if (!platform::EqualsIgnoreAsciiCase(table_a, table_b)) return false;
  std::error_code ec;
  return std::filesystem::equivalent(platform::ResolvePath(file_a), platform::ResolvePath(file_b), ec) && !ec;
}

}  // namespace

bool DbFieldSpecs(std::string_view file, std::string_view table, std::vector<std::string>& field_specs) {
  if (!SourceExists(file, table)) return false;
  Connection connection;
  connection.open(file);
  platform::db::Statement columns = connection.prepare("SELECT * FROM " + QuoteIdentifier(table));
  std::vector<std::string> specs;
  for (int i = 0; i < columns.column_count(); ++i)
    specs.push_back(FieldSpecOfColumn(columns.column_name(i), columns.column_decltype(i)));
  field_specs = std::move(specs);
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
  if (!SourceExists(source_file, source_table)) return false;
  if (IsSameTable(source_file, source_table, target_file, target_table)) return true;
  DbCopyStructure(source_file, source_table, target_file, target_table);
  Connection connection;
  connection.open_memory();
  connection.attach(source_file, "A");
  connection.attach(target_file, "B");
  connection.exec("INSERT INTO \"B\"." + QuoteIdentifier(target_table) + " SELECT * FROM \"A\"." +
                  QuoteIdentifier(source_table));
  return true;
}

bool DbCopyTableWithin(std::string_view file, std::string_view source_table, std::string_view target_table) {
  if (!SourceExists(file, source_table)) return false;
  if (platform::EqualsIgnoreAsciiCase(source_table, target_table)) return true;
  DbCopyStructure(file, source_table, file, target_table);
  Connection connection;
  connection.open(file);
  connection.exec("INSERT INTO " + QuoteIdentifier(target_table) + " SELECT * FROM " +
                  QuoteIdentifier(source_table));
  return true;
}
