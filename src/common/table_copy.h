// Table structure as FieldSpec texts, and whole-table copies within a file or into another file.
// A copy has the source's column names in order with the types DbFieldSpecs gives, no keys, indexes,
// defaults or constraints, and the source's rows copied by column position.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// False when the file does not exist or lacks the table. Otherwise fills the list with one FieldSpec
// per column in column order ("编码:TEXT:50", "备注:TEXT:0" for TEXT without a size, "图:BLOB:0") and
// returns true. A failure of the data-access layer (platform::db::DbError) reaches the caller.
bool DbFieldSpecs(std::string_view file, std::string_view table, std::vector<std::string>& field_specs);

// False when the source file or table does not exist. Otherwise (re)creates the target table, empty,
// with the source's structure (creating a missing target file) and returns whether the target table
// exists afterwards ("建表错误" has been shown when not).
bool DbCopyStructure(std::string_view source_file, std::string_view source_table,
                     std::string_view target_file, std::string_view target_table);

// False, touching nothing, when the source file or table does not exist. Otherwise replaces the target
// table (creating a missing target file) by a copy of the source table with all its rows and returns
// true. The files are attached with their names bound, so no character of a path changes a statement.
// A copy of a table onto itself changes nothing. A failing attach or insert reaches the caller.
bool DbCopyTableAcross(std::string_view source_file, std::string_view source_table,
                       std::string_view target_file, std::string_view target_table);

namespace platform::db {
class Connection;
}

// The copy of DbCopyTableAcross between two databases of one open connection ("main" or an attached
// alias), inside whatever transaction the caller holds: false, touching nothing, when the source
// table does not exist there; else the target table replaced by the copy, true. Lets a caller make
// many tables in one transaction.
bool DbCopyTableBetween(platform::db::Connection& connection, std::string_view source_database,
                        std::string_view source_table, std::string_view target_database,
                        std::string_view target_table);

// As DbCopyTableAcross inside one file.
bool DbCopyTableWithin(std::string_view file, std::string_view source_table, std::string_view target_table);
